#include "DeviceLibrary/SurveyData/SurveyLog.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Mutex.h"

TSurveyLog::TSurveyLog() : m_mutex(std::make_unique<TMutex>()) {}

TSurveyLog::~TSurveyLog() = default;

bool TSurveyLog::bAddStationLocked(const TSurveyLogStation& station) {
    const int32_t key = TSurveyLogStation::iGetDepthKey(station.dGetDepthValue());
    const auto it = Stations.find(key);
    if (it != Stations.end()) {
        if (station.GetSourceType() == slsContinuous && it->second.GetSourceType() == slsNSStation)
            return false;
        Stations.erase(it);
    }
    Stations.emplace(key, station);
    m_tracker.vSetChanged();
    return true;
}

bool TSurveyLog::bAddStation(const TSurveyLogStation& station) {
    TMXLock lock(*m_mutex);
    return bAddStationLocked(station);
}

void TSurveyLog::vReplaceStations(const std::vector<TSurveyLogStation>& stations) {
    TMXLock lock(*m_mutex);
    Stations.clear();
    for (const TSurveyLogStation& station : stations)
        bAddStationLocked(station);
}

int32_t TSurveyLog::iGetCount() const {
    TMXLock lock(*m_mutex);
    return static_cast<int32_t>(Stations.size());
}

bool TSurveyLog::bIsEmpty() const {
    TMXLock lock(*m_mutex);
    return Stations.empty();
}

TSurveyLogStation TSurveyLog::GetLastStation() const {
    TMXLock lock(*m_mutex);
    return Stations.empty() ? TSurveyLogStation() : Stations.rbegin()->second;
}

TSurveyLog::TStationMap TSurveyLog::GetStations() const {
    TMXLock lock(*m_mutex);
    return Stations;
}

void TSurveyLog::vClear() {
    TMXLock lock(*m_mutex);
    Stations.clear();
    vClearSelection();
}

void TSurveyLog::vSetColor(uint32_t color) {
    TMXLock lock(*m_mutex);
    Color = color;
}

uint32_t TSurveyLog::iGetColor() const {
    TMXLock lock(*m_mutex);
    return Color;
}

void TSurveyLog::vWriteJSON(plat::JsonObject& obj) const {
    TMXLock lock(*m_mutex);
    TSelectedStations::vWriteJSON(obj);
}

void TSurveyLog::vReadJSON(const plat::JsonValue* json) {
    TMXLock lock(*m_mutex);
    TSelectedStations::vReadJSON(json);
}

TSelectedStations TSurveyLog::GetSelection() const {
    TMXLock lock(*m_mutex);
    return *this;
}

bool TSurveyLog::bIsNSSelected(uint32_t timestamp) const {
    TMXLock lock(*m_mutex);
    return TSelectedStations::bIsNSSelected(timestamp);
}

void TSurveyLog::vSelectNS(uint32_t timestamp) {
    TMXLock lock(*m_mutex);
    TSelectedStations::vSelectNS(timestamp);
}

void TSurveyLog::vSelectSection(uint32_t index) {
    TMXLock lock(*m_mutex);
    TSelectedStations::vSelectSection(index);
}

void TSurveyLog::vSelectManual(uint32_t number) {
    TMXLock lock(*m_mutex);
    TSelectedStations::vSelectManual(number);
}

void TSurveyLog::vAddImported(const TManualStation& station) {
    TMXLock lock(*m_mutex);
    TSelectedStations::vAddImported(station);
}

void TSurveyLog::vDeselect(const TStationKeySet& nsTimes, const TStationKeySet& sections,
                           const TStationKeySet& manualNumbers) {
    TMXLock lock(*m_mutex);
    TSelectedStations::vDeselect(nsTimes, sections, manualNumbers);
}
