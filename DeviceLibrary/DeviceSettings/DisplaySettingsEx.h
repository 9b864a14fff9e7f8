#pragma once
// The device library's display settings: the conventions of TDisplaySettings
// plus the date formats of station times, the full-scale speed of the depth
// view, the station printer's colour thresholds, a continuous-processing
// display flag, and the formatting of temperatures, inclinations, angles and
// numbers in the chosen conventions. Dialogs write from the GUI thread;
// printers and the depth tracker read from other threads.

#include <string>

#include "DeviceLibrary/DepthCollection/DisplayDepthSettings.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettings.h"
#include "Platform/Mutex.h"

class TDisplaySettingsEx : public TDisplaySettings, public TDisplayDepthSettings {
public:
    TDisplaySettingsEx();
    ~TDisplaySettingsEx() override;

    void vSetDefaults();
    /// Precision clamped to 0..5; zero convention from the two flags; units.
    void vSetDisplayOptions(int precision, bool oilGas, bool reverse, bool metric);
    void vSaveIni(plat::IniFile& ini);
    /// A "MaxSpeed" not above 1 is ignored.
    void vLoadIni(const plat::IniFile& ini);
    void vWriteJson(plat::JsonObject& obj) const;
    void vReadJson(const plat::JsonValue* value);

    bool bIsMetric() const override;
    double dGetMaxSpeed() const override;
    bool bOption2() const override { return true; }
    bool bOption3() const override { return true; }

    bool bMetricUnits() const;
    std::string sGetTemperatureUnit() const;
    std::string sFormatTemperature(double celsius, bool withUnit, int decimals, int precision) const;
    std::string sFormatInclination(double radians, int decimals, int precision) const;
    double dInclinationFromDisplay(double displayDegrees) const;
    /// 0 when the text is not a number in the user's format.
    double dParseInclination(const std::string& text) const;
    static std::string sFormatAngle(double radians, int decimals, int precision);
    static std::string sFormatNumber(double value, int decimals, int precision);
    double dGetResultFitThreshold() const;
    double dGetDeltaHERThreshold() const;
    std::string sGetUnixDateStringFormat() const;
    /// Full-scale speed of the depth view; a value not above 1 is ignored.
    void vSetMaxSpeed(double speed);

    static constexpr double RAD_TO_DEG = 57.29577951308232;
    static constexpr double DEG_TO_RAD = 0.017453292519943295;
    static constexpr double HALF_PI = 1.5707963267948966;

    /// The expert dialog reads and writes this flag directly.
    bool ContShowAllStations{};

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    // Defaults and ini keys: the value list in the source.
    std::string UnixDateStringFormat;
    std::string DateTimeDateStringFormat;
    double MaxSpeed{};
    double ResultFitThreshold{};
    double DeltaHERThreshold{};
    mutable TMutex m_exMutex;
};
