#pragma once
// Value readers of the settings block of the survey and check data files.
// Every value of the block is written as a JSON string holding its text;
// the readers also take a bare JSON number. Kept private to the settings
// classes so they do not depend on the survey data's own readers.

#include <string>
#include <string_view>

#include "Platform/Json.h"

namespace settings_json {

/// The text of `key`'s value: the decoded text of a string, the text of a
/// number; empty when `value` is not an object, the key is missing, or the
/// value is of another kind.
std::string sReadString(std::string_view key, const plat::JsonValue* value);
/// The value of `key` as a double (user decimal separator, a point also
/// accepted); 0 when missing or not a number.
double dReadDouble(std::string_view key, const plat::JsonValue* value);
/// Adds "key": "<general float text>" (up to 15 digits, user separator).
void vAddDouble(plat::JsonObject& obj, const std::string& key, double v);

} // namespace settings_json
