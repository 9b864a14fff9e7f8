#pragma once
// One run of the well path (in-run, out-run or planned): the survey-log
// stations ordered by depth in thousandths of a metre, with the selection
// they are built from and the colour of the log in the survey views. Only
// the selection is saved; the survey-log factory rebuilds the stations.
//
// The log's own mutex guards its stations, its selection and its colour: the
// thread that recalculates the well path rebuilds it while the GUI thread
// reads it. It is the innermost lock of the survey data: nothing is called
// out of the log while it is held. Readers take copies.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "DeviceLibrary/SurveyData/DataChangeTracker.h"
#include "DeviceLibrary/SurveyData/SelectedStations.h"
#include "DeviceLibrary/SurveyData/SurveyLogStation.h"

class TMutex;

class TSurveyLog : private TSelectedStations {
public:
    using TStationMap = std::map<int32_t, TSurveyLogStation>;

    TSurveyLog();
    ~TSurveyLog();
    TSurveyLog(const TSurveyLog&) = delete;
    TSurveyLog& operator=(const TSurveyLog&) = delete;

    /// Stores the station under the key of its depth. A continuous station
    /// never replaces a north-seeking one there (false); anything else
    /// replaces what is there.
    bool bAddStation(const TSurveyLogStation& station);
    /// Replaces every station by the given ones, added in order, in one step.
    void vReplaceStations(const std::vector<TSurveyLogStation>& stations);
    int32_t iGetCount() const;
    bool bIsEmpty() const;
    /// A copy of the deepest station; a default station when the log is empty.
    TSurveyLogStation GetLastStation() const;
    /// A copy of the stations.
    TStationMap GetStations() const;
    /// Removes the stations, the selection and the imported stations.
    void vClear();

    void vSetColor(uint32_t color);
    uint32_t iGetColor() const;
    TDataChangeTracker& GetChangeTracker() { return m_tracker; }

    /// The selection's JSON only; the stations and the colour are not stored.
    void vWriteJSON(plat::JsonObject& obj) const;
    void vReadJSON(const plat::JsonValue* json);

    /// A copy of the selection.
    TSelectedStations GetSelection() const;
    bool bIsNSSelected(uint32_t timestamp) const;
    void vSelectNS(uint32_t timestamp);
    void vSelectSection(uint32_t index);
    void vSelectManual(uint32_t number);
    void vAddImported(const TManualStation& station);
    void vDeselect(const TStationKeySet& nsTimes, const TStationKeySet& sections,
                   const TStationKeySet& manualNumbers);

private:
    bool bAddStationLocked(const TSurveyLogStation& station);

    TDataChangeTracker m_tracker;
    std::unique_ptr<TMutex> m_mutex;
    uint32_t Color = 0;
    TStationMap Stations;
};
