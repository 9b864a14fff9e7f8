#pragma once
// What the operator sets up for a survey: vertical or horizontal hole,
// latitude and starting azimuth (as angles and as typed), the sampling rate
// sent to the tool, the measurement parameters and the movement profiles;
// over the memory-survey and data-dump settings of TMemorySettings.
// Read from the GUI thread (dialogs) and the tool thread (prompt answers).

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/MovementProfileSettings.h"
#include "Platform/Mutex.h"

namespace plat {
class IniFile;
class JsonObject;
class JsonValue;
} // namespace plat

class TMemorySettings {
public:
    TMemorySettings();
    TMemorySettings(const TMemorySettings&) = delete;
    TMemorySettings& operator=(const TMemorySettings&) = delete;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    /// Reads the keys back; the rest time and the reading count, which the
    /// tool's prompts take as two digits, are held to their setters' ranges.
    void vLoadIni(const plat::IniFile& ini);
    /// Clamps to 5..30; true.
    bool bSetMinRestTime(int32_t seconds);
    /// False (nothing stored) above 99 or below 0.
    bool bSetMaxReadings(int32_t count);
    void vWriteJson(plat::JsonObject& obj) const;
    bool bReadJson(const plat::JsonValue* value);

    uint16_t iGetMinRestTime() const;
    uint16_t iGetMaxReadings() const;
    bool bGetIgnoreTimeDepthLog() const;
    int32_t iGetRateGyroUpdateInterval() const;
    int32_t iGetSearchBack() const;
    int32_t iGetSearchForward() const;
    void vSetDataDumpOptions(bool ignoreTimeDepthLog, int32_t rateGyroUpdateInterval, int32_t searchBack,
                             int32_t searchForward);

    static constexpr int MIN_REST_TIME_LOW = 5;
    static constexpr int MIN_REST_TIME_HIGH = 30;
    static constexpr int MAX_READINGS_HIGH = 99;

protected:
    mutable TMutex m_memoryMutex;
    // Defaults and ini keys: the value list in the source.
    uint16_t MinRestTime{};
    uint16_t MaxReadings{};
    bool IgnoreTimeDepthLog{};
    int32_t RateGyroUpdateInterval{};
    int32_t SearchBack{};
    int32_t SearchForward{};

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);
};

class TSurveySettings : public TMemorySettings {
public:
    static constexpr double NOT_SET = 9999.0;
    static constexpr double DEG_TO_RAD = 0.017453292519943295;
    static constexpr double EARTH_RATE_DEG_PER_HOUR = 15.041067178670318;
    static constexpr int SAMPLING_RATE_LOW = 10;
    static constexpr int SAMPLING_RATE_HIGH = 62;

    TSurveySettings();

    void vSetDefaults();
    void vSetHorizontal(bool horizontal);
    bool bSetLatitude(double radians);
    bool bSetLatitudeText(const std::string& degrees);
    bool bSetStartingAzimuth(double radians);
    bool bSetStartingAzimuthText(const std::string& degrees);
    /// Clamps to 10..62.
    void vSetSamplingRate(int32_t hz);
    void vSetAccelTypeSelect(int32_t type);
    bool bIsLatitudeSet() const;
    bool bIsStartingAzimuthSet() const;
    bool bIsComplete() const;
    std::string sGetLatitudeError() const;
    std::string sGetStartingAzimuthError() const;
    double dGetExpectedHER() const;

    int16_t iGetOrientationSelect() const;
    int32_t iGetAccelTypeSelect() const;
    double dGetLatitude() const;
    double dGetStartingAzimuth() const;
    std::string sGetInputLat() const;
    std::string sGetInputStartingAzimuth() const;
    int32_t iGetSamplingRate() const;

    // Measurement-time presets (0..9).
    static int iTimeToPreset(int32_t seconds);
    static int iPresetSeconds(int preset);
    static int iPresetOf(int bin0, int bin1, int bin2, int flips, int filter);
    bool bSetMeasurementTimePreset(int preset);
    int iGetMeasurementTimePreset() const;
    int iGetMeasurementTimeSeconds() const;

    /// Saves into the settings ini and "MovementProfiles.ini" beside it.
    void vSaveIni(plat::IniFile& ini);
    /// Loads from the settings ini and the profiles from the ini's folder;
    /// the sampling rate is held to 10..62 as the tool's prompt takes it.
    void vLoadIni(const plat::IniFile& ini);
    void vWriteJson(plat::JsonObject& obj) const;
    bool bReadJson(const plat::JsonValue* value);

    TMutex& GetMutex() const { return m_mutex; }

    // Public parts: the settings manager and the dialogs work on them directly.
    std::unique_ptr<TMeasurementSettings> Measurement;
    std::unique_ptr<TMovementProfileSettings> Profiles;

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_mutex;
    // Defaults and ini keys: the value list in the source.
    int16_t OrientationSelect{};
    int32_t AccelTypeSelect{};
    double Latitude = NOT_SET;
    std::string InputLat;
    double StartingAzimuth = NOT_SET;
    std::string InputStartingAzimuth;
    int32_t SamplingRate{};
};
