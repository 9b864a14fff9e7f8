#pragma once
// A station entered by hand, or imported: base values and orientation with
// the number under which its owner keeps it. A plain value class.

#include <cstdint>

#include "DeviceLibrary/SurveyData/BaseStation.h"
#include "DeviceLibrary/SurveyData/StationOrientation.h"

class TManualStation : public TBaseStation, public TStationOrientation {
public:
    TManualStation() = default;
    /// Default bases, the number, then the JSON keys (which hold no number).
    TManualStation(int32_t number, const plat::JsonValue* json);

    int32_t iGetNumber() const { return m_number; }
    void vSetNumber(int32_t number) { m_number = number; }

    /// The orientation keys, then the base keys; the number is not written.
    void vWriteJSON(plat::JsonObject& obj) const;
    void vReadJSON(const plat::JsonValue* json);

private:
    int32_t m_number = 0;
};
