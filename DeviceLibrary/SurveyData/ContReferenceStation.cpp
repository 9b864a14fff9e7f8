/*
 * Builds, copies and serialises a continuous reference station that owns a private copy of the
 * tool's processed result, so copies never share one. Setting the result fixes the four angles and
 * whether the station counts as north-seeking or manual. JSON holds the base and orientation keys,
 * the station's own values and the result as hex text.
 */
#include "DeviceLibrary/SurveyData/ContReferenceStation.h"

#include "DeviceLibrary/Models/NSProcessedData.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

TContReferenceStation::TContReferenceStation() = default;

TContReferenceStation::TContReferenceStation(int32_t stationNumber, const TNSProcessedData& result) {
    vSetStationNumber(stationNumber);
    vSetResult(result);
    // The result's timestamp is cast to the station's 32-bit time.
    vSetTimestamp(static_cast<int32_t>(result.iGetTimestamp()));
    vSetStationTimeOffset(iGetTimeOffset());
}

TContReferenceStation::TContReferenceStation(const plat::JsonValue* json) {
    vReadJSON(json);
}

// A deep copy: the result is duplicated, and a station without one stays without one.
TContReferenceStation::TContReferenceStation(const TContReferenceStation& other)
    : TStationPosition(other), m_values(other.m_values),
      m_packet(other.m_packet ? std::make_unique<TNSProcessedData>(*other.m_packet) : nullptr) {}

TContReferenceStation& TContReferenceStation::operator=(const TContReferenceStation& other) {
    if (this != &other) {
        TStationPosition::operator=(other);
        m_values = other.m_values;
        m_packet = other.m_packet ? std::make_unique<TNSProcessedData>(*other.m_packet) : nullptr;
    }
    return *this;
}

TContReferenceStation::~TContReferenceStation() = default;

void TContReferenceStation::vSetResult(const TNSProcessedData& result) {
    m_packet = std::make_unique<TNSProcessedData>(result);
    vSetAccelAngles(result.dGetInclination(), result.dGetGravityToolface());
    vSetGyroAngles(result.dGetAzimuth(), result.dGetGyroToolface());
    // Any processing error above zero makes the reference manual; this replaces whatever type was
    // set before.
    m_values.refType = bHasProcessingError() ? crtManual : crtNorthSeeking;
}

bool TContReferenceStation::bHasProcessingError() const {
    // False when there is no result.
    return m_packet && m_packet->dGetProcessingError() > 0;
}

std::string TContReferenceStation::sGetPacketHex() const {
    return m_packet ? m_packet->sGetPacketHex() : std::string();
}

void TContReferenceStation::vWriteJSON(plat::JsonObject& obj) const {
    TBaseStation::vWriteJSON(obj);
    TStationOrientation::vWriteJSON(obj);
    vAddJSONInt(obj, "RefType", m_values.refType);
    obj.addPair("ManualRef", m_values.manualRef);
    // Without a result this writes an empty text, which vReadJSON reads back as no result.
    obj.addPair("Packet", sGetPacketHex());
    obj.addPair("Comment", m_values.comment);
}

void TContReferenceStation::vReadJSON(const plat::JsonValue* json) {
    TBaseStation::vReadJSON(json);
    TStationOrientation::vReadJSON(json);
    // Read as a plain integer and cast to the 16-bit enum.
    m_values.refType = static_cast<TContRefType>(iReadJSONInt("RefType", json));
    m_values.manualRef = sReadJSONString("ManualRef", json);
    m_values.comment = sReadJSONString("Comment", json);
    const std::string hex = sReadJSONString("Packet", json);
    // A station written without a result has an empty text: it stays without
    // one instead of making the whole file unreadable.
    m_packet = hex.empty() ? nullptr : std::make_unique<TNSProcessedData>(hex);
}

void TContReferenceStation::vAddToJSONArray(plat::JsonArray& array) const {
    // The object is filled completely before it is moved into the array.
    auto obj = std::make_unique<plat::JsonObject>();
    vWriteJSON(*obj);
    array.add(std::move(obj));
}
