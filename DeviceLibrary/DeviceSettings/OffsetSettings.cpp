/*
 * Keeps three offsets, each with a pending and a current value under its own mutex. A value set as
 * pending becomes current only through vApply, but vReadJson applies each value at once, so an
 * offset read from a data file is current straight away. vWriteJson writes the current values,
 * with 0 for an offset that is not set. The settings lock is held around each walk over the key
 * table, and each offset then takes its own lock inside it.
 */
#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

/// The data files' keys of the three offsets.
const struct {
    const char* key;
    // A pointer to the member, so the three loops below reach every offset through one table and a
    // key cannot be paired with the wrong offset.
    TOffsetValue TOffsetSettings::*offset;
} OFFSET_KEYS[] = {{"ToolFaceOffset", &TOffsetSettings::ToolFaceOffset},
                   {"InclinationOffset", &TOffsetSettings::InclinationOffset},
                   {"AzimuthOffset", &TOffsetSettings::AzimuthOffset}};

} // namespace

void TOffsetValue::vReset() {
    TMXLock lock(m_mutex);
    // Both values go back to NOT_SET, so a pending value left from before cannot be applied later.
    PendingValue = NOT_SET;
    CurrentValue = NOT_SET;
}

void TOffsetValue::vSetPendingValue(double radians) {
    locked(m_mutex, [&] { PendingValue = radians; });
}

void TOffsetValue::vApply() {
    // Pending is copied even when it is NOT_SET, which makes the offset read as not set again.
    locked(m_mutex, [&] { CurrentValue = PendingValue; });
}

double TOffsetValue::dGetValue() const {
    // A not-set offset gives 0, so the data file always gets a number; dGetCurrentValue keeps 9999
    // for the "Not Set" text.
    return locked(m_mutex, [&] { return bIsSet(CurrentValue) ? CurrentValue : 0.0; });
}

double TOffsetValue::dGetCurrentValue() const {
    return locked(m_mutex, [&] { return CurrentValue; });
}

bool TOffsetValue::bIsSet(double value) {
    // Any value other than NOT_SET counts as set, 0 included.
    return !plat::sameValue(value, NOT_SET);
}

std::string TOffsetValue::sFormatOffset(double radians, int decimals) {
    if (!bIsSet(radians))
        return "Not Set";
    // Example: 0.5 rad times 57.29577951308232 gives 28.6478…, shown as 28.65 with two decimals.
    return plat::floatToStrFixed(radians * 57.29577951308232, 8, decimals);
}

std::string TOffsetValue::sGetValueText() const {
    return sFormatOffset(dGetCurrentValue(), 2);
}

void TOffsetSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    for (const auto& item : OFFSET_KEYS)
        (this->*item.offset).vReset();
}

void TOffsetSettings::vWriteJson(plat::JsonObject& obj) const {
    TMXLock lock(m_mutex);
    for (const auto& item : OFFSET_KEYS)
        vAddJSONReal(obj, item.key, (this->*item.offset).dGetValue());
}

void TOffsetSettings::vReadJson(const plat::JsonValue* value) {
    TMXLock lock(m_mutex);
    for (const auto& item : OFFSET_KEYS) {
        TOffsetValue& offset = this->*item.offset;
        // A missing key reads as 0, and applying it leaves the offset set to 0, not "Not Set".
        offset.vSetPendingValue(dReadJSONDouble(item.key, value));
        offset.vApply();
    }
}
