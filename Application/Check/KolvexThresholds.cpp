/*
 * Keeps the check thresholds in radians and moves them to and from one ini section in degrees. A
 * single key list in vForEachKey drives both vLoad and vSave, so the two always use the same seven
 * keys in the same order.
 */
#include "Application/Check/KolvexThresholds.h"

#include <cmath>
#include <limits>
#include <string>

#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "Platform/IniFile.h"

namespace {

/// Calls fn(key, value in radians) for the seven keys in their file order.
template <class Thresholds, class Fn> void vForEachKey(Thresholds& t, Fn&& fn) {
    fn("GyroTF", t.GyroTF);
    fn("Azimuth.MaxError", t.Azimuth.MaxError);
    fn("Azimuth.MaxStdDev", t.Azimuth.MaxStdDev);
    fn("Inclin.MaxError", t.Inclin.MaxError);
    fn("Inclin.MaxStdDev", t.Inclin.MaxStdDev);
    fn("ToolFace.MaxError", t.ToolFace.MaxError);
    fn("ToolFace.MaxStdDev", t.ToolFace.MaxStdDev);
}

} // namespace

TKolvexThresholds::TKolvexThresholds() {
    vSetDefaults();
}

void TKolvexThresholds::vSetDefaults() {
    GyroTF = 1.0 * DEG_TO_RAD;
    Azimuth = {1.5 * DEG_TO_RAD, 1.0 * DEG_TO_RAD};
    Inclin = {0.1 * DEG_TO_RAD, 0.05 * DEG_TO_RAD};
    ToolFace = {0.2 * DEG_TO_RAD, 0.1 * DEG_TO_RAD};
}

void TKolvexThresholds::vLoad(const plat::IniFile& ini) {
    vForEachKey(*this, [&](const std::string& key, double& radians) {
        // The NaN default marks a key that is absent, so that field keeps its current value; a
        // file holding only GyroTF=2 sets GyroTF to about 0.0349 and leaves the other six
        // unchanged.
        const double degrees = dReadIniFloat(ini, SECTION, key, std::numeric_limits<double>::quiet_NaN());
        if (!std::isnan(degrees))
            radians = degrees * DEG_TO_RAD;
    });
}

void TKolvexThresholds::vSave(plat::IniFile& ini) const {
    vForEachKey(*this, [&](const std::string& key, const double& radians) {
        // Values are turned back into degrees on writing, so the default Inclin.MaxStdDev of 0.05
        // degrees is stored as about 0.05.
        vWriteIniFloat(ini, SECTION, key, radians * RAD_TO_DEG);
    });
}
