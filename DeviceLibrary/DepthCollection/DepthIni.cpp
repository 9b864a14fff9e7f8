/*
 * Stores real settings as text: writes always use a decimal point, and reads accept a point or a
 * comma and return the caller's default when the text is not a number.
 */
#include "DeviceLibrary/DepthCollection/DepthIni.h"

#include "Platform/IniFile.h"
#include "Platform/Text.h"

namespace depthini {

double dReadFloat(const plat::IniFile& ini, const std::string& section, const std::string& key, double def) {
    const std::string text = ini.readString(section, key, "");
    double value = 0;
    return plat::tryStrToFloatPointOrComma(text, value) ? value : def;
}

void vWriteFloat(plat::IniFile& ini, const std::string& section, const std::string& key, double value) {
    ini.writeString(section, key, plat::floatToStr(value, '.'));
}

} // namespace depthini
