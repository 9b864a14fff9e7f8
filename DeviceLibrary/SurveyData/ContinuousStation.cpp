#include "DeviceLibrary/SurveyData/ContinuousStation.h"

#include <cmath>

#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

namespace {

TQuaternion rotZ(double a) {
    return TQuaternion(std::cos(a / 2), 0, 0, std::sin(a / 2));
}

TQuaternion rotY(double b) {
    return TQuaternion(std::cos(b / 2), 0, std::sin(b / 2), 0);
}

double dApplied(double offset) {
    return offset == TContinuousStation::OFFSET_NOT_SET ? 0.0 : offset;
}

} // namespace

TContinuousStation::TContinuousStation() : m_packet(std::make_unique<TContGyroUpdateModel>()) {}

TContinuousStation::TContinuousStation(const TContGyroUpdateModel& update)
    : m_packet(std::make_unique<TContGyroUpdateModel>(update)) {
    vSetTimestamp(static_cast<int32_t>(update.iGetTimestamp()));
    vSetStationTimeOffset(iGetTimeOffset());
}

TContinuousStation::TContinuousStation(const plat::JsonValue* json) : TContinuousStation() {
    vReadJSON(json);
}

TContinuousStation::TContinuousStation(const TContinuousStation& other)
    : TBaseStation(other), m_packet(std::make_unique<TContGyroUpdateModel>(*other.m_packet)),
      m_azOff(other.m_azOff), m_incOff(other.m_incOff), m_tfOff(other.m_tfOff), m_comment(other.m_comment),
      m_absoluteAz(other.m_absoluteAz), m_driftCorrection(other.m_driftCorrection),
      m_startAlignment(other.m_startAlignment) {}

TContinuousStation& TContinuousStation::operator=(const TContinuousStation& other) {
    if (this != &other) {
        TBaseStation::operator=(other);
        m_packet = std::make_unique<TContGyroUpdateModel>(*other.m_packet);
        m_azOff = other.m_azOff;
        m_incOff = other.m_incOff;
        m_tfOff = other.m_tfOff;
        m_comment = other.m_comment;
        m_absoluteAz = other.m_absoluteAz;
        m_driftCorrection = other.m_driftCorrection;
        m_startAlignment = other.m_startAlignment;
    }
    return *this;
}

TContinuousStation::~TContinuousStation() = default;

void TContinuousStation::vSetPacket(const TContGyroUpdateModel& update) {
    m_packet = std::make_unique<TContGyroUpdateModel>(update);
}

void TContinuousStation::vSetOffsets(double azOff, double incOff, double tfOff) {
    m_azOff = azOff;
    m_incOff = incOff;
    m_tfOff = tfOff;
}

void TContinuousStation::vResetCorrections() {
    m_driftCorrection = TQuaternion();
    m_startAlignment = TQuaternion();
}

TAttitude TContinuousStation::GetAttitude() const {
    const TQuaternion c = m_startAlignment * m_driftCorrection * m_packet->GetQuaternion();
    const TQuaternion r =
        rotZ(dApplied(m_azOff) + m_absoluteAz) * rotY(dApplied(m_incOff)) * c * rotZ(dApplied(m_tfOff));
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
    vAddJSONReal(obj, "AbsoluteAz", m_absoluteAz);
    obj.addPair("Comment", m_comment);
    vAddJSONReal(obj, "AzOff", m_azOff);
    vAddJSONReal(obj, "IncOff", m_incOff);
    vAddJSONReal(obj, "TFOff", m_tfOff);
}

void TContinuousStation::vReadJSON(const plat::JsonValue* json) {
    TBaseStation::vReadJSON(json);
    m_comment = sReadJSONString("Comment", json);
    m_absoluteAz = dReadJSONDouble("AbsoluteAz", json);
    const std::string hex = sReadJSONString("Packet", json);
    std::unique_ptr<TContGyroUpdateModel> packet;
    if (!hex.empty()) {
        try {
            packet = std::make_unique<TContGyroUpdateModel>(hex);
        } catch (const std::exception&) {
            packet.reset();
        }
    }
    m_packet = packet ? std::move(packet) : std::make_unique<TContGyroUpdateModel>();
    m_azOff = dReadJSONDouble("AzOff", json);
    m_incOff = dReadJSONDouble("IncOff", json);
    m_tfOff = dReadJSONDouble("TFOff", json);
}
