/*
 * Keeps a time-to-depth log, memory stations keyed by timestamp and manual stations keyed by
 * number, alongside the NS stations and continuous sections of TGyroToolData. Every member is
 * guarded by the shared data mutex, which public methods retake from inside one another. Depths
 * are never measured on the stations themselves. Each station takes the depth logged at its exact
 * timestamp, and its run type comes from the first, bottom and last reference points. Those points
 * must therefore be found before station depths are set, and station depths before continuous
 * sections are merged. JSON is written through a block sink and read back in an order that decides
 * which depth wins for a shared time.
 */
#include "DeviceLibrary/SurveyData/RawSurveyData.h"

#include <cmath>
#include <limits>

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/ContDepthMerger.h"
#include "DeviceLibrary/SurveyData/JsonBlockSink.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Mutex.h"
#include "Platform/Text.h"

namespace {

/// A time read as a number, truncated toward zero; 0 when it is no time of
/// 32 bits (as an unreadable value reads).
int32_t iTimeOf(double value) {
    // Both bounds are exclusive one past the int32 range, so every value that truncates into range
    // is kept. Examples: 12.9 gives 12, -3.7 gives -3, NaN gives 0.
    if (!std::isfinite(value) || value <= std::numeric_limits<int32_t>::min() - 1.0 ||
        value >= std::numeric_limits<int32_t>::max() + 1.0)
        return 0;
    return static_cast<int32_t>(value);
}

template <class Station> TReferencePoint pointOf(const Station& station) {
    return {station.iGetTimestamp(), station.dGetDepthValue()};
}

} // namespace

TRawSurveyData::TRawSurveyData() = default;

TRawSurveyData::~TRawSurveyData() = default;

void TRawSurveyData::vAddDepthPoint(const TDepthPoint& point) {
    TMXLock lock(*m_dataMutex);
    // Points arriving while recording is off are dropped rather than queued.
    if (!Recording)
        return;
    vAddTimeDepth(point.time, point.depth);
}

TDepthPoint TRawSurveyData::GetDepthPoint(int32_t timeStamp) {
    const double depth = dGetDepthAtTime(timeStamp);
    return TDepthPoint(timeStamp, 0, depth, -1.0);
}

void TRawSurveyData::vSetRecording(bool recording) {
    locked(*m_dataMutex, [&] { Recording = recording; });
}

bool TRawSurveyData::bIsRecording() const {
    return locked(*m_dataMutex, [&] { return Recording; });
}

void TRawSurveyData::vAddTimeDepth(int32_t time, double depth) {
    // A repeated time replaces the earlier depth.
    locked(*m_dataMutex, [&] { TimeDepthLog.insert_or_assign(time, depth); });
}

double TRawSurveyData::dGetDepthAtTime(int32_t time) const {
    TMXLock lock(*m_dataMutex);
    if (TimeDepthLog.empty())
        throw plat::ERangeError("No Data In Time/Depth Log");
    // Only an exact timestamp match counts; no depth is interpolated between entries.
    const auto it = TimeDepthLog.find(time);
    if (it == TimeDepthLog.end())
        throw plat::EResNotFound("No Depth Found For Timestamp");
    return it->second;
}

double TRawSurveyData::dGetDepthAtTimeOrZero(int32_t time) const {
    TMXLock lock(*m_dataMutex);
    const auto it = TimeDepthLog.find(time);
    return it == TimeDepthLog.end() ? 0.0 : it->second;
}

void TRawSurveyData::vAddMemoryStation(int32_t time, double /*depth*/, int32_t duration) {
    TMXLock lock(*m_dataMutex);
    TMemoryStation station(time, duration);
    // The depth argument is ignored, and the station takes the logged depth instead. If the time
    // is not logged, this throws before anything is inserted.
    station.vSetDepth(dGetDepthAtTime(time));
    vInsertMemoryStation(station);
}

void TRawSurveyData::vAddTimeDepthAndMemoryStation(int32_t time, double depth, double /*unusedDepth*/,
                                                   int32_t duration) {
    TMXLock lock(*m_dataMutex);
    // Logging first guarantees the lookup in vAddMemoryStation finds this time.
    vAddTimeDepth(time, depth);
    vAddMemoryStation(time, depth, duration);
}

void TRawSurveyData::vInsertMemoryStation(const TMemoryStation& station) {
    // emplace keeps an existing station, so a second station at the same timestamp is dropped.
    locked(*m_dataMutex, [&] { MemoryStations.emplace(station.iGetTimestamp(), station); });
}

void TRawSurveyData::vClear() {
    TMXLock lock(*m_dataMutex);
    TGyroToolData::vClear();
    TimeDepthLog.clear();
    MemoryStations.clear();
}

void TRawSurveyData::vClearMemoryStations() {
    locked(*m_dataMutex, [&] { MemoryStations.clear(); });
}

void TRawSurveyData::vFindReferencePoints() {
    TMXLock lock(*m_dataMutex);
    // Memory stations, when present, take precedence over NS stations for the first and last
    // points.
    if (!MemoryStations.empty()) {
        FirstPoint = pointOf(MemoryStations.begin()->second);
        LastPoint = pointOf(MemoryStations.rbegin()->second);
    } else if (!NSStations.empty()) {
        FirstPoint = pointOf(NSStations.begin()->second);
        LastPoint = pointOf(NSStations.rbegin()->second);
    } else {
        FirstPoint = {0, 0.0};
        LastPoint = {0, 0.0};
    }

    BottomPoint = {0, 0.0};
    for (const auto& [time, depth] : TimeDepthLog) {
        // The depth must strictly exceed the current bottom, so among equal depths the earliest
        // time wins. If no qualifying depth is above 0, the bottom stays {0, 0}.
        if (depth > BottomPoint.second && (bIsNSStationValid(time) || MemoryStations.count(time) != 0))
            BottomPoint = {time, depth};
    }
}

void TRawSurveyData::vSetStationDepth(TBaseStation& station, double previousDepth) {
    TMXLock lock(*m_dataMutex);
    try {
        const double depth = dGetDepthAtTime(station.iGetTimestamp());
        // Course length is the drop from the previous station. Example: 1200 after 1150 gives 50.
        station.vSetDepthAndCourseLength(depth, depth - previousDepth);
        station.vSetRunType(FirstPoint, BottomPoint, LastPoint);
    } catch (const std::exception&) {
        // The run type is left unchanged here. The next station's course length is measured from
        // whatever depth this one now holds.
        station.vSetDepth(TBaseStation::UNSET_DEPTH);
    }
}

void TRawSurveyData::vRecalculateDepths() {
    TMXLock lock(*m_dataMutex);
    // This must run first: it refreshes the reference points that the loop and the merger below
    // rely on.
    vRecalculateStationDepths();

    double previous = 0.0;
    for (auto& [time, station] : ContReferences) {
        vSetStationDepth(station, previous);
        previous = station.dGetDepthValue();
    }

    TContDepthMerger merger(TimeDepthLog);
    merger.vSetReferencePoints(FirstPoint, BottomPoint, LastPoint);
    for (auto& [index, section] : ContinuousSections) {
        // Sections of two stations or fewer are left unmerged.
        if (section.iGetCount() > 2)
            merger.vMergeSection(section);
    }
}

void TRawSurveyData::vRecalculateStationDepths() {
    TMXLock lock(*m_dataMutex);
    vFindReferencePoints();

    double previous = 0.0;
    for (auto& [time, station] : NSStations) {
        vSetStationDepth(station, previous);
        previous = station.dGetDepthValue();
    }

    // Each list measures course length from 0 at its own start, not from the previous list's last
    // depth.
    previous = 0.0;
    for (auto& [time, station] : MemoryStations) {
        vSetStationDepth(station, previous);
        previous = station.dGetDepthValue();
    }
}

TManualStation TRawSurveyData::GetManualStation(int32_t number) const {
    TMXLock lock(*m_dataMutex);
    const auto it = ManualStations.find(number);
    if (it == ManualStations.end())
        throw plat::EResNotFound(plat::intToStr(number) + " Manual Station Not Found.");
    return it->second;
}

TSurveyLogStation TRawSurveyData::GetManualSurveyLogStation(int32_t number) const {
    TMXLock lock(*m_dataMutex);
    const auto it = ManualStations.find(number);
    if (it == ManualStations.end())
        throw plat::EResNotFound("");
    TSurveyLogStation station(it->second, it->second);
    station.vSetSourceManual(number);
    return station;
}

TDepthStationMap TRawSurveyData::GetSurveyLogStations(TStationKeySet nsTimes, TStationKeySet sections,
                                                      TStationKeySet manualNumbers) const {
    TMXLock lock(*m_dataMutex);
    TDepthStationMap result = TGyroToolData::GetSurveyLogStations(nsTimes, sections);
    // A missing manual number throws out of the whole call, so nothing is returned.
    for (uint32_t number : manualNumbers) {
        TSurveyLogStation station = GetManualSurveyLogStation(static_cast<int32_t>(number));
        result.emplace(station.dGetDepthValue(), std::move(station));
    }
    return result;
}

bool TRawSurveyData::bHasNSStation(int32_t timestamp) const {
    return TGyroToolData::bHasNSStation(timestamp);
}

bool TRawSurveyData::bHasContinuousSection(uint16_t index) const {
    return TGyroToolData::bHasContinuousSection(index);
}

bool TRawSurveyData::bHasManualStation(int32_t number) const {
    return locked(*m_dataMutex, [&] { return ManualStations.count(number) != 0; });
}

TMutex& TRawSurveyData::GetDataMutex() const {
    return TGyroToolData::GetDataMutex();
}

TRawSurveyData::TTimeDepthLog TRawSurveyData::GetTimeDepthLog() const {
    return locked(*m_dataMutex, [&] { return TimeDepthLog; });
}

TRawSurveyData::TMemoryStationMap TRawSurveyData::GetMemoryStations() const {
    return locked(*m_dataMutex, [&] { return MemoryStations; });
}

TReferencePoint TRawSurveyData::GetFirstPoint() const {
    return locked(*m_dataMutex, [&] { return FirstPoint; });
}

TReferencePoint TRawSurveyData::GetBottomPoint() const {
    return locked(*m_dataMutex, [&] { return BottomPoint; });
}

TReferencePoint TRawSurveyData::GetLastPoint() const {
    return locked(*m_dataMutex, [&] { return LastPoint; });
}

void TRawSurveyData::vWriteJSON(plat::JsonObject& obj) const {
    TJsonBlockSink sink(obj);
    vWriteMembers(sink);
}

void TRawSurveyData::vWriteJSON(plat::JsonWriter& writer) const {
    TJsonBlockSink sink(writer);
    vWriteMembers(sink);
}

void TRawSurveyData::vWriteMembers(TJsonBlockSink& sink) const {
    TMXLock lock(*m_dataMutex);
    TGyroToolData::vWriteMembers(sink);
    auto writeStation = [](const auto& entry, plat::JsonObject& obj) { entry.second.vWriteJSON(obj); };
    // Memory and manual stations are written highest key first, and the time-depth log lowest time
    // first. vReadManualStationsJSON relies on the manual order.
    sink.vObjectArray("Memory Stations", MemoryStations.rbegin(), MemoryStations.rend(), writeStation);
    sink.vObjectArray("TimeDepth", TimeDepthLog.begin(), TimeDepthLog.end(),
                      [](const auto& entry, plat::JsonObject& obj) {
                          vAddJSONInt(obj, "Time", entry.first);
                          vAddJSONReal(obj, "Depth", entry.second);
                      });
    sink.vObjectArray("ManualStations", ManualStations.rbegin(), ManualStations.rend(), writeStation);
}

void TRawSurveyData::vReadMemoryStationsJSON(const plat::JsonObject& obj) {
    const plat::JsonArray* memory = obj.getArray("Memory Stations");
    if (memory == nullptr)
        return;
    for (const auto& item : memory->items()) {
        const TMemoryStation station(item.get());
        vInsertMemoryStation(station);
        // Each memory station also logs its depth at its timestamp, which lets later depth lookups
        // find it.
        vAddTimeDepth(station.iGetTimestamp(), station.dGetDepthValue());
    }
}

void TRawSurveyData::vReadManualStationsJSON(const plat::JsonObject& obj) {
    // The objects carry no number and are written highest number first:
    // numbering them from the end of the array, after the highest number
    // held, gives a block written from numbers 1..n its numbers back.
    const plat::JsonArray* manual = obj.getArray("ManualStations");
    if (manual == nullptr)
        return;
    // Example: if numbers up to 4 are already held, a block of three gets 5, 6 and 7, so no
    // emplace meets an existing number.
    int32_t number = ManualStations.empty() ? 0 : ManualStations.rbegin()->first;
    const auto& items = manual->items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        ++number;
        ManualStations.emplace(number, TManualStation(number, it->get()));
    }
}

void TRawSurveyData::vRebuildTimeDepthLog() {
    // Sections first, then NS stations, then memory stations; on a shared time the later list's
    // depth wins. It takes no lock itself and is called under vReadJSON's lock.
    for (const auto& [index, section] : ContinuousSections) {
        for (const auto& [time, station] : section.GetStations())
            TimeDepthLog.insert_or_assign(station.iGetTimestamp(), station.dGetDepthValue());
    }
    for (const auto& [time, station] : NSStations)
        TimeDepthLog.insert_or_assign(time, station.dGetDepthValue());
    for (const auto& [time, station] : MemoryStations)
        TimeDepthLog.insert_or_assign(time, station.dGetDepthValue());
}

void TRawSurveyData::vReadJSON(const plat::JsonObject& obj) {
    TMXLock lock(*m_dataMutex);
    TGyroToolData::vReadJSON(obj);
    // Memory stations are read before "TimeDepth", so a logged entry at the same time replaces the
    // station's depth in the log.
    vReadMemoryStationsJSON(obj);
    if (const plat::JsonArray* log = obj.getArray("TimeDepth")) {
        for (const auto& item : log->items()) {
            const int32_t time = iTimeOf(dReadJSONDouble("Time", item.get()));
            vAddTimeDepth(time, dReadJSONDouble("Depth", item.get()));
        }
    }
    // Because memory stations already fill the log, the rebuild runs only when the file holds
    // neither memory stations nor time-depth entries.
    if (TimeDepthLog.empty())
        vRebuildTimeDepthLog();
    vReadManualStationsJSON(obj);
}
