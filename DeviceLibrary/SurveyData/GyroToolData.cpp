/*
 * Keeps the tool's north-seeking stations, continuous reference stations, continuous sections and
 * system-information packets in maps keyed by time or section index, with every operation under
 * the one data mutex. The adding methods store or replace entries, and lookups and the survey-log
 * conversions return copies. vWriteMembers streams the maps through a TJsonBlockSink, and
 * vReadJSON feeds stored JSON back through the same adding methods. The two exports gather texts
 * into one time-ordered list under the lock and append it to the caller's lines after the lock is
 * released. Methods that call each other while holding the lock rely on the mutex being
 * re-entrant.
 */
#include "DeviceLibrary/SurveyData/GyroToolData.h"

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Models/NSProcessedData.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonBlockSink.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Mutex.h"
#include "Platform/Text.h"

namespace {

// Degrees in one radian (180 / pi); the processed export shows its angles in degrees.
constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

/// A number in the export picture, always with a decimal point so that the
/// comma-separated line keeps its columns in every number format.
std::string sExportDegrees(double radians) {
    return plat::formatFloat("000.00", radians * DEGREES_PER_RADIAN, '.');
}

// Shared by the const and non-const section getters: SectionMap keeps the map's constness, so a
// mutable reference comes back only for a mutable map. It throws rather than inserting, unlike
// operator[].
template <class SectionMap> auto& sectionIn(SectionMap& sections, uint16_t index) {
    const auto it = sections.find(index);
    if (it == sections.end())
        throw plat::EResNotFound("Unable to find continuous stations Index " + plat::intToStr(index));
    return it->second;
}

// Copies only the texts, in the list's order; the times serve only to sort them.
void vAppend(const TTimeTextList& list, std::vector<std::string>& lines) {
    lines.reserve(lines.size() + list.size());
    for (const auto& [time, text] : list)
        lines.push_back(text);
}

} // namespace

TGyroToolData::TGyroToolData() : m_dataMutex(std::make_unique<TMutex>()) {}

TGyroToolData::~TGyroToolData() = default;

int32_t TGyroToolData::iAddNSStation(const TNSStation& station) {
    TMXLock lock(*m_dataMutex);
    // The number is taken before the lookup, so it is count + 1 even when the time is already
    // stored: with three stations held, replacing the one at a stored time numbers it 4 while the
    // count stays 3.
    const int32_t number = static_cast<int32_t>(NSStations.size()) + 1;
    const int32_t time = station.iGetTimestamp();
    auto it = NSStations.find(time);
    // Assigning over an existing entry, not emplace alone, makes a later station at the same time
    // replace the earlier one.
    if (it == NSStations.end())
        it = NSStations.emplace(time, station).first;
    else
        it->second = station;
    it->second.vSetStationNumber(number);
    return number;
}

void TGyroToolData::vAddContReferenceStation(const TContReferenceStation& station) {
    // emplace leaves an existing entry at that time untouched, so the first reference station for
    // a time is the one kept.
    locked(*m_dataMutex, [&] { ContReferences.emplace(station.iGetTimestamp(), station); });
}

void TGyroToolData::vAddContinuousStation(const TContinuousStation& station) {
    // operator[] makes an empty section for a new index before the station is added to it.
    locked(*m_dataMutex, [&] { ContinuousSections[station.iGetSectionIndex()].vAddStation(station); });
}

void TGyroToolData::vClear() {
    TMXLock lock(*m_dataMutex);
    NSStations.clear();
    ContReferences.clear();
    ContinuousSections.clear();
    // SystemInfo is emptied here too, though bHasStations does not look at it.
    SystemInfo.clear();
}

TNSStation TGyroToolData::GetNSStation(int32_t timestamp) const {
    TMXLock lock(*m_dataMutex);
    const auto it = NSStations.find(timestamp);
    if (it == NSStations.end())
        throw plat::EResNotFound("Unable to find NS station at " + plat::intToStr(timestamp));
    return it->second;
}

TNSStation TGyroToolData::GetLastNSStation() const {
    TMXLock lock(*m_dataMutex);
    // An empty map gives a default-constructed station instead of throwing; the map is ordered by
    // time, so rbegin is the latest.
    if (NSStations.empty())
        return TNSStation();
    return NSStations.rbegin()->second;
}

TContinuousStation TGyroToolData::GetContinuousStation(int32_t timestamp) const {
    TMXLock lock(*m_dataMutex);
    // Stations are kept under their own time: looking the time up in each
    // section keeps this quick in a long survey; only a time that no section
    // holds under its key costs a walk through the stations.
    for (const auto& [index, section] : ContinuousSections) {
        const auto it = section.GetStations().find(timestamp);
        if (it != section.GetStations().end() && it->second.iGetTimestamp() == timestamp)
            return it->second;
    }
    // Sections are still tried in index order, so the first one that has the time wins.
    for (const auto& [index, section] : ContinuousSections) {
        if (section.bHasStation(timestamp))
            return section.GetStation(timestamp);
    }
    throw plat::EResNotFound(plat::intToStr(timestamp) + " not found in any continuous section.");
}

bool TGyroToolData::bIsNSStationValid(int32_t timestamp) const {
    TMXLock lock(*m_dataMutex);
    const auto it = NSStations.find(timestamp);
    return it != NSStations.end() && it->second.bIsDataValid();
}

bool TGyroToolData::bHasNSStation(int32_t timestamp) const {
    return locked(*m_dataMutex, [&] { return NSStations.count(timestamp) != 0; });
}

bool TGyroToolData::bHasContinuousSection(uint16_t index) const {
    return locked(*m_dataMutex, [&] { return ContinuousSections.count(index) != 0; });
}

TContinuousSection& TGyroToolData::pGetContinuousSection(uint16_t index) {
    TMXLock lock(*m_dataMutex);
    return sectionIn(ContinuousSections, index);
}

TContinuousSection TGyroToolData::GetContinuousSection(uint16_t index) const {
    // The lambda's return type deduces to a value, so the section is copied while the mutex is
    // held, even though sectionIn returns a reference.
    return locked(*m_dataMutex, [&] { return sectionIn(ContinuousSections, index); });
}

TSurveyLogStation TGyroToolData::GetSurveyLogStation(int32_t timestamp) const {
    TMXLock lock(*m_dataMutex);
    const auto it = NSStations.find(timestamp);
    if (it == NSStations.end())
        throw plat::EResNotFound("");
    const TNSStation& station = it->second;
    TSurveyLogStation logStation(station, station);
    logStation.vSetSourceNSStation(timestamp);
    return logStation;
}

std::vector<TSurveyLogStation> TGyroToolData::GetSectionSurveyLogStations(uint16_t index) const {
    TMXLock lock(*m_dataMutex);
    // Looked up directly rather than through sectionIn, so a missing section raises EResNotFound
    // with an empty message.
    const auto it = ContinuousSections.find(index);
    if (it == ContinuousSections.end())
        throw plat::EResNotFound("");
    return it->second.GetSurveyLogStations();
}

TDepthStationMap TGyroToolData::GetSurveyLogStations(const TStationKeySet& nsTimes,
                                                     const TStationKeySet& sections) const {
    TMXLock lock(*m_dataMutex);
    TDepthStationMap result;
    for (uint32_t index : sections) {
        // Sections are keyed by uint16_t, so a larger index names no section and fails as a
        // missing one would, before the narrowing cast could wrap it (65537 would otherwise become
        // 1).
        if (index > 0xFFFF)
            throw plat::EResNotFound("");
        // The nested call takes the data mutex again, which the re-entrant mutex allows.
        // Continuous stations go in first, so a north-seeking station at the same depth, added
        // below, replaces them.
        for (TSurveyLogStation& station : GetSectionSurveyLogStations(static_cast<uint16_t>(index)))
            result.insert_or_assign(station.dGetDepthValue(), std::move(station));
    }
    for (uint32_t time : nsTimes) {
        // A time with no north-seeking station throws EResNotFound and abandons the whole map;
        // stations without a set depth are skipped.
        TSurveyLogStation station = GetSurveyLogStation(static_cast<int32_t>(time));
        if (station.bIsDepthSet())
            result.insert_or_assign(station.dGetDepth(), std::move(station));
    }
    return result;
}

bool TGyroToolData::bHasStations() const {
    return locked(*m_dataMutex, [&] {
        return !NSStations.empty() || !ContReferences.empty() || !ContinuousSections.empty();
    });
}

TGyroToolData::TNSStationMap TGyroToolData::GetNSStations() const {
    // Each of these getters copies inside the lambda, so the copy is complete before the lock is
    // released.
    return locked(*m_dataMutex, [&] { return NSStations; });
}

TGyroToolData::TContReferenceMap TGyroToolData::GetContReferences() const {
    return locked(*m_dataMutex, [&] { return ContReferences; });
}

TGyroToolData::TSectionMap TGyroToolData::GetContinuousSections() const {
    return locked(*m_dataMutex, [&] { return ContinuousSections; });
}

size_t TGyroToolData::iGetNSStationCount() const {
    return locked(*m_dataMutex, [&] { return NSStations.size(); });
}

void TGyroToolData::vWriteJSON(plat::JsonObject& obj) const {
    // Both overloads only choose the sink; the lock and the members live in vWriteMembers, so the
    // tree and the streamed text get the same keys.
    TJsonBlockSink sink(obj);
    vWriteMembers(sink);
}

void TGyroToolData::vWriteJSON(plat::JsonWriter& writer) const {
    TJsonBlockSink sink(writer);
    vWriteMembers(sink);
}

void TGyroToolData::vWriteMembers(TJsonBlockSink& sink) const {
    TMXLock lock(*m_dataMutex);
    // One generic filler serves both the north-seeking and the reference map, each keyed by time
    // with the station as value.
    auto writeStation = [](const auto& entry, plat::JsonObject& obj) { entry.second.vWriteJSON(obj); };
    sink.vObjectArray("NS Stations", NSStations.begin(), NSStations.end(), writeStation);

    // One flat array: the sections in index order, each in time order.
    std::vector<const TContinuousStation*> continuous;
    // These pointers into the sections stay valid because the lock is held until every station has
    // been written.
    for (const auto& [index, section] : ContinuousSections) {
        for (const auto& [time, station] : section.GetStations())
            continuous.push_back(&station);
    }
    sink.vObjectArray(
        "ContinuousStations", continuous.begin(), continuous.end(),
        [](const TContinuousStation* station, plat::JsonObject& obj) { station->vWriteJSON(obj); });

    sink.vObjectArray("ContinuousReferences", ContReferences.begin(), ContReferences.end(), writeStation);

    // This system keeps no survey-parameter packets of its own: both keys
    // list the system-information packets.
    for (const char* key : {"SystemInfo", "SurveyParams"}) {
        sink.vStringArray(
            key, SystemInfo.begin(), SystemInfo.end(),
            [](const auto& entry) -> const std::string& { return entry.second.sGetPacketHex(); });
    }
}

void TGyroToolData::vReadJSON(const plat::JsonObject& obj) {
    TMXLock lock(*m_dataMutex);
    const plat::JsonValue* stations = obj.get("NS Stations");
    // The older key is read only when "NS Stations" is absent.
    if (stations == nullptr)
        stations = obj.get("Raw Stations");
    if (stations == nullptr)
        return;
    // A station key whose value is not an array adds no north-seeking stations, but the other two
    // lists are still read.
    if (stations->isArray()) {
        for (const auto& item : static_cast<const plat::JsonArray*>(stations)->items())
            iAddNSStation(TNSStation(item.get()));
    }
    if (const plat::JsonArray* continuous = obj.getArray("ContinuousStations")) {
        // Stations are added to what is already held; a section is made when its index first
        // appears.
        for (const auto& item : continuous->items())
            vAddContinuousStation(TContinuousStation(item.get()));
    }
    if (const plat::JsonArray* references = obj.getArray("ContinuousReferences")) {
        for (const auto& item : references->items())
            vAddContReferenceStation(TContReferenceStation(item.get()));
    }
}

void TGyroToolData::vExportPackets(std::vector<std::string>& lines) const {
    TTimeTextList list;
    {
        // The lock covers only the gathering; appending to the caller's vector happens after it is
        // released.
        TMXLock lock(*m_dataMutex);
        // The order of filling (north-seeking, sections, then references) is what sets the order
        // of texts at equal times.
        for (const auto& [time, station] : NSStations)
            list.emplace(time, station.sGetRawPacketString());
        for (const auto& [index, section] : ContinuousSections)
            section.vAddPacketTexts(list);
        for (const auto& [time, station] : ContReferences)
            list.emplace(time, station.sGetPacketHex());
    }
    vAppend(list, lines);
}

std::string TGyroToolData::sGetProcessedLine(const TNSStation& station) {
    // Static and lock-free: it reads only the station passed in, giving the date, four angles in
    // degrees, the quality and a fixed kind tag.
    std::string line = station.sGetTimeText("%Y-%m-%d");
    for (double radians :
         {station.dGetAzimuth(), station.dGetInclination(), station.dGetGravTF(), station.dGetGyroTF()}) {
        line += ',';
        line += sExportDegrees(radians);
    }
    line += ',';
    line += plat::floatToStrFixed(station.dGetQuality(), 8, 3, '.');
    line += ",North-Seeking";
    return line;
}

void TGyroToolData::vExportProcessed(std::vector<std::string>& lines) const {
    TTimeTextList list;
    {
        TMXLock lock(*m_dataMutex);
        // Reference stations get no processed line; only north-seeking stations and the sections'
        // own lines are gathered.
        for (const auto& [time, station] : NSStations)
            list.emplace(time, sGetProcessedLine(station));
        for (const auto& [index, section] : ContinuousSections)
            section.vAddProcessedLines(list);
    }
    vAppend(list, lines);
}
