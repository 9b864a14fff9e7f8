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

    /// How continuous sections take their references from the stations.
    struct TReferenceOptions {
        bool applyReferences = false;
        bool backCorrection = false;
        double threshold = 0.0;
    };
    /// The three read together under the mutex.
    TReferenceOptions GetReferenceOptions() const;

    TMutex& GetMutex() const { return m_mutex; }

    /// Skips leading blanks, then reads a sign and the leading digits,
    /// clamped to 32 bits; 0 when there are none.
    static int32_t iLeadingInt(const std::string& text);

    // Members without getters: readers take GetMutex() while they read.
    // Defaults and ini keys: the value list in the source.
    bool OverrideBinCounts{};
    bool OverrideOptimalBin{};
    bool OverrideFilter{};
    bool OverrideMeasurementType{};
    bool OverrideFlipCount{};
    bool AlwaysUsePreferredAzimuth{};
    bool PreferLastStationAzimuth{};
    bool MotionDetectionDebug{};
    bool GyroDebugData{};
    int32_t DataAcceptance{};
    bool ShowNonForcedStations{};
    bool BackCorrection{};
    bool ContinuousOption3{};
    bool ApplyReferences{};
    double ContRefThresh{};
    int32_t RetryCount{};
    bool RetryEnabled{};
    double ExpectedGt{};
    /// The override set: only its measurement settings are used.
    std::unique_ptr<TSurveySettings> OverrideSurvey;

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_mutex;
};
