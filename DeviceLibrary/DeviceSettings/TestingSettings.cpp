#include "DeviceLibrary/DeviceSettings/TestingSettings.h"

#include <cctype>
#include <limits>

#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"

TTestingSettings::TTestingSettings() : OverrideSurvey(std::make_unique<TSurveySettings>()) {
    vSetDefaults();
}

TTestingSettings::~TTestingSettings() = default;

void TTestingSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    OverrideSurvey->vSetDefaults();
    OverrideBinCounts = false;
    OverrideOptimalBin = false;
    OverrideFilter = false;
    OverrideMeasurementType = false;
    OverrideFlipCount = false;
    AlwaysUsePreferredAzimuth = false;
    PreferLastStationAzimuth = false;
    MotionDetectionDebug = false;
    GyroDebugData = false;
    DataAcceptance = 999;
    ShowNonForcedStations = false;
    BackCorrection = true;
    ContinuousOption3 = false;
    ApplyReferences = true;
    ContRefThresh = 15.0;
    RetryCount = 3;
    RetryEnabled = true;
    ExpectedGt = 1.0;
}

void TTestingSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    ini.writeInteger("Testing", "RetryCount", RetryCount);
    vWriteIniFloat(ini, "Testing", "ContRefThresh", ContRefThresh);
}

void TTestingSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    RetryCount = ini.readInteger("Testing", "RetryCount", RetryCount);
    ContRefThresh = dReadIniFloat(ini, "Testing", "ContRefThresh", ContRefThresh);
}

int32_t TTestingSettings::iLeadingInt(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > std::numeric_limits<int32_t>::max())
            v = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative)
        v = -v;
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

void TTestingSettings::vSetExpertOptions(bool overrideBinCounts, bool overrideOptimalBin, bool overrideFilter,
                                         bool overrideMeasurementType, bool overrideFlipCount,
                                         bool alwaysUsePreferredAzimuth, bool preferLastStationAzimuth,
                                         bool motionDetectionDebug, bool gyroDebugData,
                                         const std::string& dataAcceptance, bool showNonForcedStations,
                                         const std::string& retryCount, bool retryEnabled,
                                         const std::string& expectedGt) {
    TMXLock lock(m_mutex);
    OverrideBinCounts = overrideBinCounts;
    OverrideOptimalBin = overrideOptimalBin;
    OverrideFilter = overrideFilter;
    OverrideMeasurementType = overrideMeasurementType;
    OverrideFlipCount = overrideFlipCount;
    AlwaysUsePreferredAzimuth = alwaysUsePreferredAzimuth;
    PreferLastStationAzimuth = preferLastStationAzimuth;
    MotionDetectionDebug = motionDetectionDebug;
    GyroDebugData = gyroDebugData;
    DataAcceptance = iLeadingInt(dataAcceptance);
    ShowNonForcedStations = showNonForcedStations;
    RetryCount = iLeadingInt(retryCount);
    RetryEnabled = retryEnabled;
    double gt = 0.0;
    if (plat::tryStrToFloat(expectedGt, gt))
        ExpectedGt = gt;
}

void TTestingSettings::vSetContinuousOptions(bool applyReferences, bool backCorrection,
                                             bool continuousOption3) {
    TMXLock lock(m_mutex);
    ApplyReferences = applyReferences;
    BackCorrection = backCorrection;
    ContinuousOption3 = continuousOption3;
}

bool TTestingSettings::bOverrideBinCounts() const {
    TMXLock lock(m_mutex);
    return OverrideBinCounts;
}
bool TTestingSettings::bOverrideOptimalBin() const {
    TMXLock lock(m_mutex);
    return OverrideOptimalBin;
}
bool TTestingSettings::bOverrideFilter() const {
    TMXLock lock(m_mutex);
    return OverrideFilter;
}
bool TTestingSettings::bOverrideMeasurementType() const {
    TMXLock lock(m_mutex);
    return OverrideMeasurementType;
}
bool TTestingSettings::bOverrideFlipCount() const {
    TMXLock lock(m_mutex);
    return OverrideFlipCount;
}
bool TTestingSettings::bAlwaysUsePreferredAzimuth() const {
    TMXLock lock(m_mutex);
    return AlwaysUsePreferredAzimuth;
}
bool TTestingSettings::bPreferLastStationAzimuth() const {
    TMXLock lock(m_mutex);
    return PreferLastStationAzimuth;
}
bool TTestingSettings::bMotionDetectionDebug() const {
    TMXLock lock(m_mutex);
    return MotionDetectionDebug;
}
bool TTestingSettings::bShowNonForcedStations() const {
    TMXLock lock(m_mutex);
    return ShowNonForcedStations;
}

std::string TTestingSettings::sGetExpectedGtText() const {
    TMXLock lock(m_mutex);
    return plat::floatToStrFixed(ExpectedGt, 8, 4);
}
