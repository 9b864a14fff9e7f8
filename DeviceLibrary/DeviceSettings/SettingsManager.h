#pragma once
// The one owner of the device settings: creates the settings objects, loads
// them from "OrvaneSettings.ini" at construction and saves them at
// destruction or when asked, writes and reads their "Settings" block of the
// data files, and answers the questions that span several of them (the
// effective measurement parameters, measurement and station times, whether
// the tool runs with the wanted parameters, whether a survey may start).
// Used from the GUI, controller and tool threads; it has no mutex of its
// own, each owned object guards itself.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TDisplaySettingsEx;
class TSurveySettings;
class TTimerSettings;
class TOptionSettings;
class TTestingSettings;
class TMeasurementSettings;
class TOffsetSettings;

namespace plat {
class JsonObject;
}

class TSettingsManager {
public:
    /// dataFolder: folder of the settings ini; empty selects the library's
    /// default data folder.
    explicit TSettingsManager(const std::string& dataFolder);
    /// Saves (a failure is logged and shown, never raised), then frees the
    /// settings objects in reverse order.
    ~TSettingsManager();
    TSettingsManager(const TSettingsManager&) = delete;
    TSettingsManager& operator=(const TSettingsManager&) = delete;

    bool bLoad();
    /// Writes the survey, display, timer, option and testing settings. Each
    /// owner changes only its own keys of the file on disk. Throws
    /// plat::EIniFileException when the file cannot be written.
    void vSave();
    std::string sGetSettingsIniPath() const;

    void vWriteJson(plat::JsonObject& root) const;
    /// Reads the "Settings" block. An unsafe survey name in it is refused
    /// and the operator told on the GUI thread while this caller waits: call
    /// it with no data mutex held.
    bool bReadJson(const plat::JsonObject& root);

    // Effective measurement parameters: the expert override where the
    // testing settings say so, else the survey's own.
    uint16_t iGetBin0() const;
    uint16_t iGetBin1() const;
    uint16_t iGetBin2() const;
    uint16_t iGetBin6() const;
    int iGetFilter() const;
    std::string sGetFilterCode() const;
    bool bIsOptimalMeasurement() const;
    uint16_t iGetFlipCount() const;
    int32_t iGetMeasurementTime() const;
    int32_t iGetOptimalMeasurementTime() const;
    int32_t iGetMeasurementTimeout() const;
    int32_t iGetStationTimeout() const;
    bool bParametersEqual(const TMeasurementSettings& parameters) const;
    bool bParametersDiffer(const TMeasurementSettings& parameters) const;
    bool bToolParametersCurrent() const;
    /// Records what the tool reported in ToolParameters; an unknown filter
    /// code is kept as unknown, so the parameters count as not current.
    void vSetToolParameters(uint16_t bin0, uint16_t bin1, uint16_t bin2, uint16_t bin6, int filterCode,
                            uint16_t flipCount);

    static std::string sZeroPadded(int64_t value, int width);
    std::string sGetFlipCountParam() const;
    std::string sGetMinRestTimeParam() const;
    std::string sGetMaxReadingsParam() const;
    std::string sGetSurveyNameParam() const;

    // Values of the active movement profile (the profile errors pass on).
    double dGetNSAccelMean() const;
    double dGetNSGyroMean() const;
    double dGetNSAccelStdDev() const;
    double dGetNSGyroStdDev() const;
    double dGetSPAccelMean() const;
    double dGetSPGyroMean() const;
    double dGetSPAccelStdDev() const;
    double dGetSPGyroStdDev() const;
    int32_t iGetNSAccelMeanCounts() const;
    int32_t iGetNSGyroMeanCounts() const;
    int32_t iGetNSAccelStdDevCounts() const;
    int32_t iGetNSGyroStdDevCounts() const;

    bool bUsePreferredAzimuth() const;
    /// May ask the operator about overwriting the survey file (on the GUI
    /// thread, the caller waiting): call it with no data mutex held.
    bool bValidateSettings();

    // Owned settings, used directly by the tool operations, windows and the
    // application; freed in reverse order.
    std::unique_ptr<TDisplaySettingsEx> DisplaySettings;
    std::unique_ptr<TSurveySettings> SurveySettings;
    std::unique_ptr<TTimerSettings> TimerSettings;
    std::unique_ptr<TOptionSettings> OptionSettings;
    std::unique_ptr<TTestingSettings> TestingSettings;
    std::unique_ptr<TMeasurementSettings> ToolParameters;
    std::unique_ptr<TOffsetSettings> OffsetSettings;
    /// The debug requests last sent to the tool (set by the tool thread).
    std::atomic<bool> ToolGyroDebugData{false};
    std::atomic<bool> ToolMotionDetectionDebug{false};

private:
    const TMeasurementSettings& BinSource() const;
    const TMeasurementSettings& OptimalBinSource() const;
    const TMeasurementSettings& FilterSource() const;
    const TMeasurementSettings& TypeSource() const;
    const TMeasurementSettings& FlipSource() const;
};
