/*
 * Holds the raw accelerometer and gyro vectors of a north-seeking station, derives their
 * magnitudes and the errors against an expected value, formats them as fixed-point text, and
 * writes and reads them as JSON. Gyro values stay in rad/s and are converted to deg/h only for the
 * gyro error and the gyro texts. If any gyro component is out of range, the gyro magnitude is 0
 * and the gyro texts are "-". The JSON stores the gyro magnitude where z would be, and reading
 * rebuilds z from it, so z always reads back non-negative.
 */
#include "DeviceLibrary/SurveyData/NSQualityControl.h"

#include <cmath>
#include <memory>

#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

constexpr int SIGNIFICANT_DIGITS = 8;
const char* const NOT_AVAILABLE = "-";

std::string sFixed(double v, int decimals) {
    return plat::floatToStrFixed(v, SIGNIFICANT_DIGITS, decimals);
}

/// Element i of a JSON array as a double: a JSON number or a number text.
double dElement(const plat::JsonArray& array, size_t i) {
    // Stays 0 when the element is missing or is neither a number nor a text, so absent components
    // read as 0.
    double v = 0;
    if (const plat::JsonValue* e = array.get(i); e != nullptr && (e->isNumber() || e->isString()))
        plat::tryStrToFloatPointOrComma(e->value(), v);
    return v;
}

} // namespace

void TNSQualityControl::vSetRawAccel(const double accel[3]) {
    vSetRawAccelXYZ(accel[0], accel[1], accel[2]);
}

void TNSQualityControl::vSetRawAccelXYZ(double x, double y, double z) {
    m_rawAccel = {x, y, z};
}

void TNSQualityControl::vSetRawGyro(const double gyro[3]) {
    m_rawGyro = {gyro[0], gyro[1], gyro[2]};
}

void TNSQualityControl::vSetRawGyroFromTotal(double x, double y, double total) {
    // h is the squared horizontal part, and z is whatever the total leaves over. Example: x=3,
    // y=4, total=13 gives h=25 and z=sqrt(169-25)=12. If total^2 does not exceed h, including when
    // it equals h, all three components become 0.
    const double h = x * x + y * y;
    if (h < total * total)
        m_rawGyro = {x, y, std::sqrt(total * total - h)};
    else
        m_rawGyro = {0, 0, 0};
}

bool TNSQualityControl::bIsGyroComponentValid(double v) {
    // NaN would fail the limit comparison silently, so it is rejected explicitly first; infinities
    // fail the limit test.
    return !std::isnan(v) && std::fabs(v) <= GYRO_LIMIT;
}

bool TNSQualityControl::bIsRawGyroValid() const {
    return bIsGyroComponentValid(m_rawGyro[0]) && bIsGyroComponentValid(m_rawGyro[1]) &&
           bIsGyroComponentValid(m_rawGyro[2]);
}

double TNSQualityControl::dGetAccelMagnitude() const {
    return std::sqrt(m_rawAccel[0] * m_rawAccel[0] + m_rawAccel[1] * m_rawAccel[1] +
                     m_rawAccel[2] * m_rawAccel[2]);
}

double TNSQualityControl::dGetGyroMagnitude() const {
    if (!bIsRawGyroValid())
        return 0;
    return std::sqrt(m_rawGyro[0] * m_rawGyro[0] + m_rawGyro[1] * m_rawGyro[1] + m_rawGyro[2] * m_rawGyro[2]);
}

double TNSQualityControl::dGetGyroMagnitudeError(double expected) const {
    // Example: 7.2921e-5 rad/s times RAD_S_TO_DEG_H is about 15.041 deg/h, so expected 15.0 gives
    // about -0.041. With an invalid gyro the magnitude is 0 and the error equals expected.
    return expected - dGetGyroMagnitude() * RAD_S_TO_DEG_H;
}

std::string TNSQualityControl::sGetRawAccelText(int16_t component, int decimals) const {
    // A component outside 0..2 answers "-" instead of indexing the array.
    if (component < 0 || component > 2)
        return NOT_AVAILABLE;
    return sFixed(m_rawAccel[component], decimals);
}

std::string TNSQualityControl::sGetAccelMagnitudeText(int decimals) const {
    return sFixed(dGetAccelMagnitude(), decimals);
}

std::string TNSQualityControl::sGetAccelMagnitudeErrorText(double expected, int decimals) const {
    return sFixed(expected - dGetAccelMagnitude(), decimals);
}

std::string TNSQualityControl::sGetRawGyroText(int16_t component, int decimals) const {
    if (component < 0 || component > 2 || !bIsGyroComponentValid(m_rawGyro[component]))
        return NOT_AVAILABLE;
    return sFixed(m_rawGyro[component] * RAD_S_TO_DEG_H, decimals);
}

std::string TNSQualityControl::sGetGyroMagnitudeText(int decimals) const {
    if (!bIsRawGyroValid())
        return NOT_AVAILABLE;
    return sFixed(dGetGyroMagnitude() * RAD_S_TO_DEG_H, decimals);
}

std::string TNSQualityControl::sGetGyroMagnitudeErrorText(double expected, int decimals) const {
    if (!bIsRawGyroValid())
        return NOT_AVAILABLE;
    return sFixed(dGetGyroMagnitudeError(expected), decimals);
}

void TNSQualityControl::vWriteJSON(plat::JsonObject& obj) const {
    auto accel = std::make_unique<plat::JsonArray>();
    for (double v : m_rawAccel)
        accel->add(std::make_unique<plat::JsonNumber>(v));
    obj.addPair("Raw Accel", std::move(accel));
    auto gyro = std::make_unique<plat::JsonArray>();
    gyro->add(std::make_unique<plat::JsonNumber>(m_rawGyro[0]));
    gyro->add(std::make_unique<plat::JsonNumber>(m_rawGyro[1]));
    // The third element is the magnitude, not z. With an invalid gyro it is 0, and vReadJSON turns
    // that back into (0, 0, 0), since h < 0 never holds.
    gyro->add(std::make_unique<plat::JsonNumber>(dGetGyroMagnitude()));
    obj.addPair("Raw Gyro", std::move(gyro));
}

void TNSQualityControl::vReadJSON(const plat::JsonValue* json) {
    const plat::JsonObject* obj =
        (json != nullptr && json->isObject()) ? static_cast<const plat::JsonObject*>(json) : nullptr;
    const plat::JsonArray* accel = obj != nullptr ? obj->getArray("Raw Accel") : nullptr;
    if (accel != nullptr)
        vSetRawAccelXYZ(dElement(*accel, 0), dElement(*accel, 1), dElement(*accel, 2));
    else
        m_rawAccel = {0, 0, 0};
    const plat::JsonArray* gyro = obj != nullptr ? obj->getArray("Raw Gyro") : nullptr;
    if (gyro != nullptr)
        vSetRawGyroFromTotal(dElement(*gyro, 0), dElement(*gyro, 1), dElement(*gyro, 2));
    else
        m_rawGyro = {0, 0, 0};
}
