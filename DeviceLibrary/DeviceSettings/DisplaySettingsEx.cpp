/*
 * Adds the extended display settings, guarded by a third mutex, m_exMutex. Each whole-object
 * operation holds m_exMutex while it calls the TDisplaySettings operation, which takes the base
 * mutexes in turn. Its own values are listed in forEachValue in the same way as the base's. The
 * formatters take stored metres, Celsius and radians and show them in the chosen units and zero
 * convention. dInclinationFromDisplay undoes what sFormatInclination applies.
 */
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"

#include <algorithm>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"

namespace {
const char* const DISPLAY = "DisplaySettings";
}

TDisplaySettingsEx::TDisplaySettingsEx() {
    TDisplaySettingsEx::vSetDefaults();
}

TDisplaySettingsEx::~TDisplaySettingsEx() = default;

template <class Self, class Op> void TDisplaySettingsEx::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    op(TKey{DISPLAY, "UnixDateStringFormat"}, self.UnixDateStringFormat, "%y-%m-%d");
    op(TKey{DISPLAY, "DateTimeDateStringFormat"}, self.DateTimeDateStringFormat, "yy-MM-dd");
    op(TKey{DISPLAY, "MaxSpeed"}, self.MaxSpeed, 60.0);
    // These three have NO_KEY, so only their defaults apply.
    op(NO_KEY, self.ResultFitThreshold, 1.25);
    op(NO_KEY, self.DeltaHERThreshold, 0.25);
    op(NO_KEY, self.ContShowAllStations, false);
}

void TDisplaySettingsEx::vSetDefaults() {
    TMXLock lock(m_exMutex);
    TDisplaySettings::vSetDefaults();
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TDisplaySettingsEx::vSetDisplayOptions(int precision, bool oilGas, bool reverse, bool metric) {
    TMXLock lock(m_exMutex);
    // The precision is held to 0 to 5, so 7 is stored as 5 and -1 as 0.
    vSetPrecision(std::clamp(precision, 0, 5));
    // The reverse flag is passed as positiveDown, so oilGas false with reverse true gives
    // convention 2.
    vSetZeroConvention(oilGas, reverse);
    vSetMetric(metric);
}

void TDisplaySettingsEx::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_exMutex);
    plat::IniFile::Batch batch(ini);
    TDisplaySettings::vSaveIni(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TDisplaySettingsEx::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_exMutex);
    const plat::IniFile::Batch batch(ini);
    TDisplaySettings::vLoadIni(ini);
    // MaxSpeed is put back to its value in memory and the read value goes through vSetMaxSpeed. A
    // file value of 0.5 is refused, so the 60 in memory stays; a value of 90 is taken.
    const double kept = MaxSpeed;
    forEachValue(*this, settings_keys::TReadIni{ini});
    // The value read passes the setter's test, or the one in memory stays.
    const double read = MaxSpeed;
    MaxSpeed = kept;
    vSetMaxSpeed(read);
}

void TDisplaySettingsEx::vWriteJson(plat::JsonObject& obj) const {
    // The base JSON is written while m_exMutex is held, matching the ini paths.
    locked(m_exMutex, [&] { TDisplaySettings::vWriteJson(obj); });
}

void TDisplaySettingsEx::vReadJson(const plat::JsonValue* value) {
    locked(m_exMutex, [&] { TDisplaySettings::vReadJson(value); });
}

bool TDisplaySettingsEx::bIsMetric() const {
    return TDisplaySettings::bIsMetric();
}

double TDisplaySettingsEx::dGetMaxSpeed() const {
    return locked(m_exMutex, [&] { return MaxSpeed; });
}

bool TDisplaySettingsEx::bMetricUnits() const {
    return bIsMetric();
}

std::string TDisplaySettingsEx::sGetTemperatureUnit() const {
    return bMetricUnits() ? "C" : "F";
}

std::string TDisplaySettingsEx::sFormatTemperature(double celsius, bool withUnit, int decimals,
                                                   int precision) const {
    const bool metric = bMetricUnits();
    // 100 °C is shown as 212 °F.
    const double shown = metric ? celsius : celsius * 1.8 + 32.0;
    std::string text = plat::floatToStrFixed(shown, precision, decimals);
    if (withUnit)
        text += std::string(" \xC2\xB0") + (metric ? "C" : "F");
    return text;
}

std::string TDisplaySettingsEx::sFormatInclination(double radians, int decimals, int precision) const {
    double shown = radians;
    // Any convention other than 1 or 2, including 0, shows the radians unchanged. At 60°
    // inclination, mining shows -30 and positive down shows 30.
    switch (iGetZeroConvention()) {
    case 1:
        shown = radians - HALF_PI;
        break;
    case 2:
        shown = HALF_PI - radians;
        break;
    default:
        break;
    }
    return plat::floatToStrFixed(shown * RAD_TO_DEG, precision, decimals);
}

double TDisplaySettingsEx::dInclinationFromDisplay(double displayDegrees) const {
    double degrees = displayDegrees;
    switch (iGetZeroConvention()) {
    case 1:
        // This is the inverse of sFormatInclination: a mining display of -30 gives 60°, and a
        // positive-down display of 30 also gives 60°.
        degrees = displayDegrees + 90.0;
        break;
    case 2:
        degrees = -displayDegrees + 90.0;
        break;
    default:
        break;
    }
    return degrees * DEG_TO_RAD;
}

double TDisplaySettingsEx::dParseInclination(const std::string& text) const {
    double v = 0.0;
    // Text that does not parse returns 0 radians directly, without the convention applied. Under
    // the mining convention the text "0", by contrast, gives 90°.
    if (!plat::tryStrToFloat(text, v))
        return 0.0;
    return dInclinationFromDisplay(v);
}

std::string TDisplaySettingsEx::sFormatAngle(double radians, int decimals, int precision) {
    // Static, so no setting is read: the angle is only converted to degrees and formatted.
    return plat::floatToStrFixed(radians * RAD_TO_DEG, precision, decimals);
}

std::string TDisplaySettingsEx::sFormatNumber(double value, int decimals, int precision) {
    return plat::floatToStrFixed(value, precision, decimals);
}

double TDisplaySettingsEx::dGetResultFitThreshold() const {
    return locked(m_exMutex, [&] { return ResultFitThreshold; });
}

double TDisplaySettingsEx::dGetDeltaHERThreshold() const {
    return locked(m_exMutex, [&] { return DeltaHERThreshold; });
}

std::string TDisplaySettingsEx::sGetUnixDateStringFormat() const {
    return locked(m_exMutex, [&] { return UnixDateStringFormat; });
}

void TDisplaySettingsEx::vSetMaxSpeed(double speed) {
    // The depth view shows speed as a share of this value: a full scale of
    // 1 m/min or less (or no number) is refused, from the file or a caller.
    if (!(speed > 1.0))
        return;
    // The lock is taken only for a value that passes the test.
    TMXLock lock(m_exMutex);
    MaxSpeed = speed;
}
