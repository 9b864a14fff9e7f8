/*
 * Stores one measurement's bin counts, flip settings, filter index and measurement type behind one
 * mutex. forEachValue() is the single list of members with their ini keys, defaults and ranges;
 * vSetDefaults(), vSaveIni() and vLoadIni() all walk it, so a member added there gains all three.
 * FILTERS maps each filter index to its rate, its two-character code and the numeric code the tool
 * reports. The rate is the divisor in both measurement-time formulas. Setters check their ranges
 * before taking the lock.
 */
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"

#include <cmath>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"

namespace {

// Ini section that holds every keyed member.
const char* const SECTION = "Measurement";

// Indexed by the expert dialog's "Filter Select" choice, whose captions
// (in the same order) are given in the comments.
struct FilterEntry {
    // rate divides the sample counts in the time formulas, code is the text returned by
    // sFilterCode(), and codeNumber is matched by iFilterFromToolCode().
    double rate;
    const char* code;
    int codeNumber;
};

// clang-format off
const FilterEntry FILTERS[] = {
    {33.333,  "04", 4},  // 8 Hz
    {16.6667, "00", 0},  // 4 Hz
    {11.1111, "01", 1},  // 2.7 Hz
    {8.333,   "02", 2},  // 2 Hz
    {4.167,   "03", 3},  // 1 Hz
    {2.083,   "05", 5},  // 0.5 Hz
    {1.39,    "06", 6},  // 0.33 Hz
    {6.25,    "50", 50}, // 1.6 Hz
    {12.5,    "51", 51}, // 3.3 Hz
    {25,      "52", 52}, // 6.6 Hz
    {50,      "53", 53}, // 13 Hz
};
// clang-format on
constexpr int FILTER_COUNT = sizeof(FILTERS) / sizeof(FILTERS[0]);

const FilterEntry* filterEntry(int index) {
    // The cast turns a negative index into a large one, so it also fails the bound. For example,
    // -1 becomes 65535, which is at least 11, and the result is nullptr.
    const uint16_t i = static_cast<uint16_t>(index);
    return i < FILTER_COUNT ? &FILTERS[i] : nullptr;
}

} // namespace

template <class Self, class Op> void TMeasurementSettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    // Each call gives op the key (or NO_KEY), the member, its default and an optional range.
    op(TKey{SECTION, "Bin0"}, self.Bin0, 0);
    op(TKey{SECTION, "Bin1"}, self.Bin1, 0);
    op(TKey{SECTION, "Bin2"}, self.Bin2, 0);
    op(TKey{SECTION, "Bin6"}, self.Bin6, 0);
    op(NO_KEY, self.FlipPlane0, 0);
    op(NO_KEY, self.FlipPlane180, 1800);
    // The flip count is answered to the tool as three digits.
    op(TKey{SECTION, "FlipCount"}, self.FlipCount, 1, TRange{0, 999});
    op(NO_KEY, self.Filter, 8);
    op(NO_KEY, self.MeasurementType, 1);
}

TMeasurementSettings::TMeasurementSettings() {
    vSetDefaults();
}

void TMeasurementSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TMeasurementSettings::vSaveIni(plat::IniFile& ini) {
    // The lock is held for the whole batch, so the values written are one consistent set; commit()
    // is reached only when every write has returned.
    TMXLock lock(m_mutex);
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

void TMeasurementSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
}

bool TMeasurementSettings::bSetBins(uint16_t bin0, uint16_t bin1, uint16_t bin2, uint16_t bin6) {
    TMXLock lock(m_mutex);
    Bin0 = bin0;
    Bin1 = bin1;
    Bin2 = bin2;
    Bin6 = bin6;
    return true;
}

bool TMeasurementSettings::bSetBinsFromText(const std::string& bin0, const std::string& bin1,
                                            const std::string& bin2, const std::string& bin6) {
    // All four texts are parsed before anything is stored, so one bad text leaves every bin
    // unchanged and returns false.
    int32_t v0 = 0, v1 = 0, v2 = 0, v6 = 0;
    if (!plat::tryStrToInt(bin0, v0) || !plat::tryStrToInt(bin1, v1) || !plat::tryStrToInt(bin2, v2) ||
        !plat::tryStrToInt(bin6, v6))
        return false;
    return bSetBins(static_cast<uint16_t>(v0), static_cast<uint16_t>(v1), static_cast<uint16_t>(v2),
                    static_cast<uint16_t>(v6));
}

void TMeasurementSettings::vSetFlipCount(uint16_t count) {
    locked(m_mutex, [&] { FlipCount = count; });
}

bool TMeasurementSettings::bSetFlipCountFromText(const std::string& text) {
    int32_t v = 0;
    if (!plat::tryStrToInt(text, v))
        return false;
    vSetFlipCount(static_cast<uint16_t>(v));
    return true;
}

void TMeasurementSettings::vSetFlipPlanes(int32_t flipPlane0, int32_t flipPlane180) {
    TMXLock lock(m_mutex);
    FlipPlane0 = flipPlane0;
    FlipPlane180 = flipPlane180;
}

int TMeasurementSettings::iGetFilter() const {
    return locked(m_mutex, [&] { return Filter; });
}

bool TMeasurementSettings::bSetFilter(int index) {
    // The uint16_t cast makes a negative index fail the same check; 0..10 are the eleven FILTERS
    // rows.
    if (static_cast<uint16_t>(index) > 10)
        return false;
    TMXLock lock(m_mutex);
    Filter = static_cast<uint16_t>(index);
    return true;
}

bool TMeasurementSettings::bSetMeasurementType(int type) {
    // Same check as bSetFilter(): only 0..3 are accepted, and negatives fail through the cast.
    if (static_cast<uint16_t>(type) > 3)
        return false;
    TMXLock lock(m_mutex);
    MeasurementType = static_cast<uint16_t>(type);
    return true;
}

void TMeasurementSettings::vSetReportedFilterCode(int code) {
    // The lookup reads only the constant table, so it runs before the lock. For example, code 50
    // gives index 7, and code 7 (not in the table) gives UNKNOWN_FILTER.
    const int index = iFilterFromToolCode(code);
    TMXLock lock(m_mutex);
    Filter = static_cast<uint16_t>(index);
}

std::string TMeasurementSettings::sGetFilterCode() const {
    return sFilterCode(iGetFilter());
}

int TMeasurementSettings::iGetMeasurementTime() const {
    // One copy under one lock: a change between separate reads would give a
    // time made of old and new values.
    const TValues v = GetValues();
    return iMeasurementTimeSeconds(v.Bin0, v.Bin1, v.Bin2, v.FlipCount, v.Filter);
}

TMeasurementSettings::TValues TMeasurementSettings::GetValues() const {
    TMXLock lock(m_mutex);
    TValues v;
    v.Bin0 = Bin0;
    v.Bin1 = Bin1;
    v.Bin2 = Bin2;
    v.Bin6 = Bin6;
    v.FlipPlane0 = FlipPlane0;
    v.FlipPlane180 = FlipPlane180;
    v.FlipCount = FlipCount;
    v.Filter = Filter;
    v.MeasurementType = MeasurementType;
    return v;
}

int TMeasurementSettings::iFilterFromToolCode(int code) {
    // Linear search; the first row whose numeric code matches wins.
    for (int i = 0; i < FILTER_COUNT; ++i)
        if (FILTERS[i].codeNumber == code)
            return i;
    return UNKNOWN_FILTER;
}

std::string TMeasurementSettings::sFilterCode(int index) {
    const FilterEntry* e = filterEntry(index);
    // An index outside the table, including UNKNOWN_FILTER, gives an empty code.
    return e ? e->code : "";
}

double TMeasurementSettings::dFilterRateHz(int index) {
    const FilterEntry* e = filterEntry(index);
    // An unknown index falls back to a rate of 1.0, so the time formulas still divide by a
    // non-zero value.
    return e ? e->rate : 1.0;
}

int32_t TMeasurementSettings::iMeasurementTimeSeconds(int bin0, int bin1, int bin2, int flips, int filter) {
    // Worked example: bins 50, 25, 25, flips 3, filter 9 (rate 25). The sum is 100, and 100/25 × 2
    // × 3 = 24. Overhead is 3 × 3.1 + 4 = 13.3, so 37.3 goes to iTruncToInt32().
    const double rate = dFilterRateHz(filter);
    const int32_t sum = bin0 + bin1 + bin2;
    const double sampling = (sum / rate) * 2.0 * flips;
    const double overhead = flips * 3.1 + 4.0;
    return iTruncToInt32(sampling + overhead);
}

int32_t TMeasurementSettings::iOptimalMeasurementTimeSeconds(int bin6, int filter, bool /*optimal*/) {
    // Whether the measurement is optimal does not change the time: every
    // measurement type waits for the optimal bin's phases.
    const double rate = dFilterRateHz(filter);
    return iTruncToInt32((bin6 / rate) * 2.0 * 3.0 + 4.0);
}
