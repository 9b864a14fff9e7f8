/*
 * Converts a gyro packet's raw counts into sample inputs, runs the per-sample maths and then the
 * 2D north-seeking process against the current calibration. Each TResultType keeps every result in
 * one owned SAMPLE_DATA. The state is process-wide: the constructor makes a calibration current,
 * and bProcess2D registers its process as the active one only for the length of the run. Helpers
 * at the end turn a temperature count into volts and degrees on a fixed line.
 */
#include "DeviceLibrary/Data/QZDataProcessor.h"

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/NSQualityControl.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "DeviceLibrary/lib/common/NS2DProcess.h"
#include "DeviceLibrary/lib/common/SampleData.h"
#include "Platform/Exceptions.h"

namespace {

// The fixed line from sensor volts to deg C used by dRawToTemperatureAndVolts.
constexpr double TEMPERATURE_LINE_SLOPE = -89.05;
constexpr double TEMPERATURE_LINE_OFFSET = 164.34;
constexpr int START_TABLE_TYPE = 4;
constexpr uint16_t WEIGHT_ROW = 0;
constexpr int16_t SOLUTION_OPTION = 2;

} // namespace

// Held by unique_ptr so the header needs only a forward declaration; the destructor is defaulted
// here, where SAMPLE_DATA is complete.
TResultType::TResultType() : m_sample(std::make_unique<SAMPLE_DATA>()) {
    m_sample->resultFit = 0;
}

TResultType::~TResultType() = default;

double TResultType::dGetInclination() const {
    return m_sample->inclination;
}
double TResultType::dGetAzimuth() const {
    return m_sample->azimuth;
}
double TResultType::dGetGravityToolFace() const {
    return m_sample->gravityToolFace;
}
double TResultType::dGetGyroToolFace() const {
    return m_sample->gyroToolFace;
}
double TResultType::dGetTemperature() const {
    return m_sample->temperature;
}
double TResultType::dGetResultFit() const {
    return m_sample->resultFit;
}

void TResultType::vGetGravityVector(TNSQualityControl& qc) const {
    qc.vSetRawAccel(m_sample->gravity);
}

double TResultType::dGetEarthRateX() const {
    return m_sample->earthRate[0];
}
double TResultType::dGetEarthRateY() const {
    return m_sample->earthRate[1];
}
double TResultType::dGetEarthRateZ() const {
    return m_sample->earthRate[2];
}

// out must have room for three doubles.
void TResultType::vGetEarthRateVector(double out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = m_sample->earthRate[i];
}

void TResultType::vSetTimeStamp(int32_t timeStamp) {
    m_sample->timeStamp = timeStamp;
}

void TResultType::vSetInput(int index, double value) {
    if (index < 0 || index > 6)
        throw plat::EArgumentOutOfRangeException("Sample input index out of range");
    m_sample->inputs[index] = value;
}

TQZDataProcessor::TQZDataProcessor(const CALIBRATION_DATA* calibration) {
    vSetCurrentCalibration(calibration);
}

bool TQZDataProcessor::bProcessGyroData(const TGyroDataModel& model, TResultType& result, double latitude,
                                        bool bExpectedAzimuth, double expectedAzimuth) {
    // A record of version 6 or above throws ENotImplemented from bProcess3D, so bProcess2D runs
    // only for older records.
    if (model.GetRecord().iGetVersion() >= 6)
        bProcess3D(model, result, latitude, bExpectedAzimuth, expectedAzimuth);
    return bProcess2D(model, result, latitude, bExpectedAzimuth, expectedAzimuth);
}

bool TQZDataProcessor::bProcess2D(const TGyroDataModel& model, TResultType& result, double latitude,
                                  bool bExpectedAzimuth, double expectedAzimuth) {
    result.vSetTimeStamp(static_cast<int32_t>(model.iGetTimestamp()));

    uint32_t x = 0, y = 0, z = 0;
    uint16_t temperature = 0;
    model.vGetAccelReadings(x, y, z, temperature);
    // The accelerometer maths runs first; if it fails, the method returns before the calibration
    // or the record is used.
    if (!bProcessAccelData(x, y, z, temperature, result))
        return false;

    // With no current record the result is a failed process, not an exception.
    const CALIBRATION_DATA* calibration = pGetCurrentCalibration();
    if (calibration == nullptr)
        return false;

    TGyroDataRecord record;
    model.vGetRecord(record);

    TNS2DProcess process;
    // The process is registered as the active one for the run and cleared as soon as the call
    // returns.
    TNS2DProcess::vSetActiveProcess(&process);
    process.vSelectStartTable(START_TABLE_TYPE);
    process.vSetWeightRow(WEIGHT_ROW);
    const int rc = process.iRun(result.GetSample(), *calibration, latitude, record.pData(), SOLUTION_OPTION,
                                bExpectedAzimuth, expectedAzimuth);
    TNS2DProcess::vSetActiveProcess(nullptr);
    // Any return code other than NS_OK counts as a failed measurement.
    return rc == TNS2DProcess::NS_OK;
}

bool TQZDataProcessor::bProcess3D(const TGyroDataModel&, TResultType&, double, bool, double) {
    throw plat::ENotImplemented("3D Processing Not Implemented!");
}

bool TQZDataProcessor::bProcessAccelData(uint32_t accelX, uint32_t accelY, uint32_t accelZ,
                                         uint16_t temperatureCount, TResultType& result) {
    try {
        // Counts divided by ACCEL_COUNTS_PER_G give g: 5084005 counts is about 1.000 g.
        result.vSetInput(0, accelX / ACCEL_COUNTS_PER_G);
        result.vSetInput(1, accelY / ACCEL_COUNTS_PER_G);
        result.vSetInput(2, accelZ / ACCEL_COUNTS_PER_G);
        // Inputs 3 to 5 are set to zero; only the accelerometer and temperature inputs carry data
        // here.
        for (int i = 3; i < 6; ++i)
            result.vSetInput(i, 0.0);
        // Example: 1241 counts times 0.0008056640625 V is about 1.000 V.
        result.vSetInput(6, temperatureCount * TEMPERATURE_VOLTS_PER_COUNT);
        vSetInclinationReference();
        // The maths catches its own faults and reports them by its result; a
        // failed sample must not pass as processed.
        return iProcessSample(result.GetSample(), false) == 0;
    } catch (const std::exception&) {
        // Any std::exception from the inputs or the maths becomes false, so callers see a single
        // failure path.
        return false;
    }
}

double dRawToTemperatureAndVolts(uint16_t count, double& volts) {
    // Example: 2048 counts gives 1.65 V, and 1.65 * -89.05 + 164.34 is about 17.41 deg C.
    volts = count * TQZDataProcessor::TEMPERATURE_VOLTS_PER_COUNT;
    return volts * TEMPERATURE_LINE_SLOPE + TEMPERATURE_LINE_OFFSET;
}

double dRawToTemperature(uint16_t count) {
    // The volts are computed and thrown away.
    double volts = 0;
    return dRawToTemperatureAndVolts(count, volts);
}
