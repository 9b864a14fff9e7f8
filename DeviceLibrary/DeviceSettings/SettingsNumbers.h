#pragma once
// Number conversions shared by the settings classes: real values as whole
// tool counts, and real values in the settings ini files. The ini files are
// written with a decimal point whatever the user's number format, so that
// they survive a change of that format or a copy to another computer; files
// written under a decimal comma still read.

#include <cstdint>
#include <string>

namespace plat {
class IniFile;
}

/// v truncated toward zero and held to 32 bits; NaN gives 0.
int32_t iTruncToInt32(double v);

/// The real value of a key: written with a point or a comma; `def` when the
/// key is missing, empty or not a number.
double dReadIniFloat(const plat::IniFile& ini, const std::string& section, const std::string& key,
                     double def);
/// Writes the value in the general format (up to 15 digits) with a point.
void vWriteIniFloat(plat::IniFile& ini, const std::string& section, const std::string& key, double value);
