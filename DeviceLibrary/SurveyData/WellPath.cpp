/*
 * Owns the in-run, out-run and planned survey logs together with the filter settings, the
 * operator's station edits and the last run comparison, all guarded by its own mutex. bRecalculate
 * takes the survey data's mutex and then its own, rebuilds each log through a fresh factory and
 * compares the two runs' deepest stations. Selections change through the logs' own mutexes and
 * show only after a later bRecalculate. bReadJSON restores the selections, settings and edits,
 * drops selection keys that name no station, then rebuilds.
 */
#include "DeviceLibrary/SurveyData/WellPath.h"

#include <cmath>

#include "DeviceLibrary/Logging/SettingsNotice.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "DeviceLibrary/SurveyData/SurveyStationSource.h"
#include "Platform/Json.h"
#include "Platform/Mutex.h"
#include "Platform/Text.h"

namespace {

// An in-run whose deepest station lies more than this below the out-run's gives RUNS_IN_DEEPER.
constexpr double IN_RUN_DEEPER_LIMIT = 0.5;
// An in-run depth within this of 0 gives RUNS_AT_SURFACE, which also keeps the percentage from
// dividing by zero.
constexpr double SURFACE_DEPTH = 0.001;

const plat::JsonObject* wellPathBlock(const plat::JsonObject& obj) {
    return obj.getObject("WellPath");
}

std::unique_ptr<plat::JsonObject> logObject(const TSurveyLog& log) {
    auto obj = std::make_unique<plat::JsonObject>();
    log.vWriteJSON(*obj);
    return obj;
}

} // namespace

// Colours are not saved with the logs, so they are set on every construction.
TWellPath::TWellPath(const ISurveyStationSource& data) : m_mutex(std::make_unique<TMutex>()), m_data(data) {
    ActiveInLog.vSetColor(IN_LOG_COLOR);
    ActiveOutLog.vSetColor(OUT_LOG_COLOR);
    PlannedLog.vSetColor(PLANNED_LOG_COLOR);
}

TWellPath::~TWellPath() = default;

bool TWellPath::bRecalculate() {
    // The data mutex comes before the well path's, as the lock order requires. It is held over all
    // three builds, so they see the same data.
    TMXLock dataLock(m_data.GetDataMutex());
    TMXLock lock(*m_mutex);
    for (TSurveyLog* log : {&ActiveInLog, &ActiveOutLog, &PlannedLog}) {
        // A fresh factory per log, each with its own copy of the edits.
        TSurveyLogFactory factory(*log, m_data);
        factory.vSetStationEdits(m_edits);
        factory.vBuild(m_settings);
    }
    vCompareRuns(ActiveInLog, ActiveOutLog, m_runComparison);
    return true;
}

void TWellPath::vCompareRuns(const TSurveyLog& inLog, const TSurveyLog& outLog, double& result) {
    if (inLog.bIsEmpty() || outLog.bIsEmpty()) {
        result = RUNS_EMPTY;
        return;
    }
    const TSurveyLogStation in = inLog.GetLastStation();
    const TSurveyLogStation out = outLog.GetLastStation();
    const double inDepth = in.dGetDepthValue();
    if (inDepth - out.dGetDepthValue() > IN_RUN_DEEPER_LIMIT) {
        result = RUNS_IN_DEEPER;
        return;
    }
    if (std::fabs(inDepth) <= SURFACE_DEPTH) {
        result = RUNS_AT_SURFACE;
        return;
    }
    const double dn = in.dGetNorth() - out.dGetNorth();
    const double de = in.dGetEast() - out.dGetEast();
    const double dv = in.dGetTVD() - out.dGetTVD();
    // Three-dimensional distance between the two deepest stations as a percentage of the in-run
    // depth: offsets 3, 4 and 0 at depth 1000 give 100 × 5 / 1000 = 0.5.
    result = 100.0 * std::sqrt(dn * dn + de * de + dv * dv) / inDepth;
}

double TWellPath::dGetRunComparison() const {
    return locked(*m_mutex, [&] { return m_runComparison; });
}

// Only the log's own mutex is taken; the rebuilt stations follow at the next bRecalculate.
void TWellPath::vSelectNSStation(int32_t timestamp, bool inRun) {
    (inRun ? ActiveInLog : ActiveOutLog).vSelectNS(static_cast<uint32_t>(timestamp));
}

void TWellPath::vSelectContinuousSection(uint16_t index, bool inRun) {
    (inRun ? ActiveInLog : ActiveOutLog).vSelectSection(index);
}

bool TWellPath::bIsStationSelected(int32_t timestamp) const {
    // The conversion keeps the bit pattern, matching the key that vSelectNSStation stores.
    const auto key = static_cast<uint32_t>(timestamp);
    return ActiveInLog.bIsNSSelected(key) || ActiveOutLog.bIsNSSelected(key);
}

void TWellPath::vSetStationEdit(int32_t timestamp, double azimuth, double inclination) {
    TMXLock lock(*m_mutex);
    // operator[] creates the edit when it is absent and otherwise overwrites both angles;
    // NOT_EDITED leaves that angle out of the build.
    TSurveyLogStationEdit& edit = m_edits[timestamp];
    edit.Idx = timestamp;
    edit.Az = azimuth;
    edit.Inc = inclination;
}

bool TWellPath::bHasStationEdit(int32_t timestamp) const {
    return locked(*m_mutex, [&] { return m_edits.count(timestamp) != 0; });
}

TSurveyLogStationEdit TWellPath::GetStationEdit(int32_t timestamp) const {
    TMXLock lock(*m_mutex);
    const auto it = m_edits.find(timestamp);
    if (it == m_edits.end())
        throw plat::EResNotFound("Station Edit Not Found: " + plat::intToStr(timestamp));
    return it->second;
}

TStationEditMap TWellPath::GetStationEdits() const {
    return locked(*m_mutex, [&] { return m_edits; });
}

// Settings and colours stay, and the run comparison keeps its value until the next bRecalculate.
void TWellPath::vClearLogs() {
    TMXLock lock(*m_mutex);
    ActiveInLog.vClear();
    ActiveOutLog.vClear();
    PlannedLog.vClear();
    m_edits.clear();
}

TWellPathSettings TWellPath::GetSettings() const {
    return locked(*m_mutex, [&] { return m_settings; });
}

void TWellPath::vSetSettings(const TWellPathSettings& settings) {
    locked(*m_mutex, [&] { m_settings = settings; });
}

void TWellPath::vWriteJSON(plat::JsonObject& obj) const {
    TMXLock lock(*m_mutex);
    auto block = std::make_unique<plat::JsonObject>();
    block->addPair("ActiveInLog", logObject(ActiveInLog));
    block->addPair("ActiveOutLog", logObject(ActiveOutLog));
    block->addPair("PlannedLog", logObject(PlannedLog));
    auto settings = std::make_unique<plat::JsonObject>();
    m_settings.vWriteJSON(*settings);
    block->addPair("Settings", std::move(settings));
    // Edits are written in timestamp order, since the map iterates by key.
    auto edits = std::make_unique<plat::JsonArray>();
    for (const auto& [idx, edit] : m_edits) {
        auto item = std::make_unique<plat::JsonObject>();
        vAddJSONInt(*item, "Idx", edit.Idx);
        vAddJSONReal(*item, "Az", edit.Az);
        vAddJSONReal(*item, "Inc", edit.Inc);
        edits->add(std::move(item));
    }
    block->addPair("Edits", std::move(edits));
    obj.addPair("WellPath", std::move(block));
}

void TWellPath::vCheckFileStyle(const plat::JsonObject& obj) {
    const plat::JsonObject* block = wellPathBlock(obj);
    // A WellPath block without PlannedLog is old-style; the throw comes before any lock is taken
    // or anything changes.
    if (block != nullptr && block->get("PlannedLog") == nullptr)
        throw EOldStyleDataFile();
}

// Runs with the data mutex held, so the keys checked are the ones the following rebuild asks for;
// a key left in would make GetSurveyLogStations raise EResNotFound.
void TWellPath::vDropUnknownKeys(TSurveyLog& log, const char* name) {
    const TSelectedStations selection = log.GetSelection();
    TStationKeySet ns, sections, manual;
    for (uint32_t key : selection.GetSelectedNS()) {
        if (!m_data.bHasNSStation(static_cast<int32_t>(key)))
            ns.insert(key);
    }
    for (uint32_t key : selection.GetSelectedCont()) {
        // A key above 16 bits can name no section and is dropped without a lookup.
        if (key > 0xFFFF || !m_data.bHasContinuousSection(static_cast<uint16_t>(key)))
            sections.insert(key);
    }
    for (uint32_t key : selection.GetSelectedManual()) {
        if (!m_data.bHasManualStation(static_cast<int32_t>(key)))
            manual.insert(key);
    }
    if (ns.empty() && sections.empty() && manual.empty())
        return;
    log.vDeselect(ns, sections, manual);
    // One unknown north-seeking key and two unknown manual keys give "(1 north-seeking, 0 section,
    // 2 manual)".
    settings_notice::vLogWarning(std::string("Well path ") + name +
                                     ": selection keys that name no station dropped (" +
                                     plat::intToStr(static_cast<int64_t>(ns.size())) + " north-seeking, " +
                                     plat::intToStr(static_cast<int64_t>(sections.size())) + " section, " +
                                     plat::intToStr(static_cast<int64_t>(manual.size())) + " manual)",
                                 __FILE__, __LINE__);
}

bool TWellPath::bReadJSON(const plat::JsonObject& obj) {
    const plat::JsonObject* block = wellPathBlock(obj);
    // No WellPath block: false, and nothing changes.
    if (block == nullptr)
        return false;
    vCheckFileStyle(obj);

    TMXLock dataLock(m_data.GetDataMutex());
    TMXLock lock(*m_mutex);
    if (const plat::JsonValue* in = block->get("ActiveInLog"))
        ActiveInLog.vReadJSON(in);
    if (const plat::JsonValue* out = block->get("ActiveOutLog"))
        ActiveOutLog.vReadJSON(out);
    // No null check is needed: vCheckFileStyle has already thrown when PlannedLog is absent.
    PlannedLog.vReadJSON(block->get("PlannedLog"));
    if (const plat::JsonValue* settings = block->get("Settings"))
        m_settings.vReadJSON(settings);
    if (const plat::JsonArray* edits = block->getArray("Edits")) {
        // Edits from the file are added to those already held, overwriting any with the same Idx.
        for (const auto& item : edits->items())
            vSetStationEdit(iReadJSONInt("Idx", item.get()), dReadJSONDouble("Az", item.get()),
                            dReadJSONDouble("Inc", item.get()));
    }
    // Must come before bRecalculate, which would otherwise throw on a stale key.
    vDropUnknownKeys(ActiveInLog, "in-run log");
    vDropUnknownKeys(ActiveOutLog, "out-run log");
    vDropUnknownKeys(PlannedLog, "planned log");

    bRecalculate();
    vSetChanged();
    return true;
}
