#pragma once
// Readers and writers of the single values in the survey data and check data
// files: the station objects and the settings block alike. Every number is
// kept as a JSON string holding its text, always written with a decimal point
// so that files move between computers of any number format; the readers
// also take a bare JSON number, and read numbers written with a decimal point
// or (older files) a decimal comma, whatever the user's format.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Platform/Exceptions.h"
#include "Platform/Json.h"

/// A data file that holds one of its known blocks as the wrong kind of JSON
/// value (a station list that is no list, say): damaged, and not read.
PLAT_DECLARE_EXCEPTION(EDamagedDataFile, plat::Exception)

/// A known block of a data file and the kind of value it holds.
struct TJSONBlockKind {
    std::string_view name;
    plat::JsonValue::Kind kind; ///< Object or Array
};

/// The value of `key` as a double: 0 when the object or the key is missing,
/// or when the value holds no number.
double dReadJSONDouble(std::string_view key, const plat::JsonValue* value);
/// The value of `key` as a 32-bit signed integer: 0 when missing or not an
/// integer within 32 bits.
int32_t iReadJSONInt(std::string_view key, const plat::JsonValue* value);
/// The value of `key` as a 32-bit unsigned integer (written with "%u"): 0
/// when missing or not an integer within 32 bits.
uint32_t iReadJSONUInt(std::string_view key, const plat::JsonValue* value);
/// The text of `key`'s value: the decoded text of a string value, the text of
/// a number, "true"/"false" for a boolean; empty when missing, null, an
/// object or an array.
std::string sReadJSONString(std::string_view key, const plat::JsonValue* value);
/// The text of one pair's value, as `sReadJSONString` gives it.
std::string sReadJSONPairString(const plat::JsonObject::Pair& pair);
/// The text of one value, as `sReadJSONString` gives it (empty for nullptr).
std::string sReadJSONValueString(const plat::JsonValue* value);

inline double dReadJSONDouble(std::string_view key, const plat::JsonValue& value) {
    return dReadJSONDouble(key, &value);
}
inline int32_t iReadJSONInt(std::string_view key, const plat::JsonValue& value) {
    return iReadJSONInt(key, &value);
}
inline std::string sReadJSONString(std::string_view key, const plat::JsonValue& value) {
    return sReadJSONString(key, &value);
}

/// Raises EDamagedDataFile naming the block when the object holds a pair of
/// one of these names whose value is not of the block's kind; a missing
/// block is fine. Run before anything is read, so a damaged file changes
/// nothing.
void vCheckJSONBlockKinds(const plat::JsonObject& obj, std::initializer_list<TJSONBlockKind> blocks);

/// True when the value is an object holding a pair named `key`.
bool bHasJSONKey(std::string_view key, const plat::JsonValue* value);

/// The library's typed reads of one member: a JSON number, or a string that
/// holds a number written with a point. False when the key is missing or the
/// value does not convert; `out` is then unchanged.
bool bTryReadJSONTypedDouble(std::string_view key, const plat::JsonValue* value, double& out);
bool bTryReadJSONTypedInt(std::string_view key, const plat::JsonValue* value, int32_t& out);

/// Number texts as the station objects store them: reals in the general
/// format with up to 15 significant digits and always a decimal point,
/// integers in decimal.
std::string sJSONRealText(double v);
std::string sJSONIntText(int64_t v);

/// Adds "key": "<number text>" to the object.
void vAddJSONReal(plat::JsonObject& obj, const std::string& key, double v);
void vAddJSONInt(plat::JsonObject& obj, const std::string& key, int64_t v);
