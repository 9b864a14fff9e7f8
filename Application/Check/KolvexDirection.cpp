/*
 * Holds one check direction (expected azimuth, inclination, tool face, wanted shot count and a set
 * of included station time stamps), moves it to and from a JSON object, and turns a list of
 * stations into statistics. Reading fills a copy and assigns it back only at the end, so a throw
 * partway leaves the object as it was. The stations live in a std::set, so they are unique and
 * always written in ascending order.
 */
#include "Application/Check/KolvexDirection.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

TKolvexDirection::TKolvexDirection() = default;

TKolvexDirection::TKolvexDirection(std::string name) : m_name(std::move(name)) {}

void TKolvexDirection::vWriteJSON(plat::JsonObject& obj) const {
    obj.addPair("Name", m_name);
    vAddJSONReal(obj, "Az", m_azimuth);
    vAddJSONReal(obj, "Inclination", m_inclination);
    vAddJSONReal(obj, "TF", m_toolFace);
    vAddJSONInt(obj, "Count", m_count);
    auto include = std::make_unique<plat::JsonArray>();
    // The set iterates in ascending order, so the array comes out sorted and holds no duplicates.
    for (const int32_t timestamp : m_includedStations)
        include->add(std::make_unique<plat::JsonNumber>(timestamp));
    obj.addPair("Include", std::move(include));
}

void TKolvexDirection::vReadJSON(const plat::JsonValue* json) {
    // Read into a copy, so that an "Include" that does not convert leaves
    // this direction untouched.
    TKolvexDirection read(*this);
    // The name always comes from "Name", replacing the one given at construction, so a direction
    // can end up named differently from the key it is stored under.
    read.m_name = sReadJSONString("Name", json);
    read.m_azimuth = dReadJSONDouble("Az", json);
    // "Dip" is looked up only when "Inclination" is absent, so a file holding both takes
    // "Inclination".
    read.m_inclination = dReadJSONDouble(bHasJSONKey("Inclination", json) ? "Inclination" : "Dip", json);
    read.m_toolFace = dReadJSONDouble("TF", json);
    // Taken as stored: only what the operator sets is held to 0..100, so a
    // file read and saved again keeps its count.
    read.m_count = iReadJSONInt("Count", json);

    const auto* obj = (json && json->isObject()) ? static_cast<const plat::JsonObject*>(json) : nullptr;
    // Without an "Include" array the copy still carries the stations of *this, so they survive the
    // read.
    if (const plat::JsonArray* include = obj ? obj->getArray("Include") : nullptr) {
        // Cleared so that the set becomes exactly the file's list and is not merged with the old
        // one.
        read.m_includedStations.clear();
        for (const auto& item : include->items())
            read.m_includedStations.insert(plat::strToInt(sReadJSONValueString(item.get())));
    }
    *this = std::move(read);
}

void TKolvexDirection::vSetAngles(double azimuth, double inclination, double toolFace) {
    m_azimuth = azimuth;
    m_inclination = inclination;
    m_toolFace = toolFace;
}

void TKolvexDirection::vSetCount(int32_t count) {
    // For example, 150 becomes 100 and -3 becomes 0.
    m_count = std::clamp(count, 0, MAX_COUNT);
}

std::string TKolvexDirection::sGetCount() const {
    return plat::intToStr(m_count);
}

void TKolvexDirection::vIncludeStation(int32_t timestamp) {
    m_includedStations.insert(timestamp);
}

void TKolvexDirection::vExcludeStation(int32_t timestamp) {
    m_includedStations.erase(timestamp);
}

void TKolvexDirection::vClearStations() {
    m_includedStations.clear();
}

bool TKolvexDirection::bIsIncluded(int32_t timestamp) const {
    return m_includedStations.count(timestamp) != 0;
}

bool TKolvexDirection::bIsComplete() const {
    // The size is widened to a signed 64-bit value before the comparison, so a negative count read
    // from a file compares as negative (always complete) instead of turning into a huge unsigned
    // value. Example: count 10 with 7 stations gives false.
    return static_cast<int64_t>(m_includedStations.size()) >= m_count;
}

bool TKolvexDirection::bIsNearVertical(double limitDegrees) const {
    // The comparison is inclusive, so an inclination exactly at the limit counts as near vertical.
    return m_inclination <= limitDegrees;
}

TDirectionResults TKolvexDirection::GetResults(const std::vector<TNSStation>& stations,
                                               double gyroTFLimitDegrees) const {
    TDirectionResults results(m_azimuth, m_inclination, m_toolFace, m_count);
    // Decided once from the expected inclination rather than each station's measured one, so every
    // sample of a direction is of the same kind.
    const bool nearVertical = bIsNearVertical(gyroTFLimitDegrees);
    for (const TNSStation& station : stations) {
        results.vAddAzimuth(nearVertical ? station.dGetGyroTF() : station.dGetAzimuth());
        results.vAddInclination(station.dGetInclination());
        // Near vertical no tool-face samples are added at all, so the results hold only azimuth
        // and inclination samples.
        if (!nearVertical)
            results.vAddToolFace(station.dGetGravTF());
    }
    return results;
}
