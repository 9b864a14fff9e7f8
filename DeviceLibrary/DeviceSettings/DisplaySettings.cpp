#include "DeviceLibrary/DeviceSettings/DisplaySettings.h"

#include <algorithm>

#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {
const char* const DISPLAY = "DisplaySettings";
const char* const CONVENTION = "ConventionSelect";
} // namespace

// ---- TTopDownSettings ----

TTopDownSettings::TTopDownSettings() {
    TTopDownSettings::vSetDefaults();
}

void TTopDownSettings::vSetDefaults() {
    TMXLock lock(m_topDownMutex);
    TopDownLimit = 999999.0;
    MaxDepthDistance = 30.0;
    CenterOnStation = false;
}

void TTopDownSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_topDownMutex);
    vWriteIniFloat(ini, DISPLAY, "MaxDepthDistance", MaxDepthDistance);
    ini.writeBool(DISPLAY, "CenterOnStation", CenterOnStation);
}

void TTopDownSettings::vLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_topDownMutex);
    MaxDepthDistance = dReadIniFloat(ini, DISPLAY, "MaxDepthDistance", MaxDepthDistance);
    CenterOnStation = ini.readBool(DISPLAY, "CenterOnStation", CenterOnStation);
}

double TTopDownSettings::dGetMaxDepthDistance() const {
    TMXLock lock(m_topDownMutex);
    return MaxDepthDistance;
}

void TTopDownSettings::vSetMaxDepthDistance(double metres) {
    TMXLock lock(m_topDownMutex);
    MaxDepthDistance = metres;
}

bool TTopDownSettings::bGetCenterOnStation() const {
    TMXLock lock(m_topDownMutex);
    return CenterOnStation;
}

void TTopDownSettings::vSetCenterOnStation(bool center) {
    TMXLock lock(m_topDownMutex);
    CenterOnStation = center;
}

double TTopDownSettings::dGetTopDownLimit() const {
    TMXLock lock(m_topDownMutex);
    return TopDownLimit;
}

// ---- TDisplaySettings ----

TDisplaySettings::TDisplaySettings() {
    TDisplaySettings::vSetDefaults();
}

TDisplaySettings::~TDisplaySettings() = default;

void TDisplaySettings::vSetDefaults() {
    TTopDownSettings::vSetDefaults();
    TMXLock lock(m_mutex);
    UnitConvention = true;
    ZeroConvention = 0;
    DisplayPrecision = 2;
    EqualScaleNSEW = true;
    EqualScaleTVDVS = true;
    EqualScaleMDLR = true;
    DisplayGraphStations = true;
}

void TDisplaySettings::vSaveIni(plat::IniFile& ini) {
    TTopDownSettings::vSaveIni(ini);
    TMXLock lock(m_mutex);
    ini.writeBool(CONVENTION, "UnitConvention", UnitConvention);
    ini.writeInteger(CONVENTION, "ZeroConvention", ZeroConvention);
    ini.writeInteger(DISPLAY, "DisplayPrecision", DisplayPrecision);
    ini.writeBool(DISPLAY, "EqualScaleNSEW", EqualScaleNSEW);
    ini.writeBool(DISPLAY, "EqualScaleTVDVS", EqualScaleTVDVS);
    ini.writeBool(DISPLAY, "EqualScaleMDLR", EqualScaleMDLR);
    ini.writeBool(DISPLAY, "DisplayGraphStations", DisplayGraphStations);
}

void TDisplaySettings::vLoadIni(const plat::IniFile& ini) {
    TTopDownSettings::vLoadIni(ini);
    TMXLock lock(m_mutex);
    UnitConvention = ini.readBool(CONVENTION, "UnitConvention", UnitConvention);
    ZeroConvention = static_cast<int16_t>(ini.readInteger(CONVENTION, "ZeroConvention", ZeroConvention));
    // The settings window offers 0 to 5 decimals, and so does the display
    // options setter: a larger count typed into the file is held to it.
    DisplayPrecision = std::clamp(ini.readInteger(DISPLAY, "DisplayPrecision", DisplayPrecision), 0, 5);
    EqualScaleNSEW = ini.readBool(DISPLAY, "EqualScaleNSEW", EqualScaleNSEW);
    EqualScaleTVDVS = ini.readBool(DISPLAY, "EqualScaleTVDVS", EqualScaleTVDVS);
    EqualScaleMDLR = ini.readBool(DISPLAY, "EqualScaleMDLR", EqualScaleMDLR);
    DisplayGraphStations = ini.readBool(DISPLAY, "DisplayGraphStations", DisplayGraphStations);
}

void TDisplaySettings::vWriteJson(plat::JsonObject& obj) const {
    TTopDownSettings::vWriteJson(obj);
    TMXLock lock(m_mutex);
    switch (ZeroConvention) {
    case 0:
        obj.addPair("Zero", "OilGas");
        break;
    case 1:
        obj.addPair("Zero", "Mining");
        break;
    case 2:
        obj.addPair("Zero", "Reverse");
        break;
    default:
        break;
    }
    obj.addPair("Units", UnitConvention ? "Metric" : "Imperial");
}

void TDisplaySettings::vReadJson(const plat::JsonValue* value) {
    TTopDownSettings::vReadJson(value);
    const std::string zero = sReadJSONString("Zero", value);
    const std::string units = sReadJSONString("Units", value);
    TMXLock lock(m_mutex);
    ZeroConvention = zero == "Mining" ? 1 : zero == "Reverse" ? 2 : 0;
    UnitConvention = units != "Imperial";
}

bool TDisplaySettings::bIsMetric() const {
    TMXLock lock(m_mutex);
    return UnitConvention;
}

void TDisplaySettings::vSetMetric(bool metric) {
    TMXLock lock(m_mutex);
    UnitConvention = metric;
}

int32_t TDisplaySettings::iGetPrecision() const {
    TMXLock lock(m_mutex);
    return DisplayPrecision;
}

void TDisplaySettings::vSetPrecision(int32_t precision) {
    TMXLock lock(m_mutex);
    DisplayPrecision = precision;
}

int16_t TDisplaySettings::iGetZeroConvention() const {
    TMXLock lock(m_mutex);
    return ZeroConvention;
}

bool TDisplaySettings::bIsDipConvention() const {
    TMXLock lock(m_mutex);
    return ZeroConvention == 1 || ZeroConvention == 2;
}

bool TDisplaySettings::bIsReverseConvention() const {
    TMXLock lock(m_mutex);
    return ZeroConvention == 2;
}

bool TDisplaySettings::bIsOilGasConvention() const {
    TMXLock lock(m_mutex);
    return ZeroConvention == 0;
}

void TDisplaySettings::vSetZeroConvention(bool oilGas, bool positiveDown) {
    TMXLock lock(m_mutex);
    ZeroConvention = oilGas ? 0 : positiveDown ? 2 : 1;
}

bool TDisplaySettings::bGetEqualScaleNSEW() const {
    TMXLock lock(m_mutex);
    return EqualScaleNSEW;
}

bool TDisplaySettings::bGetEqualScaleTVDVS() const {
    TMXLock lock(m_mutex);
    return EqualScaleTVDVS;
}

bool TDisplaySettings::bGetEqualScaleMDLR() const {
    TMXLock lock(m_mutex);
    return EqualScaleMDLR;
}

bool TDisplaySettings::bGetDisplayGraphStations() const {
    TMXLock lock(m_mutex);
    return DisplayGraphStations;
}

void TDisplaySettings::vSetPlotOptions(bool equalScaleNSEW, bool equalScaleTVDVS, bool equalScaleMDLR,
                                       bool displayGraphStations) {
    TMXLock lock(m_mutex);
    EqualScaleNSEW = equalScaleNSEW;
    EqualScaleTVDVS = equalScaleTVDVS;
    EqualScaleMDLR = equalScaleMDLR;
    DisplayGraphStations = displayGraphStations;
}

double TDisplaySettings::dToMetres(double displayLength) const {
    return bIsMetric() ? displayLength : displayLength / FEET_PER_METRE;
}

std::string TDisplaySettings::sGetDepthUnit() const {
    return bIsMetric() ? "m" : "ft";
}

std::string TDisplaySettings::sFormatLength(double metres, bool withUnit, int decimals, int precision) const {
    bool metric;
    {
        TMXLock lock(m_mutex);
        metric = UnitConvention;
        if (decimals == USE_DISPLAY_PRECISION)
            decimals = DisplayPrecision;
    }
    const double shown = metric ? metres : metres * FEET_PER_METRE;
    std::string text = plat::floatToStrFixed(shown, precision, decimals);
    if (withUnit)
        text += metric ? " m" : " ft";
    return text;
}
