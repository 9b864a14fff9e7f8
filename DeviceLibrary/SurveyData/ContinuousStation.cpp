/*
 * Wraps one continuous gyro update, held in an owned model that every copy duplicates, together
 * with the station's offsets, absolute azimuth and two correction rotations. GetAttitude composes
 * these on the update's quaternion, while the raw attitude, packet text, validity and section
 * number come straight from the model. JSON keeps the packet as hex plus the offsets, but not the
 * corrections.
 */
#include "DeviceLibrary/SurveyData/ContinuousStation.h"

#include <cmath>

#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

namespace {

// Builds a half-angle quaternion for a rotation by a about the z axis; rotY does the same about y.
TQuaternion rotZ(double a) {
    return TQuaternion(std::cos(a / 2), 0, 0, std::sin(a / 2));
}

TQuaternion rotY(double b) {
    return TQuaternion(std::cos(b / 2), 0, std::sin(b / 2), 0);
}

// The comparison with the marker is exact, so only an offset holding exactly that value counts as
// 0.
double dApplied(double offset) {
    return offset == TContinuousStation::OFFSET_NOT_SET ? 0.0 : offset;
}

} // namespace

// Every constructor, copy and read leaves a model in place, so the getters dereference it without
// a check.
TContinuousStation::TContinuousStation() : m_packet(std::make_unique<TContGyroUpdateModel>()) {}

TContinuousStation::TContinuousStation(const TContGyroUpdateModel& update)
    : m_packet(std::make_unique<TContGyroUpdateModel>(update)) {
    vSetTimestamp(static_cast<int32_t>(update.iGetTimestamp()));
    vSetStationTimeOffset(iGetTimeOffset());
}

TContinuousStation::TContinuousStation(const plat::JsonValue* json) : TContinuousStation() {
    vReadJSON(json);
}

// Deep-copies the model so copies never share an update.
TContinuousStation::TContinuousStation(const TContinuousStation& other)
    : TBaseStation(other), m_packet(std::make_unique<TContGyroUpdateModel>(*other.m_packet)),
      m_values(other.m_values) {}

TContinuousStation& TContinuousStation::operator=(const TContinuousStation& other) {
    if (this != &other) {
        TBaseStation::operator=(other);
        m_packet = std::make_unique<TContGyroUpdateModel>(*other.m_packet);
        m_values = other.m_values;
    }
    return *this;
}

// Defined here, where the model type is complete, as std::unique_ptr needs for its deleter.
TContinuousStation::~TContinuousStation() = default;

void TContinuousStation::vSetPacket(const TContGyroUpdateModel& update) {
    m_packet = std::make_unique<TContGyroUpdateModel>(update);
}

void TContinuousStation::vSetOffsets(double azOff, double incOff, double tfOff) {
    m_values.azOff = azOff;
    m_values.incOff = incOff;
    m_values.tfOff = tfOff;
}

void TContinuousStation::vResetCorrections() {
    m_values.driftCorrection = TQuaternion();
    m_values.startAlignment = TQuaternion();
}

TAttitude TContinuousStation::GetAttitude() const {
    // The drift correction sits next to the update quaternion, and the start alignment multiplies
    // outside it.
    const TQuaternion c = m_values.startAlignment * m_values.driftCorrection * m_packet->GetQuaternion();
    // Azimuth offset plus absolute azimuth, then the inclination offset, multiply on the left and
    // the toolface offset on the right. Quaternion products do not commute, so this order matters.
    // Unset offsets enter as 0: with only absoluteAz set to 1 the product is
    // rotZ(1)·rotY(0)·c·rotZ(0).
    const TQuaternion r = rotZ(dApplied(m_values.azOff) + m_values.absoluteAz) *
                          rotY(dApplied(m_values.incOff)) * c * rotZ(dApplied(m_values.tfOff));
    return r.GetAttitude();
}

TAttitude TContinuousStation::GetRawAttitude() const {
    return m_packet->GetQuaternion().GetAttitude();
}

double TContinuousStation::dGetAzimuth() const {
    return GetAttitude().Azimuth;
}

uint16_t TContinuousStation::iGetSectionIndex() const {
    return m_packet->iGetSectionNumber();
}

uint16_t TContinuousStation::iGetRawTemperature() const {
    return m_packet->iGetTemperatureRaw();
}

double TContinuousStation::dGetQualityValue() const {
    return m_packet->dGetQualityValue();
}

bool TContinuousStation::bIsValid() const {
    return m_packet->bIsValid();
}

std::string TContinuousStation::sGetPacketHex() const {
    return m_packet->sGetPacketHex();
}

void TContinuousStation::vWriteJSON(plat::JsonObject& obj) const {
    TBaseStation::vWriteJSON(obj);
    obj.addPair("Packet", m_packet->sGetPacketHex());
    vAddJSONReal(obj, "AbsoluteAz", m_values.absoluteAz);
    obj.addPair("Comment", m_values.comment);
    vAddJSONReal(obj, "AzOff", m_values.azOff);
    vAddJSONReal(obj, "IncOff", m_values.incOff);
    vAddJSONReal(obj, "TFOff", m_values.tfOff);
}

void TContinuousStation::vReadJSON(const plat::JsonValue* json) {
    TBaseStation::vReadJSON(json);
    m_values.comment = sReadJSONString("Comment", json);
    m_values.absoluteAz = dReadJSONDouble("AbsoluteAz", json);
    const std::string hex = sReadJSONString("Packet", json);
    std::unique_ptr<TContGyroUpdateModel> packet;
    // An empty or unreadable packet leaves an empty model instead of failing the whole read.
    if (!hex.empty()) {
        try {
            packet = std::make_unique<TContGyroUpdateModel>(hex);
        } catch (const std::exception&) {
            packet.reset();
        }
    }
    m_packet = packet ? std::move(packet) : std::make_unique<TContGyroUpdateModel>();
    m_values.azOff = dReadJSONDouble("AzOff", json);
    m_values.incOff = dReadJSONDouble("IncOff", json);
    m_values.tfOff = dReadJSONDouble("TFOff", json);
}
