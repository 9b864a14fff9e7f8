/*
 * Implements a north-seeking station that owns a copy of its gyro data packet and a block of
 * values guarded by its own mutex, on top of the base, orientation and quality-control parts. Its
 * status, duration, progress and validity answers take one of two paths. With a packet, they come
 * from the packet model. Without one (noPacket), they come from the stored status word, whose high
 * 16 bits hold an abort code, and from maxFlipCount, read there as thousandths of completion.
 * Reading JSON decides which path applies: noPacket is set when "Raw Packet String" is empty.
 */
#include "DeviceLibrary/SurveyData/NSStation.h"

#include <cmath>

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"
#include "Platform/Mutex.h"
#include "Platform/Text.h"

namespace {

std::string sFixed(double v, int decimals) {
    return plat::floatToStrFixed(v, 8, decimals);
}

} // namespace

// The packet is never null in any constructor, so the status methods dereference it without
// checking.
TNSStation::TNSStation()
    : m_mutex(std::make_unique<TMutex>()), m_packet(std::make_unique<TGyroDataModel>()) {}

TNSStation::TNSStation(const TGyroDataModel& model)
    : TBaseStation(static_cast<int32_t>(model.iGetTimestamp())), m_mutex(std::make_unique<TMutex>()),
      m_packet(std::make_unique<TGyroDataModel>(model)) {}

TNSStation::TNSStation(const plat::JsonValue* json) : TNSStation() {
    vReadJSON(json);
}

// Only the packet and value block are copied under the source's lock. The bases are copied
// unlocked, and the new station gets a fresh mutex rather than sharing one.
TNSStation::TNSStation(const TNSStation& other)
    : TBaseStation(other), TStationOrientation(other), TNSQualityControl(other),
      m_mutex(std::make_unique<TMutex>()) {
    TMXLock lock(*other.m_mutex);
    m_packet = std::make_unique<TGyroDataModel>(*other.m_packet);
    m_values = other.m_values;
}

TNSStation& TNSStation::operator=(const TNSStation& other) {
    if (this == &other)
        return *this;
    // Copying first and then locking only this station's mutex means the two mutexes are never
    // held together.
    TNSStation copy(other); // taken under the source's mutex
    TBaseStation::operator=(copy);
    TStationOrientation::operator=(copy);
    TNSQualityControl::operator=(copy);
    TMXLock lock(*m_mutex);
    m_packet = std::move(copy.m_packet);
    m_values = copy.m_values;
    return *this;
}

TNSStation::~TNSStation() = default;

void TNSStation::vSetTemperatureAndFit(double temperature, double resultFit) {
    TMXLock lock(*m_mutex);
    m_values.temperature = temperature;
    m_values.resultFit = resultFit;
}

double TNSStation::dGetQuality() const {
    // Example: a fit of 0.001 gives quality 3, shown as "3.000". A fit of 0 or below gives 0
    // instead of a log error.
    return locked(*m_mutex, [&] { return m_values.resultFit > 0 ? -std::log10(m_values.resultFit) : 0.0; });
}

std::string TNSStation::sGetQuality() const {
    return sFixed(dGetQuality(), 3);
}

std::string TNSStation::sGetMeasurementStatus() const {
    TMXLock lock(*m_mutex);
    // The checks run in priority order. A packet with fatal flags reports FAILED even if it also
    // shows a motion abort.
    if (m_values.noPacket)
        return sGetAbortText();
    // sGetAbortText takes this same mutex again from within this lock.
    if (m_packet->sGetPacketHex().empty())
        return "TESTING";
    if (m_packet->bIsUnfinished())
        return "UNFINISHED";
    if (m_packet->bHasFatalFlags())
        return "FAILED: " + m_packet->sGetFatalFlagText() + " - " + m_packet->sGetFlagsHex();
    if (m_packet->bIsMotionAbort())
        return "MOVEMENT ABORT";
    if (m_packet->bIsFinishedEarly())
        return "FINISHED EARLY";
    return "FINISHED";
}

std::string TNSStation::sGetAbortText() const {
    TMXLock lock(*m_mutex);
    // The abort code is the status word shifted right by 16. Example: 0x006D0000 gives 109,
    // "MOVEMENT ABORT". Only when no listed code matches are bit 0x2 and the flip count consulted.
    switch (iAbortCode()) {
    case ABORT_HIGH_CURRENT:
        return "ABORTED - High Current";
    case ABORT_MOTOR_02:
        return "MOTOR FAILED - 0x02";
    case ABORT_MOTOR_20:
        return "MOTOR FAILED - 0x20";
    case ABORT_MOTOR_04:
        return "MOTOR FAILED - 0x04";
    case ABORT_FINISHED_EARLY:
        return "FINISHED EARLY";
    case ABORT_SENSOR_TIMEOUT:
        return "ABORTED - NS Sensor Timeout";
    case ABORT_MEMORY_ALLOCATION:
        return "ABORTED - Memory Allocation";
    case ABORT_MOTOR_08:
        return "MOTOR FAILED - 0x08";
    case ABORT_MOVEMENT:
        return "MOVEMENT ABORT";
    case ABORT_LOW_MOTOR_VOLTAGE:
        return "ABORTED - Low Motor Voltage";
    default:
        break;
    }
    if (m_values.stationFlags & 0x2)
        return "PROCESSING FAILURE";
    // maxFlipCount is counted in thousandths here, so anything below 990 counts as a movement
    // abort.
    if (m_values.maxFlipCount / 1000.0 < 0.99)
        return "MOVEMENT ABORT";
    return "FINISHED";
}

std::string TNSStation::sGetStatus() const {
    std::string status = sGetMeasurementStatus();
    // Only a finished station gets the duration prefix, for example "4 Minute - FINISHED".
    if (status == "FINISHED")
        return sGetDurationLabel() + " - " + status;
    return status;
}

std::string TNSStation::sGetDurationLabel() const {
    return locked(*m_mutex, [&] {
        return m_values.noPacket ? sGetSecondsDurationLabel(m_values.measurementTime)
                                 : sGetPacketDurationLabel();
    });
}

std::string TNSStation::sGetPacketDurationLabel() const {
    TMXLock lock(*m_mutex);
    const int m = m_packet->GetRecord().iGetModeCode();
    // A non-zero flip count takes precedence over the packet's sample count.
    const int64_t n = m_values.maxFlipCount != 0 ? m_values.maxFlipCount : m_packet->iGetSampleCount();
    // Example: mode 42 with n=18 gives "3 Minutes". An unlisted mode with n=0 gives "NO DATA", and
    // any unlisted n there falls to "8 Minute".
    switch (m) {
    case 13:
    case 23:
        return "5 Seconds";
    case 42:
        switch (n) {
        case 9:
            return "90 seconds";
        case 11:
            return "2 Minutes";
        case 18:
            return "3 Minutes";
        case 24:
            return "4 Minutes";
        case 48:
            return "8 Minutes";
        default:
            return "1 Minute";
        }
    case 52:
        return "30 seconds";
    case 93:
        return n == 1 ? "15 Seconds" : "30 Seconds";
    default:
        switch (n) {
        case 0:
            return "NO DATA";
        case 2:
            return "1 Minute";
        case 3:
            return "90 Seconds";
        case 4:
            return "2 Minute";
        case 5:
            return "3 Minute";
        case 7:
            return "4 Minute";
        default:
            return "8 Minute";
        }
    }
}

std::string TNSStation::sGetSecondsDurationLabel(int32_t s) {
    // Each bound is exclusive: 201 s gives "4 Minute" but 200 s gives "3 Minute". Five seconds or
    // less, including negative times, gives "NO DATA".
    if (s > 450)
        return "8 Minute";
    if (s > 200)
        return "4 Minute";
    if (s > 150)
        return "3 Minute";
    if (s > 115)
        return "2 Minute";
    if (s > 85)
        return "90 Second";
    if (s > 45)
        return "1 Minute";
    if (s > 30)
        return "30 Second";
    if (s > 17)
        return "15 Second";
    if (s > 5)
        return "5 Second";
    return "NO DATA";
}

std::string TNSStation::sGetPercentComplete() const {
    TMXLock lock(*m_mutex);
    if (m_values.noPacket)
        return sFixed(m_values.maxFlipCount / 1000.0 * 100.0, 0);
    const int32_t c = m_packet->iGetSampleCount();
    // Example: 12 samples of an expected 48 gives "25". A zero flip count or a sample count at or
    // above it gives "100". The int64 cast keeps a signed count from being compared as unsigned.
    if (m_values.maxFlipCount != 0 && c < static_cast<int64_t>(m_values.maxFlipCount))
        return sFixed(c * 100.0 / m_values.maxFlipCount, 0);
    return "100";
}

bool TNSStation::bIsStoredDataValid() const {
    // Tests bits 0 and 1 only; an abort code in the high 16 bits does not count against stored
    // data.
    return locked(*m_mutex, [&] { return (m_values.stationFlags & 0x3) == 0; });
}

bool TNSStation::bIsDataValid() const {
    TMXLock lock(*m_mutex);
    // The processing-failure mark overrides everything, with or without a packet.
    if (m_values.stationFlags & FLAG_PROCESSING_FAILURE)
        return false;
    if (m_values.noPacket)
        return bIsStoredDataValid();
    return m_packet->iGetSampleCount() >= 1 && m_packet->bHasSets();
}

bool TNSStation::bIsMovementAbort() const {
    TMXLock lock(*m_mutex);
    if (m_values.noPacket)
        return iAbortCode() == ABORT_MOVEMENT;
    return m_packet->bIsMotionAbort();
}

bool TNSStation::bIsFailed() const {
    TMXLock lock(*m_mutex);
    if (m_values.noPacket) {
        const uint32_t code = iAbortCode();
        // Failure covers codes 101 to 104, 106 to 108, and 110. Finished early (105) and movement
        // (109) are not failures.
        return (code >= ABORT_HIGH_CURRENT && code <= ABORT_MOTOR_04) ||
               (code >= ABORT_SENSOR_TIMEOUT && code <= ABORT_MOTOR_08) || code == ABORT_LOW_MOTOR_VOLTAGE;
    }
    return m_packet->bHasFatalFlags();
}

std::string TNSStation::sGetRawPacketString() const {
    return locked(*m_mutex, [&] { return m_packet->sGetPacketHex(); });
}

TGyroDataModel TNSStation::GetPacket() const {
    return locked(*m_mutex, [&] { return *m_packet; });
}

void TNSStation::vSetPacket(const TGyroDataModel& model) {
    // The copy is built before the lock is taken, so the mutex is not held while the model is
    // copied.
    auto packet = std::make_unique<TGyroDataModel>(model);
    TMXLock lock(*m_mutex);
    m_packet = std::move(packet);
}

// Expands to a getter and a setter pair, each holding the station mutex around one value-block
// field.
#define KV_NS_ACCESSORS(Type, Getter, Setter, Field)                                                         \
    Type TNSStation::Getter() const {                                                                        \
        TMXLock lock(*m_mutex);                                                                              \
        return Field;                                                                                        \
    }                                                                                                        \
    void TNSStation::Setter(Type value) {                                                                    \
        TMXLock lock(*m_mutex);                                                                              \
        (Field) = value;                                                                                     \
    }

KV_NS_ACCESSORS(double, dGetTemperature, vSetTemperature, m_values.temperature)
KV_NS_ACCESSORS(int32_t, iGetMeasurementTime, vSetMeasurementTime, m_values.measurementTime)
KV_NS_ACCESSORS(uint32_t, iGetMaxFlipCount, vSetMaxFlipCount, m_values.maxFlipCount)
KV_NS_ACCESSORS(double, dGetResultFit, vSetResultFit, m_values.resultFit)
KV_NS_ACCESSORS(uint32_t, iGetStationFlags, vSetStationFlags, m_values.stationFlags)
KV_NS_ACCESSORS(bool, bIsNoPacket, vSetNoPacket, m_values.noPacket)

#undef KV_NS_ACCESSORS

void TNSStation::vSetProcessingFailed() {
    locked(*m_mutex, [&] { m_values.stationFlags |= FLAG_PROCESSING_FAILURE; });
}

bool TNSStation::bIsProcessingFailed() const {
    return locked(*m_mutex, [&] { return (m_values.stationFlags & FLAG_PROCESSING_FAILURE) != 0; });
}

void TNSStation::vWriteJSON(plat::JsonObject& obj) const {
    TStationOrientation::vWriteJSON(obj);
    TBaseStation::vWriteJSON(obj);
    TNSQualityControl::vWriteJSON(obj);
    TMXLock lock(*m_mutex);
    vAddJSONReal(obj, "Temperature", m_values.temperature);
    vAddJSONInt(obj, "Measurement Time", m_values.measurementTime);
    vAddJSONInt(obj, "Max Flip Count", m_values.maxFlipCount);
    vAddJSONReal(obj, "Result Fit", m_values.resultFit);
    vAddJSONInt(obj, "StationFlags", m_values.stationFlags);
    // A station without a packet writes an empty text here. On reading, that empty text is what
    // sets noPacket.
    obj.addPair("Raw Packet String", m_packet->sGetPacketHex());
}

void TNSStation::vReadJSON(const plat::JsonValue* json) {
    TStationOrientation::vReadJSON(json);
    TBaseStation::vReadJSON(json);
    TNSQualityControl::vReadJSON(json);

    // The bases are read first, so a decoded packet's timestamp replaces the one from the base
    // keys.
    const std::string hex = sReadJSONString("Raw Packet String", json);
    std::unique_ptr<TGyroDataModel> packet;
    bool decoded = false;
    if (!hex.empty()) {
        try {
            packet = std::make_unique<TGyroDataModel>(hex);
            decoded = true;
        } catch (const std::exception&) {
            // An undecodable text leaves an empty model. noPacket still follows whether the text
            // was present, not whether it decoded.
            packet.reset();
        }
    }
    if (!packet)
        packet = std::make_unique<TGyroDataModel>();

    // An undecodable packet holds no measurement time: the timestamp of the
    // base keys stays.
    if (decoded)
        vSetTimestamp(static_cast<int32_t>(packet->iGetTimestamp()));

    TMXLock lock(*m_mutex);
    m_packet = std::move(packet);
    m_values.noPacket = hex.empty();
    // A station with its packet takes its status from the packet; of the
    // stored word it keeps only the processing-failure mark.
    const uint32_t storedFlags = iReadJSONUInt("StationFlags", json);
    // Example: a stored word of 0x006D0002 read with a packet keeps only 0x2.
    m_values.stationFlags = m_values.noPacket ? storedFlags : storedFlags & FLAG_PROCESSING_FAILURE;
    m_values.temperature = dReadJSONDouble("Temperature", json);
    m_values.measurementTime = iReadJSONInt("Measurement Time", json);
    m_values.maxFlipCount = iReadJSONUInt("Max Flip Count", json);
    m_values.resultFit = dReadJSONDouble("Result Fit", json);
}
