/*
 * Converts reals to clamped 32-bit counts, and reads and writes real ini values, reading a point
 * or a comma but always writing a point.
 */
#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"

#include <cmath>

#include "Platform/IniFile.h"
#include "Platform/Text.h"

int32_t iTruncToInt32(double v) {
    if (std::isnan(v))
        return 0;
    v = std::trunc(v);
    // The bounds are checked on the truncated value: 3e9 gives 2147483647 and -3e9 gives the
    // lowest int32.
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

double dReadIniFloat(const plat::IniFile& ini, const std::string& section, const std::string& key,
                     double def) {
    double v = 0;
    return plat::tryStrToFloatPointOrComma(ini.readString(section, key, ""), v) ? v : def;
}

void vWriteIniFloat(plat::IniFile& ini, const std::string& section, const std::string& key, double value) {
    ini.writeString(section, key, plat::floatToStr(value, '.'));
}
