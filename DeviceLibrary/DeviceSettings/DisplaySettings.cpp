/*
 * Holds two settings classes, each listing its values once in forEachValue. That template is run
 * with the settings_keys operations for defaults, ini writing and ini reading, so each key, field
 * and default stay together. TDisplaySettings builds on TTopDownSettings: each whole-object
 * operation first runs the base's version under m_topDownMutex, then its own under m_mutex, so the
 * two locks are not held at the same time here. Accessors lock for one access only. JSON holds
 * just the zero convention and the units, by name.
 */
#include "DeviceLibrary/DeviceSettings/DisplaySettings.h"

#include <algorithm>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {
const char* const DISPLAY = "DisplaySettings";
const char* const CONVENTION = "ConventionSelect";
// The keys of the data files' "Settings" block and their values.
const char* const JSON_ZERO = "Zero";
const char* const JSON_UNITS = "Units";
/// The zero conventions, by ZeroConvention.
const char* const ZERO_NAMES[] = {"OilGas", "Mining", "Reverse"};
const char* const METRIC = "Metric";
const char* const IMPERIAL = "Imperial";
} // namespace

// ---- TTopDownSettings ----

TTopDownSettings::TTopDownSettings() {
    // Fills the fields with the defaults from forEachValue. The TDisplaySettings constructor sets
    // these defaults again through its own vSetDefaults.
    TTopDownSettings::vSetDefaults();
}

// Self is a template parameter so one list serves both const and non-const objects. Each op
// receives a key, a reference to the field, a default and an optional range. TopDownLimit is given
// NO_KEY rather than an ini key.
template <class Self, class Op> void TTopDownSettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    op(NO_KEY, self.TopDownLimit, 999999.0);
    op(TKey{DISPLAY, "MaxDepthDistance"}, self.MaxDepthDistance, 30.0);
    op(TKey{DISPLAY, "CenterOnStation"}, self.CenterOnStation, false);
}

void TTopDownSettings::vSetDefaults() {
    TMXLock lock(m_topDownMutex);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TTopDownSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_topDownMutex);
    // All values are written through one batch, which is committed after the last one.
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TTopDownSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_topDownMutex);
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
}

double TTopDownSettings::dGetMaxDepthDistance() const {
    // locked runs the lambda with the mutex held and returns its result.
    return locked(m_topDownMutex, [&] { return MaxDepthDistance; });
}

void TTopDownSettings::vSetMaxDepthDistance(double metres) {
    locked(m_topDownMutex, [&] { MaxDepthDistance = metres; });
}

bool TTopDownSettings::bGetCenterOnStation() const {
    return locked(m_topDownMutex, [&] { return CenterOnStation; });
}

void TTopDownSettings::vSetCenterOnStation(bool center) {
    locked(m_topDownMutex, [&] { CenterOnStation = center; });
}

double TTopDownSettings::dGetTopDownLimit() const {
    return locked(m_topDownMutex, [&] { return TopDownLimit; });
}

// ---- TDisplaySettings ----

TDisplaySettings::TDisplaySettings() {
    TDisplaySettings::vSetDefaults();
}

template <class Self, class Op> void TDisplaySettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    // UnitConvention true means metric, as bIsMetric returns it directly. ZeroConvention 0 is the
    // oil-and-gas convention.
    op(TKey{CONVENTION, "UnitConvention"}, self.UnitConvention, true);
    op(TKey{CONVENTION, "ZeroConvention"}, self.ZeroConvention, 0);
    // The settings window offers 0 to 5 decimals, and so does the display
    // options setter: a larger count typed into the file is held to it.
    op(TKey{DISPLAY, "DisplayPrecision"}, self.DisplayPrecision, 2, TRange{0, 5});
    op(TKey{DISPLAY, "EqualScaleNSEW"}, self.EqualScaleNSEW, true);
    op(TKey{DISPLAY, "EqualScaleTVDVS"}, self.EqualScaleTVDVS, true);
    op(TKey{DISPLAY, "EqualScaleMDLR"}, self.EqualScaleMDLR, true);
    op(TKey{DISPLAY, "DisplayGraphStations"}, self.DisplayGraphStations, true);
}

void TDisplaySettings::vSetDefaults() {
    // The base values are reset first, under the base's own lock, before m_mutex is taken.
    TTopDownSettings::vSetDefaults();
    TMXLock lock(m_mutex);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TDisplaySettings::vSaveIni(plat::IniFile& ini) {
    TTopDownSettings::vSaveIni(ini);
    TMXLock lock(m_mutex);
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TDisplaySettings::vLoadIni(const plat::IniFile& ini) {
    TTopDownSettings::vLoadIni(ini);
    TMXLock lock(m_mutex);
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
}

void TDisplaySettings::vWriteJson(plat::JsonObject& obj) const {
    TTopDownSettings::vWriteJson(obj);
    TMXLock lock(m_mutex);
    // This check keeps the index inside ZERO_NAMES. A ZeroConvention outside 0 to 2 writes no
    // "Zero" key at all.
    if (ZeroConvention >= 0 && ZeroConvention <= 2)
        obj.addPair(JSON_ZERO, ZERO_NAMES[ZeroConvention]);
    obj.addPair(JSON_UNITS, UnitConvention ? METRIC : IMPERIAL);
}

void TDisplaySettings::vReadJson(const plat::JsonValue* value) {
    TTopDownSettings::vReadJson(value);
    // Both strings are read before m_mutex is taken, so the lock covers only the assignments.
    const std::string zero = sReadJSONString(JSON_ZERO, value);
    const std::string units = sReadJSONString(JSON_UNITS, value);
    TMXLock lock(m_mutex);
    // An unknown name is the oil-and-gas convention.
    ZeroConvention = 0;
    // Starts at 1 because 0 is already set. "Mining" gives 1 and "Reverse" gives 2; "OilGas" or
    // any other text leaves 0.
    for (int16_t i = 1; i <= 2; ++i)
        if (zero == ZERO_NAMES[i])
            ZeroConvention = i;
    // Only the exact text "Imperial" gives imperial; any other text gives metric.
    UnitConvention = units != IMPERIAL;
}

bool TDisplaySettings::bIsMetric() const {
    return locked(m_mutex, [&] { return UnitConvention; });
}

void TDisplaySettings::vSetMetric(bool metric) {
    locked(m_mutex, [&] { UnitConvention = metric; });
}

int32_t TDisplaySettings::iGetPrecision() const {
    return locked(m_mutex, [&] { return DisplayPrecision; });
}

void TDisplaySettings::vSetPrecision(int32_t precision) {
    locked(m_mutex, [&] { DisplayPrecision = precision; });
}

int16_t TDisplaySettings::iGetZeroConvention() const {
    return locked(m_mutex, [&] { return ZeroConvention; });
}

bool TDisplaySettings::bIsDipConvention() const {
    // Both the mining convention (1) and the positive-down convention (2) count as dip.
    return locked(m_mutex, [&] { return ZeroConvention == 1 || ZeroConvention == 2; });
}

bool TDisplaySettings::bIsReverseConvention() const {
    return locked(m_mutex, [&] { return ZeroConvention == 2; });
}

bool TDisplaySettings::bIsOilGasConvention() const {
    return locked(m_mutex, [&] { return ZeroConvention == 0; });
}

void TDisplaySettings::vSetZeroConvention(bool oilGas, bool positiveDown) {
    // With oilGas false and positiveDown true the value is 2. With oilGas true, positiveDown is
    // not used.
    locked(m_mutex, [&] { ZeroConvention = static_cast<int16_t>(oilGas ? 0 : positiveDown ? 2 : 1); });
}

bool TDisplaySettings::bGetEqualScaleNSEW() const {
    return locked(m_mutex, [&] { return EqualScaleNSEW; });
}

bool TDisplaySettings::bGetEqualScaleTVDVS() const {
    return locked(m_mutex, [&] { return EqualScaleTVDVS; });
}

bool TDisplaySettings::bGetEqualScaleMDLR() const {
    return locked(m_mutex, [&] { return EqualScaleMDLR; });
}

bool TDisplaySettings::bGetDisplayGraphStations() const {
    return locked(m_mutex, [&] { return DisplayGraphStations; });
}

void TDisplaySettings::vSetPlotOptions(bool equalScaleNSEW, bool equalScaleTVDVS, bool equalScaleMDLR,
                                       bool displayGraphStations) {
    TMXLock lock(m_mutex);
    EqualScaleNSEW = equalScaleNSEW;
    EqualScaleTVDVS = equalScaleTVDVS;
    EqualScaleMDLR = equalScaleMDLR;
    DisplayGraphStations = displayGraphStations;
}

double TDisplaySettings::dToMetres(double displayLength) const {
    // In imperial, the display length is in feet, so 32.808 ft gives about 10 m.
    return bIsMetric() ? displayLength : displayLength / FEET_PER_METRE;
}

std::string TDisplaySettings::sGetDepthUnit() const {
    return bIsMetric() ? "m" : "ft";
}

std::string TDisplaySettings::sFormatLength(double metres, bool withUnit, int decimals, int precision) const {
    bool metric;
    {
        // The unit and the precision are read under one lock, so a concurrent change cannot mix
        // them. A decimals value of 999 takes DisplayPrecision.
        TMXLock lock(m_mutex);
        metric = UnitConvention;
        if (decimals == USE_DISPLAY_PRECISION)
            decimals = DisplayPrecision;
    }
    // In imperial, 10 m is shown as 32.808398950132 ft before formatting.
    const double shown = metric ? metres : metres * FEET_PER_METRE;
    std::string text = plat::floatToStrFixed(shown, precision, decimals);
    if (withUnit)
        text += metric ? " m" : " ft";
    return text;
}
