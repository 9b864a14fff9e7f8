#pragma once
// The selection a survey log is built from: which north-seeking stations
// (by time), continuous sections (by index) and manual stations (by number)
// of the survey take part, and the stations imported into this log alone.
// A plain value class; the survey log that holds it guards it.

#include <cstdint>
#include <map>

#include "DeviceLibrary/SurveyData/ManualStation.h"
#include "DeviceLibrary/SurveyData/SurveyStationSource.h"

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TSelectedStations {
public:
    using TImportedMap = std::map<int32_t, TManualStation>;

    /// Merges the "SelectedStations" block of the object into the sets.
    /// Keys that are no decimal number are dropped (and logged); imported
    /// stations are numbered on from the count held.
    void vReadJSON(const plat::JsonValue* json);
    /// Adds the "SelectedStations" object.
    void vWriteJSON(plat::JsonObject& obj) const;

    /// Stores the station under its number unless that number is taken.
    void vAddImported(const TManualStation& station);
    bool bIsNSSelected(uint32_t timestamp) const;
    void vSelectNS(uint32_t timestamp);
    void vSelectSection(uint32_t index);
    void vSelectManual(uint32_t number);
    /// Removes the given keys from the three sets.
    void vDeselect(const TStationKeySet& nsTimes, const TStationKeySet& sections,
                   const TStationKeySet& manualNumbers);
    /// Empties the three sets and the imported stations.
    void vClearSelection();

    const TStationKeySet& GetSelectedNS() const { return SelectedNS; }
    const TStationKeySet& GetSelectedCont() const { return SelectedCont; }
    const TStationKeySet& GetSelectedManual() const { return SelectedManual; }
    const TImportedMap& GetImported() const { return Imported; }

private:
    TStationKeySet SelectedNS;
    TStationKeySet SelectedCont;
    TStationKeySet SelectedManual;
    TImportedMap Imported;
};
