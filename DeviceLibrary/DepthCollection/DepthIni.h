#pragma once
// Real values in the depth tracker's settings file. They are written with a
// decimal point whatever the user's number format, as the device settings
// files are, so the file survives a change of that format; a file written
// under a decimal comma still reads.

#include <string>

namespace plat {
class IniFile;
}

namespace depthini {

/// The value of the key (point or comma); def when missing or not a number.
double dReadFloat(const plat::IniFile& ini, const std::string& section, const std::string& key, double def);
void vWriteFloat(plat::IniFile& ini, const std::string& section, const std::string& key, double value);

} // namespace depthini
