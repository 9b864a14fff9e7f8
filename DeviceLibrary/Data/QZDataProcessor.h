#pragma once
// Entry point from decoded tool packets to the calibration maths: makes a
// calibration record the current one, turns the accelerometer and
// temperature counts of a gyro data packet into the inputs of the per-sample
// maths, runs the north-seeking solution and leaves every result in a
// TResultType.
//
// Runs on the tool thread, one measurement at a time: the current
// calibration and the solution's active process are process-wide.

#include <cstdint>
#include <memory>

struct SAMPLE_DATA;
class CALIBRATION_DATA;
class TGyroDataModel;
class TNSQualityControl;

/// The results of one processed sample (angles in radians). Owns one
/// SAMPLE_DATA record, result fit 0 at construction.
class TResultType {
public:
    TResultType();
    ~TResultType();
    TResultType(const TResultType&) = delete;
    TResultType& operator=(const TResultType&) = delete;

    double dGetInclination() const;
    double dGetAzimuth() const;
    double dGetGravityToolFace() const;
    double dGetGyroToolFace() const;
    /// Temperature, deg C.
    double dGetTemperature() const;
    double dGetResultFit() const;
    /// Copies the gravity unit vector into the raw accelerometer vector of
    /// the quality-control record.
    void vGetGravityVector(TNSQualityControl& qc) const;
    double dGetEarthRateX() const;
    double dGetEarthRateY() const;
    double dGetEarthRateZ() const;
    void vGetEarthRateVector(double out[3]) const;
    void vSetTimeStamp(int32_t timeStamp);
    /// Sets input 0..6 (accelerometer x, y, z in g; three gyro inputs;
    /// temperature sensor volts). Another index raises
    /// plat::EArgumentOutOfRangeException.
    void vSetInput(int index, double value);

    SAMPLE_DATA& GetSample() { return *m_sample; }
    const SAMPLE_DATA& GetSample() const { return *m_sample; }

private:
    std::unique_ptr<SAMPLE_DATA> m_sample;
};

class TQZDataProcessor {
public:
    /// Counts per g of the accelerometer channels.
    static constexpr double ACCEL_COUNTS_PER_G = 5084004.8;
    /// Volts per temperature count (3.3 V over 4096 steps).
    static constexpr double TEMPERATURE_VOLTS_PER_COUNT = 0.0008056640625;

    /// Makes the record the current calibration; the caller keeps owning it
    /// and keeps it alive while processing runs.
    explicit TQZDataProcessor(const CALIBRATION_DATA* calibration);

    /// True when the measurement was processed. Three-axis data (record
    /// version 6 and above) raises plat::ENotImplemented.
    bool bProcessGyroData(const TGyroDataModel& model, TResultType& result, double latitude,
                          bool bExpectedAzimuth, double expectedAzimuth);
    bool bProcess2D(const TGyroDataModel& model, TResultType& result, double latitude, bool bExpectedAzimuth,
                    double expectedAzimuth);
    [[noreturn]] bool bProcess3D(const TGyroDataModel& model, TResultType& result, double latitude,
                                 bool bExpectedAzimuth, double expectedAzimuth);
    /// True when the per-sample maths ran to its end with a usable result.
    bool bProcessAccelData(uint32_t accelX, uint32_t accelY, uint32_t accelZ, uint16_t temperatureCount,
                           TResultType& result);
};

/// Temperature (deg C) of the continuous update's fixed line, with the volts.
double dRawToTemperatureAndVolts(uint16_t count, double& volts);
double dRawToTemperature(uint16_t count);
