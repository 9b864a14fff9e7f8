/*
 * Reads a hand-entered station from JSON and writes it back, orientation keys before base keys;
 * the number comes only from the constructor.
 */
#include "DeviceLibrary/SurveyData/ManualStation.h"

TManualStation::TManualStation(int32_t number, const plat::JsonValue* json) : m_number(number) {
    vReadJSON(json);
}

void TManualStation::vWriteJSON(plat::JsonObject& obj) const {
    TStationOrientation::vWriteJSON(obj);
    TBaseStation::vWriteJSON(obj);
}

void TManualStation::vReadJSON(const plat::JsonValue* json) {
    TStationOrientation::vReadJSON(json);
    TBaseStation::vReadJSON(json);
}
