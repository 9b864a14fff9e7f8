#pragma once
// A north-seeking station: the result of one north-seeking measurement. It
// keeps an owned copy of the gyro data packet, the angles computed from it,
// the raw accelerometer and gyro vectors, the sensor temperature and the fit
// of the solution, and answers the status texts the grids, printer and check
// application show. Stations read from files without a packet keep a stored
// status word instead.
//
// The station's own mutex guards the fields declared here (packet included);
// the bases are filled before the station is stored and afterwards guarded
// by the survey data that holds it. Copies get their own mutex.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/SurveyData/BaseStation.h"
#include "DeviceLibrary/SurveyData/NSQualityControl.h"
#include "DeviceLibrary/SurveyData/StationOrientation.h"

class TGyroDataModel;
class TMutex;

class TNSStation : public TBaseStation, public TStationOrientation, public TNSQualityControl {
public:
    /// Abort codes kept in the high 16 bits of the stored status word.
    enum : uint32_t {
        ABORT_HIGH_CURRENT = 101,
        ABORT_MOTOR_02 = 102,
        ABORT_MOTOR_20 = 103,
        ABORT_MOTOR_04 = 104,
        ABORT_FINISHED_EARLY = 105,
        ABORT_SENSOR_TIMEOUT = 106,
        ABORT_MEMORY_ALLOCATION = 107,
        ABORT_MOTOR_08 = 108,
        ABORT_MOVEMENT = 109,
        ABORT_LOW_MOTOR_VOLTAGE = 110,
    };
    /// Bit of the status word set when the measurement could not be
    /// processed into angles; such a station holds no valid data, with or
    /// without its packet, and keeps the mark through its file.
    static constexpr uint32_t FLAG_PROCESSING_FAILURE = 0x2;

    /// An empty station with an empty packet model.
    TNSStation();
    /// A station of a measurement: owns a copy of the model and takes its
    /// time (so it is Bottom until classified); angles, temperature, fit and
    /// quality vectors at their defaults.
    explicit TNSStation(const TGyroDataModel& model);
    /// A station of "NS Stations" or "Raw Stations".
    explicit TNSStation(const plat::JsonValue* json);
    TNSStation(const TNSStation& other);
    TNSStation& operator=(const TNSStation& other);
    ~TNSStation();

    void vSetTemperatureAndFit(double temperature, double resultFit);

    /// -log10(ResultFit) when ResultFit > 0, else 0.
    double dGetQuality() const;
    /// The quality with 3 decimals.
    std::string sGetQuality() const;

    std::string sGetMeasurementStatus() const;
    std::string sGetAbortText() const;
    std::string sGetStatus() const;
    std::string sGetDurationLabel() const;
    std::string sGetPacketDurationLabel() const;
    static std::string sGetSecondsDurationLabel(int32_t seconds);
    std::string sGetPercentComplete() const;

    /// False for a station marked as a processing failure; otherwise, with a
    /// packet, the packet holds samples and sets, and without one the stored
    /// status word has no error bit.
    bool bIsDataValid() const;
    bool bIsStoredDataValid() const;
    bool bIsMovementAbort() const;
    bool bIsFailed() const;

    /// The packet as upper-case hex text; empty for an empty model.
    std::string sGetRawPacketString() const;
    /// A copy of the packet model.
    TGyroDataModel GetPacket() const;
    void vSetPacket(const TGyroDataModel& model);

    double dGetTemperature() const;
    void vSetTemperature(double temperature);
    int32_t iGetMeasurementTime() const;
    void vSetMeasurementTime(int32_t seconds);
    uint32_t iGetMaxFlipCount() const;
    void vSetMaxFlipCount(uint32_t count);
    double dGetResultFit() const;
    void vSetResultFit(double fit);
    uint32_t iGetStationFlags() const;
    void vSetStationFlags(uint32_t flags);
    bool bIsNoPacket() const;
    void vSetNoPacket(bool noPacket);
    /// Marks the station as a measurement that could not be processed.
    void vSetProcessingFailed();
    bool bIsProcessingFailed() const;

    /// Orientation keys, base keys, "Raw Accel", "Raw Gyro", then
    /// "Temperature", "Measurement Time", "Max Flip Count", "Result Fit",
    /// "StationFlags" and "Raw Packet String".
    void vWriteJSON(plat::JsonObject& obj) const;
    void vReadJSON(const plat::JsonValue* json);

private:
    uint32_t iAbortCode() const { return m_values.stationFlags >> 16; }

    /// The station's own values, copied as one: a value added here is
    /// copied with the others.
    struct TValues {
        double temperature = 0;
        int32_t measurementTime = 0;
        uint32_t maxFlipCount = 0;
        double resultFit = 0;
        uint32_t stationFlags = 0;
        bool noPacket = false;
    };

    std::unique_ptr<TMutex> m_mutex;
    std::unique_ptr<TGyroDataModel> m_packet; ///< owned: a copy copies the model
    TValues m_values;
};
