/*
 * Keeps one survey log's stations in a map keyed by depth in thousandths, next to the selection it
 * inherits privately and its colour, all behind one mutex made in the constructor. Each public
 * method takes that mutex once, through TMXLock or the locked helper, and every station write goes
 * through bAddStationLocked, which expects the mutex already held. vReplaceStations clears and
 * refills under a single lock, so a reader sees either the old stations or the new ones. Readers
 * get copies of the map, the deepest station or the selection, never references into them.
 */
#include "DeviceLibrary/SurveyData/SurveyLog.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Mutex.h"

TSurveyLog::TSurveyLog() : m_mutex(std::make_unique<TMutex>()) {}

TSurveyLog::~TSurveyLog() = default;

// The caller holds m_mutex. Two stations whose depths give the same key compete for one slot here.
bool TSurveyLog::bAddStationLocked(const TSurveyLogStation& station) {
    const int32_t key = TSurveyLogStation::iGetDepthKey(station.dGetDepthValue());
    const auto it = Stations.find(key);
    if (it != Stations.end()) {
        if (station.GetSourceType() == slsContinuous && it->second.GetSourceType() == slsNSStation)
            return false;
        // std::map::emplace keeps an existing key, so the old station must be erased first for the
        // new one to take the slot.
        Stations.erase(it);
    }
    Stations.emplace(key, station);
    // Only a stored station marks the change; a rejected continuous station leaves the tracker as
    // it was.
    m_tracker.vSetChanged();
    return true;
}

bool TSurveyLog::bAddStation(const TSurveyLogStation& station) {
    return locked(*m_mutex, [&] { return bAddStationLocked(station); });
}

void TSurveyLog::vReplaceStations(const std::vector<TSurveyLogStation>& stations) {
    TMXLock lock(*m_mutex);
    Stations.clear();
    // Stations go in vector order, so at a shared key the later one wins unless it is continuous
    // over a north-seeking one; a rejected station is dropped without any sign.
    for (const TSurveyLogStation& station : stations)
        bAddStationLocked(station);
}

int32_t TSurveyLog::iGetCount() const {
    return locked(*m_mutex, [&] { return static_cast<int32_t>(Stations.size()); });
}

bool TSurveyLog::bIsEmpty() const {
    return locked(*m_mutex, [&] { return Stations.empty(); });
}

// rbegin is the largest key, that is the deepest station.
TSurveyLogStation TSurveyLog::GetLastStation() const {
    return locked(*m_mutex,
                  [&] { return Stations.empty() ? TSurveyLogStation() : Stations.rbegin()->second; });
}

TSurveyLog::TStationMap TSurveyLog::GetStations() const {
    return locked(*m_mutex, [&] { return Stations; });
}

void TSurveyLog::vClear() {
    TMXLock lock(*m_mutex);
    Stations.clear();
    vClearSelection();
}

void TSurveyLog::vSetColor(uint32_t color) {
    locked(*m_mutex, [&] { Color = color; });
}

uint32_t TSurveyLog::iGetColor() const {
    return locked(*m_mutex, [&] { return Color; });
}

void TSurveyLog::vWriteJSON(plat::JsonObject& obj) const {
    locked(*m_mutex, [&] { TSelectedStations::vWriteJSON(obj); });
}

void TSurveyLog::vReadJSON(const plat::JsonValue* json) {
    locked(*m_mutex, [&] { TSelectedStations::vReadJSON(json); });
}

TSelectedStations TSurveyLog::GetSelection() const {
    // Copies the base-class part of this log while the lock is held.
    return locked(*m_mutex, [&] { return TSelectedStations(*this); });
}

bool TSurveyLog::bIsNSSelected(uint32_t timestamp) const {
    return locked(*m_mutex, [&] { return TSelectedStations::bIsNSSelected(timestamp); });
}

void TSurveyLog::vSelectNS(uint32_t timestamp) {
    locked(*m_mutex, [&] { TSelectedStations::vSelectNS(timestamp); });
}

void TSurveyLog::vSelectSection(uint32_t index) {
    locked(*m_mutex, [&] { TSelectedStations::vSelectSection(index); });
}

void TSurveyLog::vSelectManual(uint32_t number) {
    locked(*m_mutex, [&] { TSelectedStations::vSelectManual(number); });
}

void TSurveyLog::vAddImported(const TManualStation& station) {
    locked(*m_mutex, [&] { TSelectedStations::vAddImported(station); });
}

void TSurveyLog::vDeselect(const TStationKeySet& nsTimes, const TStationKeySet& sections,
                           const TStationKeySet& manualNumbers) {
    locked(*m_mutex, [&] { TSelectedStations::vDeselect(nsTimes, sections, manualNumbers); });
}
