/*
 * Holds one survey's data: the raw stations inherited from TRawSurveyData, the well path built
 * from them, continuous sections grouped into paths, and the survey settings. The settings are
 * toolface and inclination offsets over time, an azimuth offset text and received settings
 * packets. Public methods take m_dataMutex. Nested calls such as vClear into vClearSurveySettings
 * take it again while it is already held, so the code relies on it being re-entrant. Methods
 * ending in Locked expect the caller to hold it. Methods that recalculate create TBusyCursor
 * before taking the mutex. After stations or offsets change, offsets are reapplied to every
 * station before WellPath.bRecalculate.
 */
#include "DeviceLibrary/SurveyData/CollectedData.h"

#include <cmath>
#include <optional>

#include "DeviceLibrary/Logging/SettingsNotice.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "DeviceLibrary/SurveyData/ContinuousSectionCalculator.h"
#include "DeviceLibrary/SurveyData/JsonBlockSink.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Json.h"
#include "Platform/Mutex.h"
#include "Platform/Text.h"

namespace {

constexpr double RADIANS_PER_DEGREE = 3.141592653589793 / 180.0;

/// The hourglass while the GUI thread itself waits for a recalculation; the
/// tool thread's recalculations show nothing. Made before the data mutex is
/// taken, so the cursor change never runs under it.
class TBusyCursor {
public:
    // Only a call on the GUI thread changes the cursor, and the cursor is restored when this
    // object goes out of scope.
    TBusyCursor() {
        if (plat::GuiDispatcher::instance().isGuiThread())
            m_cursor.emplace(plat::crHourGlass);
    }

private:
    std::optional<TSaveCursor> m_cursor;
};

// Returns the value of the last entry whose time is at or before the given time, or 0 before the
// first entry. With {100: 1.5, 200: 2.0}, time 150 gives 1.5, time 200 gives 2.0 and time 50 gives
// 0.
double dOffsetAt(const std::map<int32_t, double>& offsets, int32_t time) {
    const auto it = offsets.upper_bound(time);
    return it == offsets.begin() ? 0.0 : std::prev(it)->second;
}

/// A station key of a candidate map nearest to the depth, with its distance;
/// the shallower candidate wins a tie.
std::pair<int32_t, double> nearestCandidate(const std::map<double, int32_t>& candidates, double depth) {
    // The map must not be empty, and both callers check this. With depths {10, 20} and depth 15,
    // both are 5 away and 10 wins. Depth 25 steps back from the end to 20. Depth 5 finds 10 with
    // nothing before it.
    auto it = candidates.lower_bound(depth);
    if (it == candidates.end())
        --it;
    std::pair<int32_t, double> best{it->second, std::fabs(it->first - depth)};
    if (it != candidates.begin()) {
        const auto before = std::prev(it);
        const double distance = std::fabs(before->first - depth);
        if (distance <= best.second)
            best = {before->second, distance};
    }
    return best;
}

void vWriteOffsets(plat::JsonObject& obj, const char* key, const std::map<int32_t, double>& offsets) {
    // Writes an array of {time, value} objects in ascending time order.
    auto array = std::make_unique<plat::JsonArray>();
    for (const auto& [time, value] : offsets) {
        auto item = std::make_unique<plat::JsonObject>();
        vAddJSONInt(*item, "time", time);
        vAddJSONReal(*item, "value", value);
        array->add(std::move(item));
    }
    obj.addPair(key, std::move(array));
}

// A missing array leaves the map untouched. Entries are merged into what is already held: time 0
// is skipped, and a repeated time keeps its last value.
void vReadOffsets(const plat::JsonObject& obj, const char* key, std::map<int32_t, double>& offsets) {
    const plat::JsonArray* array = obj.getArray(key);
    if (array == nullptr)
        return;
    for (const auto& item : array->items()) {
        const int32_t time = iReadJSONInt("time", item.get());
        if (time != 0)
            offsets.insert_or_assign(time, dReadJSONDouble("value", item.get()));
    }
}

} // namespace

TCollectedData::TCollectedData() : WellPath(*this) {}

TCollectedData::~TCollectedData() = default;

// The survey settings are cleared before the well path is reset, so the full recalculation runs
// with zero offsets.
void TCollectedData::vClear() {
    TBusyCursor cursor;
    TMXLock lock(*m_dataMutex);
    TRawSurveyData::vClear();
    ContinuousPaths.clear();
    vClearSurveySettings();
    vResetWellPathLocked();
}

void TCollectedData::vClearSurveySettings() {
    TMXLock lock(*m_dataMutex);
    TFOffsets.clear();
    IncOffsets.clear();
    SettingsUpdates.clear();
    AzOffset.clear();
    // With all offsets cleared, every station is reset to zero offsets.
    vApplyOffsets();
}

void TCollectedData::vResetWellPath() {
    TBusyCursor cursor;
    TMXLock lock(*m_dataMutex);
    vResetWellPathLocked();
}

void TCollectedData::vResetWellPathLocked() {
    WellPath.vClearLogs();
    vRecalculateLocked(true);
}

void TCollectedData::vRecalculate(bool full) {
    TBusyCursor cursor;
    TMXLock lock(*m_dataMutex);
    vRecalculateLocked(full);
}

void TCollectedData::vRecalculateLocked(bool full) {
    // A full recalculation redoes the depths with vRecalculateDepths, a partial one only the
    // station depths. Offsets are reapplied after either, so the well path always sees current
    // values.
    if (full)
        vRecalculateDepths();
    else
        vRecalculateStationDepths();
    vApplyOffsets();
    WellPath.bRecalculate();
}

// The azimuth offset is the same for every station. Inclination and toolface offsets are looked up
// at each station's time: the map key for NS and reference stations, the station's own timestamp
// inside sections.
void TCollectedData::vApplyOffsets() {
    TMXLock lock(*m_dataMutex);
    const double azimuthOffset = dGetAzOffset();
    for (auto& [time, station] : NSStations)
        station.vSetOffsets(azimuthOffset, dGetIncOffset(time), dGetTFOffset(time));
    for (auto& [time, station] : ContReferences)
        station.vSetOffsets(azimuthOffset, dGetIncOffset(time), dGetTFOffset(time));
    for (auto& [index, section] : ContinuousSections) {
        for (auto& [key, station] : section.GetStations()) {
            const int32_t time = station.iGetTimestamp();
            station.vSetOffsets(azimuthOffset, dGetIncOffset(time), dGetTFOffset(time));
        }
    }
}

double TCollectedData::dGetTFOffset(int32_t time) const {
    return locked(*m_dataMutex, [&] { return dOffsetAt(TFOffsets, time); });
}

double TCollectedData::dGetIncOffset(int32_t time) const {
    return locked(*m_dataMutex, [&] { return dOffsetAt(IncOffsets, time); });
}

double TCollectedData::dGetAzOffset() const {
    TMXLock lock(*m_dataMutex);
    double degrees = 0.0;
    // The text is checked when it is read, so it always converts here.
    if (AzOffset.empty() || !plat::tryStrToFloatPointOrComma(AzOffset, degrees))
        return 0.0;
    // The text holds degrees, so "90" becomes about 1.5708 radians.
    return degrees * RADIANS_PER_DEGREE;
}

std::string TCollectedData::sGetAzOffset() const {
    return locked(*m_dataMutex, [&] { return AzOffset; });
}

void TCollectedData::vUpdateContinuousStation(uint16_t sectionIndex, int32_t time, bool calculate) {
    TBusyCursor cursor;
    TMXLock lock(*m_dataMutex);
    const auto it = ContinuousSections.find(sectionIndex);
    // An unknown section or timestamp does nothing.
    if (it == ContinuousSections.end())
        return;
    TContinuousSection& section = it->second;
    TContinuousStation* station = section.pFindStation(time);
    if (station == nullptr)
        return;

    // The reference points are found first, because the station's depth is derived from them and
    // from the section's length.
    vFindReferencePoints();
    vSetStationDepth(*station, section.dGetLength());
    station->vSetOffsets(dGetAzOffset(), dGetIncOffset(time), dGetTFOffset(time));
    if (calculate) {
        TContinuousSectionCalculator calculator(*this);
        calculator.vApplyStartAzimuth(section, *station);
    }
    WellPath.bRecalculate();
}

void TCollectedData::vSelectNSStation(int32_t time) {
    TMXLock lock(*m_dataMutex);
    const auto it = NSStations.find(time);
    // An unknown time, or a station whose depth is not set yet, changes no selection.
    if (it == NSStations.end() || !it->second.bIsDepthSet())
        return;
    switch (it->second.GetRunType()) {
    case rtInRun:
    case rtInRunStar:
        WellPath.vSelectNSStation(time, true);
        break;
    case rtOutRun:
    case rtOutRunStar:
        WellPath.vSelectNSStation(time, false);
        break;
    default: // Bottom: the deepest point belongs to both runs
        WellPath.vSelectNSStation(time, true);
        WellPath.vSelectNSStation(time, false);
        break;
    }
    WellPath.bRecalculate();
}

void TCollectedData::vSelectContinuousPaths() {
    TMXLock lock(*m_dataMutex);
    for (const auto& [key, path] : ContinuousPaths) {
        // Paths that are not yet calculated are left out of the selection.
        if (!path.bCalculated)
            continue;
        for (uint16_t index : path.GetSections()) {
            const auto it = ContinuousSections.find(index);
            // A section missing from ContinuousSections is selected as out run.
            const bool inRun = it != ContinuousSections.end() && it->second.bIsInRun();
            WellPath.vSelectContinuousSection(index, inRun);
        }
    }
    WellPath.bRecalculate();
}

void TCollectedData::vAssignSectionReferences(bool applyReferences, bool backCorrection, double threshold) {
    TBusyCursor cursor;
    TMXLock lock(*m_dataMutex);

    // Candidates are keyed by depth, with unset depths counting as 0. Of two stations at the same
    // depth, the later one iterated is kept. Only NS stations selected in the well path qualify,
    // while every manual station does.
    std::map<double, int32_t> nsCandidates;
    for (const auto& [time, station] : NSStations) {
        if (WellPath.bIsStationSelected(time))
            nsCandidates.insert_or_assign(station.dGetDepthValue(), time);
    }
    std::map<double, int32_t> manualCandidates;
    for (const auto& [number, station] : ManualStations)
        manualCandidates.insert_or_assign(station.dGetDepthValue(), number);

    // Only a section that is being recorded can be the current one; with
    // nothing recorded no section is spared its references.
    const bool recording = !CurrentPath.bIsEmpty();
    const uint16_t currentIndex = CurrentPath.iGetFirstSection();

    for (auto& [index, section] : ContinuousSections) {
        section.vClearReferences();
        for (const auto& [candidates, kind] :
             {std::pair{&manualCandidates, crtManual}, std::pair{&nsCandidates, crtNorthSeeking}}) {
            if (candidates->empty())
                continue;
            const auto [first, last] = section.GetDepthRange();
            const auto [startKey, startDistance] = nearestCandidate(*candidates, first);
            const auto [endKey, endDistance] = nearestCandidate(*candidates, last);
            // The comparison is strict: with a threshold of 2, a candidate 1.5 m from the
            // section's first depth becomes its start reference, but one exactly 2 m away does
            // not.
            if (startDistance < threshold)
                section.vSetStartReference(startKey, kind);
            if (endDistance < threshold)
                section.vSetEndReference(endKey, kind);
            // The section being recorded never keeps half a reference.
            if (recording && section.iGetSectionIndex() == currentIndex &&
                !(section.bHasStartReference() && section.bHasEndReference()))
                section.vClearReferences();
        }
    }

    vBuildContinuousPaths();
    vCalculateContinuousPaths(applyReferences, backCorrection);
}

// Sections are taken in order of their first timestamp, and empty ones are skipped. A path starts
// at a section with a start reference and runs up to and including the next section with an end
// reference, or to the last section if none has one. Sections before a start reference belong to
// no path. For A(start), B, C(end), D, E(start, end) the paths are [A, B, C] and [E], and D is
// left out.
void TCollectedData::vBuildContinuousPaths() {
    // Paths are rebuilt from scratch: a path left over from an earlier
    // assignment would still be corrected and would reset its sections.
    ContinuousPaths.clear();

    std::map<int32_t, const TContinuousSection*> byFirstTime;
    for (const auto& [index, section] : ContinuousSections) {
        if (!section.bIsEmpty())
            byFirstTime.emplace(section.iGetFirstTimestamp(), &section);
    }
    for (auto it = byFirstTime.begin(); it != byFirstTime.end();) {
        if (!it->second->bHasStartReference()) {
            ++it;
            continue;
        }
        TContinuousPath path;
        for (; it != byFirstTime.end(); ++it) {
            path.vAddSection(it->second->iGetSectionIndex());
            if (it->second->bHasEndReference()) {
                ++it;
                break;
            }
        }
        // Each path is keyed by its first section index.
        ContinuousPaths.insert_or_assign(path.iGetFirstSection(), path);
    }
}

void TCollectedData::vCalculateContinuousPaths(bool applyReferences, bool backCorrection) {
    TContinuousSectionCalculator calculator(*this);
    calculator.vSetOptions(applyReferences, backCorrection, false);
    for (auto& [key, path] : ContinuousPaths) {
        // Each path is linked to the sections it names before it is calculated.
        path.vLinkSections(ContinuousSections);
        calculator.vCalculatePath(path);
    }
}

void TCollectedData::vSetCurrentSection(uint16_t index) {
    TMXLock lock(*m_dataMutex);
    CurrentPath.vClear();
    // The current path always holds just the one section being recorded.
    CurrentPath.vAddSection(index);
}

void TCollectedData::vClearCurrentSection() {
    locked(*m_dataMutex, [&] { CurrentPath.vClear(); });
}

TNSStation TCollectedData::GetEditedNSStation(int32_t time) const {
    TMXLock lock(*m_dataMutex);
    // Returns a copy with any azimuth or inclination edit from the well path applied. Edit fields
    // equal to NOT_EDITED leave the measured angle.
    TNSStation station = GetNSStation(time);
    if (!WellPath.bHasStationEdit(time))
        return station;
    const TSurveyLogStationEdit edit = WellPath.GetStationEdit(time);
    if (edit.Az != TSurveyLogStationEdit::NOT_EDITED)
        station.vSetGyroAngles(edit.Az, 0.0);
    if (edit.Inc != TSurveyLogStationEdit::NOT_EDITED)
        station.vSetAccelAngles(edit.Inc, 0.0);
    return station;
}

void TCollectedData::vAddSettingsUpdate(const std::string& packetText) {
    locked(*m_dataMutex, [&] { SettingsUpdates.push_back(packetText); });
}

std::deque<std::string> TCollectedData::GetSettingsUpdates() const {
    // The getters return copies made under the mutex, so callers can use them after it is
    // released.
    return locked(*m_dataMutex, [&] { return SettingsUpdates; });
}

TCollectedData::TOffsetMap TCollectedData::GetTFOffsets() const {
    return locked(*m_dataMutex, [&] { return TFOffsets; });
}

TCollectedData::TOffsetMap TCollectedData::GetIncOffsets() const {
    return locked(*m_dataMutex, [&] { return IncOffsets; });
}

TCollectedData::TPathMap TCollectedData::GetContinuousPaths() const {
    return locked(*m_dataMutex, [&] { return ContinuousPaths; });
}

TContinuousPath TCollectedData::GetCurrentPath() const {
    return locked(*m_dataMutex, [&] { return CurrentPath; });
}

void TCollectedData::vWriteJSON(plat::JsonObject& obj) const {
    TJsonBlockSink sink(obj);
    vWriteMembers(sink);
}

void TCollectedData::vWriteJSON(plat::JsonWriter& writer) const {
    TJsonBlockSink sink(writer);
    vWriteMembers(sink);
}

void TCollectedData::vWriteMembers(TJsonBlockSink& sink) const {
    TMXLock lock(*m_dataMutex);
    // The blocks are written in a fixed order: the raw survey data, the well path, then a
    // "SurveySettings" object holding the packets, both offset arrays and the azimuth offset text.
    TRawSurveyData::vWriteMembers(sink);
    sink.vMembers([&](plat::JsonObject& obj) { WellPath.vWriteJSON(obj); });
    sink.vMembers([&](plat::JsonObject& obj) {
        auto settings = std::make_unique<plat::JsonObject>();
        auto updates = std::make_unique<plat::JsonArray>();
        for (const std::string& text : SettingsUpdates)
            updates->add(text);
        settings->addPair("SettingsUpdates", std::move(updates));
        vWriteOffsets(*settings, "TFOffsets", TFOffsets);
        vWriteOffsets(*settings, "IncOffsets", IncOffsets);
        settings->addPair("AzOffset", AzOffset);
        obj.addPair("SurveySettings", std::move(settings));
    });
}

// A missing "SurveySettings" block leaves the settings untouched, and the offsets merge into those
// already held. An empty azimuth text is kept and means no offset. Text that is not a number is
// logged and cleared, so dGetAzOffset can rely on the text converting.
void TCollectedData::vReadSurveySettingsJSON(const plat::JsonObject& obj) {
    const plat::JsonObject* settings = obj.getObject("SurveySettings");
    if (settings == nullptr)
        return;
    vReadOffsets(*settings, "TFOffsets", TFOffsets);
    vReadOffsets(*settings, "IncOffsets", IncOffsets);
    const std::string text = sReadJSONString("AzOffset", settings);
    double degrees = 0.0;
    if (text.empty() || plat::tryStrToFloatPointOrComma(text, degrees)) {
        AzOffset = text;
    } else {
        settings_notice::vLogWarning("Azimuth offset \"" + text +
                                         "\" of the survey data is no number: no offset used",
                                     __FILE__, __LINE__);
        AzOffset.clear();
    }
}

void TCollectedData::vCheckJSON(const plat::JsonObject& obj) {
    using K = plat::JsonValue::Kind;
    // Checks the kinds of the top-level blocks, of the two offset arrays inside "SurveySettings",
    // and the well path's file style, all before anything is read.
    vCheckJSONBlockKinds(obj, {{"NS Stations", K::Array},
                               {"Raw Stations", K::Array},
                               {"ContinuousStations", K::Array},
                               {"ContinuousReferences", K::Array},
                               {"Memory Stations", K::Array},
                               {"TimeDepth", K::Array},
                               {"ManualStations", K::Array},
                               {"WellPath", K::Object},
                               {"SurveySettings", K::Object}});
    if (const plat::JsonObject* settings = obj.getObject("SurveySettings"))
        vCheckJSONBlockKinds(*settings, {{"TFOffsets", K::Array}, {"IncOffsets", K::Array}});
    TWellPath::vCheckFileStyle(obj);
}

void TCollectedData::vReadMembersJSON(const plat::JsonObject& obj) {
    TMXLock lock(*m_dataMutex);
    // The raw stations are read before the well path, then the survey settings. The well path's
    // result is not used.
    TRawSurveyData::vReadJSON(obj);
    WellPath.bReadJSON(obj);
    vReadSurveySettingsJSON(obj);
}

void TCollectedData::vReadJSON(const plat::JsonObject& obj) {
    vCheckJSON(obj);
    {
        // The block is read aside first: an element that does not read (a
        // damaged station after good ones) raises there, before anything is
        // added to this data. Reading adds to what is held (stations are
        // numbered on, selections merge), so the block is then read again
        // into this data rather than the aside copy swapped in.
        TCollectedData aside;
        aside.vReadMembersJSON(obj);
    }
    // The aside copy has already been destroyed at this point; this read adds to the data held
    // here.
    vReadMembersJSON(obj);
}
