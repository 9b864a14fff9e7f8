/*
 * Holds the expert and testing options behind one mutex. Every public method takes m_mutex for its
 * whole body, so the GUI thread's setters and the tool thread's getters never see a half-written
 * set. Defaults, ini saving and ini loading all walk the same value list in forEachValue, so a new
 * field needs one entry there and no change in those three methods. The nested override survey
 * settings get their defaults reset here, but vSaveIni and vLoadIni leave them alone.
 */
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"

#include <cctype>
#include <limits>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"

// OverrideSurvey is made in the initializer list because vSetDefaults, called next, dereferences
// it.
TTestingSettings::TTestingSettings() : OverrideSurvey(std::make_unique<TSurveySettings>()) {
    vSetDefaults();
}

TTestingSettings::~TTestingSettings() = default;

// The single value list: each entry hands the operation the ini key (NO_KEY where there is none),
// the field and its default. Only RetryCount and ContRefThresh carry real keys here.
template <class Self, class Op> void TTestingSettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    op(NO_KEY, self.OverrideBinCounts, false);
    op(NO_KEY, self.OverrideOptimalBin, false);
    op(NO_KEY, self.OverrideFilter, false);
    op(NO_KEY, self.OverrideMeasurementType, false);
    op(NO_KEY, self.OverrideFlipCount, false);
    op(NO_KEY, self.AlwaysUsePreferredAzimuth, false);
    op(NO_KEY, self.PreferLastStationAzimuth, false);
    op(NO_KEY, self.MotionDetectionDebug, false);
    op(NO_KEY, self.GyroDebugData, false);
    op(NO_KEY, self.DataAcceptance, 999);
    op(NO_KEY, self.ShowNonForcedStations, false);
    op(NO_KEY, self.BackCorrection, true);
    op(NO_KEY, self.ContinuousOption3, false);
    op(NO_KEY, self.ApplyReferences, true);
    op(TKey{"Testing", "RetryCount"}, self.RetryCount, 3);
    op(TKey{"Testing", "ContRefThresh"}, self.ContRefThresh, 15.0);
    op(NO_KEY, self.RetryEnabled, true);
    op(NO_KEY, self.ExpectedGt, 1.0);
}

void TTestingSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    OverrideSurvey->vSetDefaults();
    // The nested set is reset first, then every listed field, all under one lock, so a reader sees
    // either the old set or the new one.
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TTestingSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    // The batch is committed only once every value has been written; an exception from a write
    // skips the commit.
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TTestingSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    // A read-only batch brackets the reads; unlike saving, nothing is committed.
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
}

// For example " -42abc" skips the blank, takes the minus, reads 42, stops at 'a' and returns -42.
// An empty or digit-free text returns 0.
int32_t TTestingSettings::iLeadingInt(const std::string& text) {
    size_t i = 0;
    // Any byte at or below the space code counts as a blank, so tabs and line ends are skipped
    // too.
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // The value builds up in 64 bits. Once it passes INT32_MAX it is pinned at INT32_MAX + 1,
        // so a long run of digits cannot overflow the int64_t.
        v = v * 10 + (text[i] - '0');
        if (v > std::numeric_limits<int32_t>::max())
            v = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    // Negating the pinned value gives exactly INT32_MIN: "-99999999999" returns -2147483648, while
    // "99999999999" reaches the clamp below and returns 2147483647.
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
    // A text with no leading number sets the field to 0, not to its default of 999.
    DataAcceptance = iLeadingInt(dataAcceptance);
    ShowNonForcedStations = showNonForcedStations;
    RetryCount = iLeadingInt(retryCount);
    RetryEnabled = retryEnabled;
    // ExpectedGt changes only when plat::tryStrToFloat accepts the text; otherwise the earlier
    // value stays.
    double gt = 0.0;
    if (plat::tryStrToFloat(expectedGt, gt))
        ExpectedGt = gt;
}

// ContRefThresh is not set here; it comes only from its default or the ini.
void TTestingSettings::vSetContinuousOptions(bool applyReferences, bool backCorrection,
                                             bool continuousOption3) {
    TMXLock lock(m_mutex);
    ApplyReferences = applyReferences;
    BackCorrection = backCorrection;
    ContinuousOption3 = continuousOption3;
}

bool TTestingSettings::bOverrideBinCounts() const {
    return locked(m_mutex, [&] { return OverrideBinCounts; });
}
bool TTestingSettings::bOverrideOptimalBin() const {
    return locked(m_mutex, [&] { return OverrideOptimalBin; });
}
bool TTestingSettings::bOverrideFilter() const {
    return locked(m_mutex, [&] { return OverrideFilter; });
}
bool TTestingSettings::bOverrideMeasurementType() const {
    return locked(m_mutex, [&] { return OverrideMeasurementType; });
}
bool TTestingSettings::bOverrideFlipCount() const {
    return locked(m_mutex, [&] { return OverrideFlipCount; });
}
bool TTestingSettings::bAlwaysUsePreferredAzimuth() const {
    return locked(m_mutex, [&] { return AlwaysUsePreferredAzimuth; });
}
bool TTestingSettings::bPreferLastStationAzimuth() const {
    return locked(m_mutex, [&] { return PreferLastStationAzimuth; });
}
bool TTestingSettings::bMotionDetectionDebug() const {
    return locked(m_mutex, [&] { return MotionDetectionDebug; });
}
bool TTestingSettings::bShowNonForcedStations() const {
    return locked(m_mutex, [&] { return ShowNonForcedStations; });
}

std::string TTestingSettings::sGetExpectedGtText() const {
    // The text is formatted while the lock is held, so it reflects one consistent value of
    // ExpectedGt.
    return locked(m_mutex, [&] { return plat::floatToStrFixed(ExpectedGt, 8, 4); });
}

// One lock over all three fields keeps the flags and the threshold from being split by a
// concurrent vSetContinuousOptions or vLoadIni.
TTestingSettings::TReferenceOptions TTestingSettings::GetReferenceOptions() const {
    TMXLock lock(m_mutex);
    return {ApplyReferences, BackCorrection, ContRefThresh};
}
