/*
 * Turns the well-path settings into JSON members and back. The scalars and the filter's members
 * sit directly in the given object, while the tie-in gets a nested "TieIn" object; reading goes by
 * key, so its order need not match the write order.
 */
#include "DeviceLibrary/SurveyData/WellPathSettings.h"

#include <memory>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

void TWellPathSettings::vWriteJSON(plat::JsonObject& obj) const {
    vAddJSONReal(obj, "VertSecPlane", VertSecPlane);
    vAddJSONInt(obj, "CalcMethod", CalcMethod);
    vAddJSONInt(obj, "Color", Color);
    obj.addPair("Name", Name);
    vAddJSONReal(obj, "HoleRadius", HoleRadius);
    auto tieIn = std::make_unique<plat::JsonObject>();
    TieIn.vWriteJSON(*tieIn);
    obj.addPair("TieIn", std::move(tieIn));
    Filter.vWriteJSON(obj);
}

void TWellPathSettings::vReadJSON(const plat::JsonValue* json) {
    VertSecPlane = dReadJSONDouble("VertSecPlane", json);
    HoleRadius = dReadJSONDouble("HoleRadius", json);
    CalcMethod = static_cast<int16_t>(iReadJSONInt("CalcMethod", json));
    Name = sReadJSONString("Name", json);
    // A colour of 0, whether missing or written as 0, keeps the colour held before, such as the
    // default 0 or one set earlier.
    if (const uint32_t color = iReadJSONUInt("Color", json); color != 0)
        Color = color;
    if (bHasJSONKey("TieIn", json))
        TieIn.vReadJSON(static_cast<const plat::JsonObject*>(json)->get("TieIn"));
    Filter.vReadJSON(json);
}
