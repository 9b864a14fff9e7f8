#include "DeviceLibrary/SurveyData/JsonHelper.h"

#include "Platform/Text.h"

namespace {

const plat::JsonValue* member(std::string_view key, const plat::JsonValue* value) {
    if (value == nullptr || !value->isObject())
        return nullptr;
    return static_cast<const plat::JsonObject*>(value)->get(key);
}

} // namespace

void vCheckJSONBlockKinds(const plat::JsonObject& obj, std::initializer_list<TJSONBlockKind> blocks) {
    for (const auto& [name, value] : obj.pairs()) {
        for (const TJSONBlockKind& block : blocks) {
            if (name != block.name || (value && value->kind() == block.kind))
                continue;
            const char* wanted = block.kind == plat::JsonValue::Kind::Array ? "a list" : "an object";
            throw EDamagedDataFile("\"" + name + "\" is not " + wanted);
        }
    }
}

std::string sReadJSONValueString(const plat::JsonValue* value) {
    // An object or an array holds no text of its own: it reads as empty, as a
    // missing value does, so its JSON text never becomes a name or a comment.
    if (value == nullptr || value->isNull() || value->isObject() || value->isArray())
        return {};
    // Strings come back decoded, so a text with quotes or backslashes survives
    // any number of save and load cycles; a number keeps its whole text.
    return value->value();
}

std::string sReadJSONPairString(const plat::JsonObject::Pair& pair) {
    return sReadJSONValueString(pair.second.get());
}

std::string sReadJSONString(std::string_view key, const plat::JsonValue* value) {
    return sReadJSONValueString(member(key, value));
}

double dReadJSONDouble(std::string_view key, const plat::JsonValue* value) {
    const plat::JsonValue* m = member(key, value);
    if (m == nullptr || !(m->isString() || m->isNumber()))
        return 0;
    double v = 0;
    return plat::tryStrToFloatPointOrComma(m->value(), v) ? v : 0;
}

int32_t iReadJSONInt(std::string_view key, const plat::JsonValue* value) {
    const plat::JsonValue* m = member(key, value);
    if (m == nullptr || !(m->isString() || m->isNumber()))
        return 0;
    int32_t v = 0;
    if (plat::tryStrToInt(m->value(), v))
        return v;
    // A bare number written as 12.0 or 1E3 still names an integer.
    if (m->isNumber() && m->tryGetInt(v))
        return v;
    return 0;
}

bool bHasJSONKey(std::string_view key, const plat::JsonValue* value) {
    return member(key, value) != nullptr;
}

uint32_t iReadJSONUInt(std::string_view key, const plat::JsonValue* value) {
    const plat::JsonValue* m = member(key, value);
    if (m == nullptr || !(m->isString() || m->isNumber()))
        return 0;
    int64_t v = 0;
    if (plat::tryStrToInt64(m->value(), v) && v >= 0 && v <= 0xFFFFFFFFLL)
        return static_cast<uint32_t>(v);
    return 0;
}

bool bTryReadJSONTypedDouble(std::string_view key, const plat::JsonValue* value, double& out) {
    const plat::JsonValue* m = member(key, value);
    return m != nullptr && m->tryGetDouble(out);
}

bool bTryReadJSONTypedInt(std::string_view key, const plat::JsonValue* value, int32_t& out) {
    const plat::JsonValue* m = member(key, value);
    return m != nullptr && m->tryGetInt(out);
}

std::string sJSONRealText(double v) {
    return plat::floatToStr(v, '.');
}

std::string sJSONIntText(int64_t v) {
    return plat::intToStr(v);
}

void vAddJSONReal(plat::JsonObject& obj, const std::string& key, double v) {
    obj.addPair(key, sJSONRealText(v));
}

void vAddJSONInt(plat::JsonObject& obj, const std::string& key, int64_t v) {
    obj.addPair(key, sJSONIntText(v));
}
