#pragma once
// How values are shown to the operator: metric or imperial lengths, the zero
// convention of inclination (oil and gas, mining dip, or dip positive down),
// the decimals shown and the survey-plot flags; kept in the settings ini and
// in the "Settings" block of data files. Any thread may read them; every
// accessor takes the object's mutex for its one access.

#include <cstdint>
#include <string>

#include "Platform/Mutex.h"

namespace plat {
class IniFile;
class JsonObject;
class JsonValue;
} // namespace plat

/// Two settings of the top-down survey view (and a limit only initialised).
class TTopDownSettings {
public:
    TTopDownSettings();
    TTopDownSettings(const TTopDownSettings&) = delete;
    TTopDownSettings& operator=(const TTopDownSettings&) = delete;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    void vLoadIni(const plat::IniFile& ini);
    void vWriteJson(plat::JsonObject&) const {}
    void vReadJson(const plat::JsonValue*) {}

    double dGetMaxDepthDistance() const;
    void vSetMaxDepthDistance(double metres);
    bool bGetCenterOnStation() const;
    void vSetCenterOnStation(bool center);
    double dGetTopDownLimit() const;

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_topDownMutex;
    // Defaults and ini keys: the value list in the source.
    double TopDownLimit{};
    double MaxDepthDistance{};
    bool CenterOnStation{};
};

/// Two trajectory values that are initialised only.
struct TWellTrajectorySettings {
    double Value1 = 0.1745329252;
    double Value2 = 5.47;
};

class TDisplaySettings : public TTopDownSettings {
public:
    static constexpr double FEET_PER_METRE = 3.2808398950132;
    /// Decimals argument that stands for DisplayPrecision.
    static constexpr int USE_DISPLAY_PRECISION = 999;

    TDisplaySettings();
    ~TDisplaySettings() = default;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    /// Every key is read with the value in memory as its default; nothing is
    /// clamped.
    void vLoadIni(const plat::IniFile& ini);
    void vWriteJson(plat::JsonObject& obj) const;
    void vReadJson(const plat::JsonValue* value);

    bool bIsMetric() const;
    void vSetMetric(bool metric);
    int32_t iGetPrecision() const;
    void vSetPrecision(int32_t precision);
    int16_t iGetZeroConvention() const;
    bool bIsDipConvention() const;
    bool bIsReverseConvention() const;
    bool bIsOilGasConvention() const;
    /// 0 when the oil-and-gas flag is set, else 2 when positive down, else 1.
    void vSetZeroConvention(bool oilGas, bool positiveDown);

    bool bGetEqualScaleNSEW() const;
    bool bGetEqualScaleTVDVS() const;
    bool bGetEqualScaleMDLR() const;
    bool bGetDisplayGraphStations() const;
    void vSetPlotOptions(bool equalScaleNSEW, bool equalScaleTVDVS, bool equalScaleMDLR,
                         bool displayGraphStations);

    double dToMetres(double displayLength) const;
    std::string sGetDepthUnit() const;
    std::string sFormatLength(double metres, bool withUnit, int decimals, int precision) const;

    TWellTrajectorySettings WellTrajectory;

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_mutex;
    // Defaults and ini keys: the value list in the source.
    bool UnitConvention{};
    int16_t ZeroConvention{};
    int32_t DisplayPrecision{};
    bool EqualScaleNSEW{};
    bool EqualScaleTVDVS{};
    bool EqualScaleMDLR{};
    bool DisplayGraphStations{};
};
