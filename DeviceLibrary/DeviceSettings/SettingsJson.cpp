/*
 * Reads values from a JSON object by key, giving empty text or 0 instead of failing on a missing
 * key, a non-object or a value of another kind, and writes doubles as JSON strings.
 */
#include "DeviceLibrary/DeviceSettings/SettingsJson.h"

#include "Platform/Text.h"

namespace settings_json {

namespace {

const plat::JsonValue* member(std::string_view key, const plat::JsonValue* value) {
    if (value == nullptr || !value->isObject())
        return nullptr;
    // The cast rests on the isObject check just above.
    return static_cast<const plat::JsonObject*>(value)->get(key);
}

} // namespace

std::string sReadString(std::string_view key, const plat::JsonValue* value) {
    const plat::JsonValue* v = member(key, value);
    if (v == nullptr || !(v->isString() || v->isNumber()))
        return {};
    return v->value();
}

double dReadDouble(std::string_view key, const plat::JsonValue* value) {
    const plat::JsonValue* v = member(key, value);
    if (v == nullptr)
        return 0.0;
    double d = 0.0;
    if (v->isNumber())
        return plat::tryStrToFloat(v->value(), d, '.') ? d : 0.0;
    if (!v->isString())
        return 0.0;
    const std::string text = v->value();
    // The user's separator is tried first and a point second, so under a comma locale both "1,5"
    // and "1.5" read as 1.5.
    if (plat::tryStrToFloat(text, d) || plat::tryStrToFloat(text, d, '.'))
        return d;
    return 0.0;
}

void vAddDouble(plat::JsonObject& obj, const std::string& key, double v) {
    obj.addPair(key, plat::floatToStr(v));
}

} // namespace settings_json
