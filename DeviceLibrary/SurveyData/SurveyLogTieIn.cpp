/*
 * Sets up the tie-in at zero depth and position, and reads and writes it as flat JSON keys.
 */
#include "DeviceLibrary/SurveyData/SurveyLogTieIn.h"

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

TSurveyLogTieIn::TSurveyLogTieIn() {
    vSetDepthAndCourseLength(0.0, 0.0);
    vSetCoordinates(0.0, 0.0, 0.0);
    vSetComment("Tie In Station");
}

void TSurveyLogTieIn::vWriteJSON(plat::JsonObject& obj) const {
    obj.addPair("Comment", sGetComment());
    vAddJSONReal(obj, "Depth", dGetDepthValue());
    vAddJSONReal(obj, "North", dGetNorth());
    vAddJSONReal(obj, "East", dGetEast());
    vAddJSONReal(obj, "TVD", dGetTVD());
    vAddJSONReal(obj, "Azimuth", dGetAzimuth());
    vAddJSONReal(obj, "Inclination", dGetInclination());
}

void TSurveyLogTieIn::vReadJSON(const plat::JsonValue* json) {
    vSetComment(sReadJSONString("Comment", json));
    const double depth = dReadJSONDouble("Depth", json);
    // No course length is written, so the depth read back doubles as it: the tie-in's step counts
    // from depth 0.
    vSetDepthAndCourseLength(depth, depth);
    vSetPosition(dReadJSONDouble("North", json), dReadJSONDouble("East", json), dReadJSONDouble("TVD", json),
                 0.0, 0.0);
    vSetAzimuth(dReadJSONDouble("Azimuth", json));
    vSetInclination(dReadJSONDouble("Inclination", json));
}
