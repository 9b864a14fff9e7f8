#pragma once
// Expert options: which measurement parameters come from a second, expert
// only set of survey settings, the preferred-azimuth options, the debug
// packet requests, the continuous-processing options, the command retry
// count and some processing limits. Written from the GUI thread, read from
// the tool thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Mutex.h"

namespace plat {
class IniFile;
}
class TSurveySettings;

class TTestingSettings {
public:
    TTestingSettings();
    ~TTestingSettings();
    TTestingSettings(const TTestingSettings&) = delete;
    TTestingSettings& operator=(const TTestingSettings&) = delete;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    void vLoadIni(const plat::IniFile& ini);
    /// Data acceptance and retry count take the leading integer of their
    /// texts (0 when there is none); the expected Gt text is taken only when
    /// it is a number.
    void vSetExpertOptions(bool overrideBinCounts, bool overrideOptimalBin, bool overrideFilter,
                           bool overrideMeasurementType, bool overrideFlipCount,
                           bool alwaysUsePreferredAzimuth, bool preferLastStationAzimuth,
                           bool motionDetectionDebug, bool gyroDebugData, const std::string& dataAcceptance,
                           bool showNonForcedStations, const std::string& retryCount, bool retryEnabled,
                           const std::string& expectedGt);
    void vSetContinuousOptions(bool applyReferences, bool backCorrection, bool continuousOption3);

    bool bOverrideBinCounts() const;
    bool bOverrideOptimalBin() const;
    bool bOverrideFilter() const;
    bool bOverrideMeasurementType() const;
    bool bOverrideFlipCount() const;
    bool bAlwaysUsePreferredAzimuth() const;
    bool bPreferLastStationAzimuth() const;
    bool bMotionDetectionDebug() const;
    bool bShowNonForcedStations() const;
    std::string sGetExpectedGtText() const;

    TMutex& GetMutex() const { return m_mutex; }

    /// The integer parse of the run-time: leading blanks, a sign and the
    /// leading digits; 0 when there are none.
    static int32_t iLeadingInt(const std::string& text);

    // Members without getters: readers take GetMutex() while they read.
    bool OverrideBinCounts = false;
    bool OverrideOptimalBin = false;
    bool OverrideFilter = false;
    bool OverrideMeasurementType = false;
    bool OverrideFlipCount = false;
    bool AlwaysUsePreferredAzimuth = false;
    bool PreferLastStationAzimuth = false;
    bool MotionDetectionDebug = false;
    bool GyroDebugData = false;
    int32_t DataAcceptance = 999;
    bool ShowNonForcedStations = false;
    bool BackCorrection = true;
    bool ContinuousOption3 = false;
    bool ApplyReferences = true;
    double ContRefThresh = 15.0;
    int32_t RetryCount = 3;
    bool RetryEnabled = true;
    double ExpectedGt = 1.0;
    /// The override set: only its measurement settings are used.
    std::unique_ptr<TSurveySettings> OverrideSurvey;

private:
    mutable TMutex m_mutex;
};
