/*
 * Resets, writes and reads the survey-log filter. The three flags are stored as the strings "true"
 * and "false", and reading compares them against "true", so any other text reads as false.
 */
#include "DeviceLibrary/SurveyData/SurveyLogFilterSettings.h"

#include <memory>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

void TSurveyLogFilterSettings::vSetDefaults() {
    Interval = 30.0;
    StartDepth = NOT_SET;
    EndDepth = NOT_SET;
    ForceShowNS = true;
    UseRealDepths = true;
    AlwaysShowLastNS = true;
}

void TSurveyLogFilterSettings::vWriteJSON(plat::JsonObject& obj) const {
    auto filter = std::make_unique<plat::JsonObject>();
    vAddJSONReal(*filter, "Interval", Interval);
    vAddJSONReal(*filter, "StartDepth", StartDepth);
    vAddJSONReal(*filter, "EndDepth", EndDepth);
    // Stored as text, matching the string comparison in vReadJSON.
    filter->addPair("ForceShowNS", ForceShowNS ? "true" : "false");
    filter->addPair("UseRealDepths", UseRealDepths ? "true" : "false");
    filter->addPair("AlwaysShowLastNS", AlwaysShowLastNS ? "true" : "false");
    obj.addPair("WellPathFilter", std::move(filter));
}

void TSurveyLogFilterSettings::vReadJSON(const plat::JsonValue* json) {
    if (!bHasJSONKey("WellPathFilter", json))
        return;
    const plat::JsonValue* filter = static_cast<const plat::JsonObject*>(json)->get("WellPathFilter");
    // A file without StartDepth gets start 0, which counts as set, not NOT_SET.
    Interval = dReadJSONDouble("Interval", filter);
    StartDepth = dReadJSONDouble("StartDepth", filter);
    EndDepth = dReadJSONDouble("EndDepth", filter);
    ForceShowNS = sReadJSONString("ForceShowNS", filter) == "true";
    UseRealDepths = sReadJSONString("UseRealDepths", filter) == "true";
    AlwaysShowLastNS = sReadJSONString("AlwaysShowLastNS", filter) == "true";
}
