/*
 * Keeps the survey setup and the memory-survey and data-dump values, each class behind its own
 * mutex, and moves them between defaults, the settings ini and a data file's "Settings" block.
 * Each class lists its values once in forEachValue, and defaults, ini writes and ini reads all
 * walk that list with a different operation, so a value added there gets all three.
 * TSurveySettings also drives its owned Measurement and Profiles objects, which are reached before
 * its own values and those of the TMemorySettings base. Measurement-time presets are a table of
 * bins, flip count and nominal seconds; a measurement's time is mapped back to a preset by fixed
 * bounds.
 */
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"

#include <algorithm>
#include <cmath>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {

// One measurement-time preset: the bins and flip count written to Measurement, and the seconds
// that iPresetSeconds reports for it.
struct Preset {
    uint16_t bin0, bin1, bin2, bin6, flips;
    int seconds;
};

// Indexed by preset number 0..9; bSetMeasurementTimePreset and iPresetSeconds both check the index
// before reading.
const Preset PRESETS[10] = {
    {0, 0, 0, 0, 0, 0},      {4, 4, 23, 12, 1, 5},    {4, 4, 93, 12, 1, 15},   {4, 4, 52, 12, 2, 30},
    {4, 4, 42, 12, 6, 60},   {4, 4, 42, 12, 8, 90},   {4, 4, 42, 12, 11, 120}, {4, 4, 42, 12, 18, 180},
    {4, 4, 42, 12, 24, 240}, {4, 4, 42, 12, 48, 480},
};

bool isNotSet(double v) {
    return plat::sameValue(v, TSurveySettings::NOT_SET);
}

// The keys of the data files' "Settings" block.
const char* const JSON_ORIENTATION = "Orientation";
const char* const JSON_INPUT_LAT = "InputLat";
const char* const JSON_INPUT_AZIMUTH = "InputStartingAzimuth";
/// The two orientations, by OrientationSelect.
const char* const ORIENTATION_NAMES[] = {"Vertical", "Horizontal"};

} // namespace

// ---- TMemorySettings ----

TMemorySettings::TMemorySettings() {
    // Qualified so that the base's own values are reset; TSurveySettings::vSetDefaults calls it
    // again once its own members exist.
    TMemorySettings::vSetDefaults();
}

// Each call passes the ini key, the field (const or not, by Self), its default and, optionally,
// the range it is held to; the Op decides whether to reset, write or read it.
template <class Self, class Op> void TMemorySettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    op(TKey{"DataDump", "IgnoreTimeDepthLog"}, self.IgnoreTimeDepthLog, false);
    op(TKey{"DataDump", "RateGyroUpdateInterval"}, self.RateGyroUpdateInterval, 5);
    op(TKey{"DataDump", "SearchBack"}, self.SearchBack, 40);
    op(TKey{"DataDump", "SearchForward"}, self.SearchForward, 40);
    // Both reach the tool's two-digit prompt answers: held to the ranges the
    // setters keep when the operator types them.
    op(TKey{"MemorySurvey", "MinRestTime"}, self.MinRestTime, 5,
       TRange{MIN_REST_TIME_LOW, MIN_REST_TIME_HIGH});
    op(TKey{"MemorySurvey", "MaxReadings"}, self.MaxReadings, 1, TRange{0, MAX_READINGS_HIGH});
}

void TMemorySettings::vSetDefaults() {
    TMXLock lock(m_memoryMutex);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

// All keys go through one Batch, which is committed only after every value is written; the lock
// keeps the values from changing mid-save.
void TMemorySettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_memoryMutex);
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TMemorySettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_memoryMutex);
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
}

// Input out of range is clamped, never refused: 40 stores 30 and 2 stores 5, so the result is
// always true.
bool TMemorySettings::bSetMinRestTime(int32_t seconds) {
    locked(m_memoryMutex, [&] {
        MinRestTime = static_cast<uint16_t>(std::clamp(seconds, MIN_REST_TIME_LOW, MIN_REST_TIME_HIGH));
    });
    return true;
}

// Unlike bSetMinRestTime, this refuses instead of clamping: 100 or -1 returns false and keeps the
// old count.
bool TMemorySettings::bSetMaxReadings(int32_t count) {
    if (count > MAX_READINGS_HIGH || count < 0)
        return false;
    TMXLock lock(m_memoryMutex);
    MaxReadings = static_cast<uint16_t>(count);
    return true;
}

// The memory settings have no part in the "Settings" block: nothing is written, and reading always
// succeeds.
void TMemorySettings::vWriteJson(plat::JsonObject&) const {}

bool TMemorySettings::bReadJson(const plat::JsonValue*) {
    return true;
}

uint16_t TMemorySettings::iGetMinRestTime() const {
    return locked(m_memoryMutex, [&] { return MinRestTime; });
}

uint16_t TMemorySettings::iGetMaxReadings() const {
    return locked(m_memoryMutex, [&] { return MaxReadings; });
}

bool TMemorySettings::bGetIgnoreTimeDepthLog() const {
    return locked(m_memoryMutex, [&] { return IgnoreTimeDepthLog; });
}

int32_t TMemorySettings::iGetRateGyroUpdateInterval() const {
    return locked(m_memoryMutex, [&] { return RateGyroUpdateInterval; });
}

int32_t TMemorySettings::iGetSearchBack() const {
    return locked(m_memoryMutex, [&] { return SearchBack; });
}

int32_t TMemorySettings::iGetSearchForward() const {
    return locked(m_memoryMutex, [&] { return SearchForward; });
}

void TMemorySettings::vSetDataDumpOptions(bool ignoreTimeDepthLog, int32_t rateGyroUpdateInterval,
                                          int32_t searchBack, int32_t searchForward) {
    TMXLock lock(m_memoryMutex);
    IgnoreTimeDepthLog = ignoreTimeDepthLog;
    RateGyroUpdateInterval = rateGyroUpdateInterval;
    SearchBack = searchBack;
    SearchForward = searchForward;
}

// ---- TSurveySettings ----

TSurveySettings::TSurveySettings()
    : Measurement(std::make_unique<TMeasurementSettings>()),
      Profiles(std::make_unique<TMovementProfileSettings>()) {
    // Measurement and Profiles are created in the initializer list first, because vSetDefaults
    // dereferences both.
    vSetDefaults();
}

template <class Self, class Op> void TSurveySettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    op(TKey{"ConventionSelect", "OrientationSelect"}, self.OrientationSelect, 0);
    op(TKey{"ConventionSelect", "AccelTypeSelect"}, self.AccelTypeSelect, 0);
    // The angles and their typed texts are NO_KEY: they are reset with the defaults but have no
    // ini key of their own.
    op(NO_KEY, self.StartingAzimuth, NOT_SET);
    op(NO_KEY, self.InputStartingAzimuth, "");
    op(NO_KEY, self.Latitude, NOT_SET);
    op(NO_KEY, self.InputLat, "");
    // The sampling rate is answered to the tool as two digits.
    op(TKey{"Testing", "SamplingRate"}, self.SamplingRate, 20, TRange{SAMPLING_RATE_LOW, SAMPLING_RATE_HIGH});
}

// The order matters: preset 9 overwrites the bins and flip count just reset by
// Measurement->vSetDefaults, so new settings start at the 480-second preset.
void TSurveySettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    Measurement->vSetDefaults();
    Profiles->vSetDefaults();
    TMemorySettings::vSetDefaults();
    bSetMeasurementTimePreset(9);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TSurveySettings::vSetHorizontal(bool horizontal) {
    locked(m_mutex, [&] { OrientationSelect = horizontal ? 1 : 0; });
}

// Accepts -2π..2π radians and folds values above π down by 2π, so 3.5 becomes about -2.78;
// anything outside that range is refused and nothing changes.
bool TSurveySettings::bSetLatitude(double radians) {
    const double twoPi = 360.0 * (M_PI / 180.0);
    const double pi = 180.0 * (M_PI / 180.0);
    if (radians > twoPi || radians < -twoPi)
        return false;
    if (radians > pi)
        radians -= twoPi;
    TMXLock lock(m_mutex);
    Latitude = radians;
    return true;
}

// The text is stored only after it parses in the local number format and bSetLatitude accepts the
// angle, so a refused text leaves both the angle and InputLat as they were.
bool TSurveySettings::bSetLatitudeText(const std::string& degrees) {
    double v = 0.0;
    if (!plat::tryStrToFloat(degrees, v))
        return false;
    if (!bSetLatitude(v * DEG_TO_RAD))
        return false;
    TMXLock lock(m_mutex);
    InputLat = degrees;
    return true;
}

// NOT_SET passes through unchanged; any other angle is moved by 4π and reduced mod 2π, so -π/2 is
// stored as 3π/2 and 7 as about 0.72.
bool TSurveySettings::bSetStartingAzimuth(double radians) {
    TMXLock lock(m_mutex);
    if (radians == NOT_SET)
        StartingAzimuth = radians;
    else
        StartingAzimuth = std::fmod(radians + 12.566370614359172, 6.283185307179586);
    return true;
}

bool TSurveySettings::bSetStartingAzimuthText(const std::string& degrees) {
    double v = 0.0;
    if (!plat::tryStrToFloat(degrees, v))
        return false;
    if (!bSetStartingAzimuth(v * DEG_TO_RAD))
        return false;
    TMXLock lock(m_mutex);
    InputStartingAzimuth = degrees;
    return true;
}

void TSurveySettings::vSetSamplingRate(int32_t hz) {
    locked(m_mutex, [&] { SamplingRate = std::clamp(hz, SAMPLING_RATE_LOW, SAMPLING_RATE_HIGH); });
}

void TSurveySettings::vSetAccelTypeSelect(int32_t type) {
    locked(m_mutex, [&] { AccelTypeSelect = type; });
}

bool TSurveySettings::bIsLatitudeSet() const {
    return locked(m_mutex, [&] { return !isNotSet(Latitude); });
}

bool TSurveySettings::bIsStartingAzimuthSet() const {
    return locked(m_mutex, [&] { return !isNotSet(StartingAzimuth); });
}

// Complete when a latitude is set and, for a horizontal hole (1), a starting azimuth is set too; a
// vertical hole needs no azimuth.
bool TSurveySettings::bIsComplete() const {
    return locked(m_mutex,
                  [&] { return bIsLatitudeSet() && (OrientationSelect != 1 || bIsStartingAzimuthSet()); });
}

std::string TSurveySettings::sGetLatitudeError() const {
    return bIsLatitudeSet() ? std::string() : std::string("Please set a latitude");
}

std::string TSurveySettings::sGetStartingAzimuthError() const {
    TMXLock lock(m_mutex);
    if (!bIsStartingAzimuthSet() && OrientationSelect == 1)
        return "Please set a starting azimuth";
    return {};
}

// An unset latitude falls back to the full rate, as at the equator; otherwise the rate is scaled
// by cos(latitude), so π/3 gives about 7.52.
double TSurveySettings::dGetExpectedHER() const {
    TMXLock lock(m_mutex);
    if (isNotSet(Latitude))
        return EARTH_RATE_DEG_PER_HOUR;
    return EARTH_RATE_DEG_PER_HOUR * std::cos(Latitude);
}

int16_t TSurveySettings::iGetOrientationSelect() const {
    return locked(m_mutex, [&] { return OrientationSelect; });
}

int32_t TSurveySettings::iGetAccelTypeSelect() const {
    return locked(m_mutex, [&] { return AccelTypeSelect; });
}

double TSurveySettings::dGetLatitude() const {
    return locked(m_mutex, [&] { return Latitude; });
}

double TSurveySettings::dGetStartingAzimuth() const {
    return locked(m_mutex, [&] { return StartingAzimuth; });
}

std::string TSurveySettings::sGetInputLat() const {
    return locked(m_mutex, [&] { return InputLat; });
}

std::string TSurveySettings::sGetInputStartingAzimuth() const {
    return locked(m_mutex, [&] { return InputStartingAzimuth; });
}

int32_t TSurveySettings::iGetSamplingRate() const {
    return locked(m_mutex, [&] { return SamplingRate; });
}

// Buckets a time by these bounds: 100 s falls under 110 and gives 5, anything from 360 up gives 9,
// and anything under 5 gives 0.
int TSurveySettings::iTimeToPreset(int32_t seconds) {
    if (seconds < 5)
        return 0;
    if (seconds < 14)
        return 1;
    if (seconds < 29)
        return 2;
    if (seconds < 46)
        return 3;
    if (seconds < 75)
        return 4;
    if (seconds < 110)
        return 5;
    if (seconds < 150)
        return 6;
    if (seconds < 210)
        return 7;
    if (seconds < 360)
        return 8;
    return 9;
}

int TSurveySettings::iPresetSeconds(int preset) {
    if (preset < 1 || preset > 9)
        return 0;
    return PRESETS[preset].seconds;
}

int TSurveySettings::iPresetOf(int bin0, int bin1, int bin2, int flips, int filter) {
    return iTimeToPreset(TMeasurementSettings::iMeasurementTimeSeconds(bin0, bin1, bin2, flips, filter));
}

// Only the bins and flip count are stored, not the seconds column; the time read back later is
// computed by Measurement from those values.
bool TSurveySettings::bSetMeasurementTimePreset(int preset) {
    if (preset < 0 || preset > 9)
        return false;
    const Preset& p = PRESETS[preset];
    TMXLock lock(m_mutex);
    Measurement->bSetBins(p.bin0, p.bin1, p.bin2, p.bin6);
    Measurement->vSetFlipCount(p.flips);
    return true;
}

// Derived from Measurement's current time, so parameters set outside the presets snap to a bucket.
int TSurveySettings::iGetMeasurementTimePreset() const {
    return locked(m_mutex, [&] { return iTimeToPreset(Measurement->iGetMeasurementTime()); });
}

// Returns the preset's nominal seconds, not the measured time: a 100-second measurement reports
// 90.
int TSurveySettings::iGetMeasurementTimeSeconds() const {
    return iPresetSeconds(iGetMeasurementTimePreset());
}

// Profiles writes through vSaveProfiles, which takes no ini; the measurement, own and memory
// values share one batch.
void TSurveySettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    plat::IniFile::Batch batch(ini);
    Measurement->vSaveIni(ini);
    Profiles->vSaveProfiles();
    forEachValue(*this, settings_keys::TWriteIni{ini});
    TMemorySettings::vSaveIni(ini);
    batch.commit();
}

void TSurveySettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    const plat::IniFile::Batch batch(ini);
    Measurement->vLoadIni(ini);
    // The profiles are read from the folder that holds this ini, with its trailing delimiter
    // removed.
    Profiles->vLoadProfiles(
        plat::path::excludeTrailingDelimiter(plat::path::extractFilePath(ini.fileName())));
    forEachValue(*this, settings_keys::TReadIni{ini});
    // Only Vertical (0) and Horizontal (1) exist, as vSetHorizontal keeps it:
    // any other number would be written to no data file's "Orientation".
    OrientationSelect = OrientationSelect == 1 ? 1 : 0;
    TMemorySettings::vLoadIni(ini);
}

// Writes the typed texts, not the angles; the guard keeps the orientation index inside
// ORIENTATION_NAMES.
void TSurveySettings::vWriteJson(plat::JsonObject& obj) const {
    TMXLock lock(m_mutex);
    if (OrientationSelect == 0 || OrientationSelect == 1)
        obj.addPair(JSON_ORIENTATION, ORIENTATION_NAMES[OrientationSelect]);
    obj.addPair(JSON_INPUT_LAT, InputLat);
    obj.addPair(JSON_INPUT_AZIMUTH, InputStartingAzimuth);
}

// All three texts are read first, so an empty orientation refuses the block before anything
// changes.
bool TSurveySettings::bReadJson(const plat::JsonValue* value) {
    const std::string orientation = sReadJSONString(JSON_ORIENTATION, value);
    const std::string inputLat = sReadJSONString(JSON_INPUT_LAT, value);
    const std::string inputAzimuth = sReadJSONString(JSON_INPUT_AZIMUTH, value);
    if (orientation.empty())
        return false;
    vSetHorizontal(orientation == ORIENTATION_NAMES[1]);
    // The typed texts came from a computer whose number format may differ
    // from this one's: a text this one does not parse is read with a point
    // or a comma, as the other number values of the file are.
    double v = 0.0;
    // The typed text is tried in the local format first, then with a point or a comma; the text is
    // stored only once the angle is accepted.
    if (!inputLat.empty()) {
        if (!bSetLatitudeText(inputLat) && plat::tryStrToFloatPointOrComma(inputLat, v) &&
            bSetLatitude(v * DEG_TO_RAD)) {
            TMXLock lock(m_mutex);
            InputLat = inputLat;
        }
    } else if (plat::tryStrToFloatPointOrComma(sReadJSONString("Latitude", value), v)) {
        bSetLatitude(v); // older files keep radians
    }
    if (!inputAzimuth.empty()) {
        // bSetStartingAzimuth never refuses, so its result needs no check before the text is
        // stored.
        if (!bSetStartingAzimuthText(inputAzimuth) && plat::tryStrToFloatPointOrComma(inputAzimuth, v)) {
            bSetStartingAzimuth(v * DEG_TO_RAD);
            TMXLock lock(m_mutex);
            InputStartingAzimuth = inputAzimuth;
        }
    } else if (plat::tryStrToFloatPointOrComma(sReadJSONString("Starting Azimuth", value), v)) {
        bSetStartingAzimuth(v);
    }
    // Only reports whether a latitude is set: a block with an orientation but no usable latitude
    // returns false, although the orientation was applied.
    return bIsLatitudeSet();
}
