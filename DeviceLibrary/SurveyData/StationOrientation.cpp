/*
 * Keeps a station's angles in fixed ranges, derives the effective and the offset-corrected angles,
 * and reads and writes the measured and manual angles as JSON. Setters wrap any input from -4π
 * upward into [0, 2π), or into [0, π) for inclination. Getters return the manual angle unless it
 * holds the 9999 marker, and the corrected getters apply the offsets and wrap again. Reading
 * stores values exactly as read, without the setters' wrapping.
 */
#include "DeviceLibrary/SurveyData/StationOrientation.h"

#include <cmath>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"

namespace {

// Adding 4π before fmod keeps results non-negative for inputs down to -4π, because fmod keeps the
// sign of its first argument: vSetAzimuth(-0.5) stores 2π - 0.5 ≈ 5.783.
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
constexpr double FOUR_PI = 12.566370614359172;
// Offsets whose magnitude is at most 1e-5 rad count as no offset in bHasAzimuthOffset and
// bHasInclinationOffset.
constexpr double OFFSET_THRESHOLD = 0.00001;

double dReadToolFace(const char* key, const char* olderKey, const plat::JsonValue* json) {
    double v = 0;
    if (bTryReadJSONTypedDouble(key, json, v))
        return v;
    // Falls back to the older key with a space when that key is present or when the new key is
    // absent altogether.
    if (bHasJSONKey(olderKey, json) || !bHasJSONKey(key, json))
        return dReadJSONDouble(olderKey, json);
    return dReadJSONDouble(key, json); // written under a decimal comma
}

double dReadManual(const char* key, double measured, const plat::JsonValue* json) {
    const std::string s = sReadJSONString(key, json);
    // A manual field may hold a flag or a number: empty or "false" means no override, and "true"
    // means the measured angle that was just read.
    if (s.empty() || s == "false")
        return TStationOrientation::MANUAL_NOT_SET;
    if (s == "true")
        return measured;
    return dReadJSONDouble(key, json);
}

} // namespace

void TStationOrientation::vReset() {
    *this = TStationOrientation();
}

void TStationOrientation::vSetAzimuth(double x) {
    m_azimuth = std::fmod(x + FOUR_PI, TWO_PI);
}

void TStationOrientation::vSetInclination(double x) {
    // Wraps into [0, π): 3.5 becomes 3.5 - π ≈ 0.358, and π itself becomes 0.
    m_inclination = std::fmod(x + FOUR_PI, PI);
}

void TStationOrientation::vSetGravTF(double x) {
    m_gravTF = std::fmod(x + FOUR_PI, TWO_PI);
}

void TStationOrientation::vSetGyroTF(double x) {
    m_gyroTF = std::fmod(x + FOUR_PI, TWO_PI);
}

void TStationOrientation::vSetAccelAngles(double inclination, double gravTF) {
    vSetInclination(inclination);
    vSetGravTF(gravTF);
}

void TStationOrientation::vSetGyroAngles(double azimuth, double gyroTF) {
    vSetAzimuth(azimuth);
    vSetGyroTF(gyroTF);
}

void TStationOrientation::vSetOffsets(double azimuthOffset, double inclinationOffset, double toolfaceOffset) {
    m_azimuthOffset = azimuthOffset;
    m_inclinationOffset = inclinationOffset;
    m_toolfaceOffset = toolfaceOffset;
}

double TStationOrientation::dGetAzimuth() const {
    return m_azimManual != MANUAL_NOT_SET ? m_azimManual : m_azimuth;
}

double TStationOrientation::dGetInclination() const {
    return m_incManual != MANUAL_NOT_SET ? m_incManual : m_inclination;
}

double TStationOrientation::dGetCorrectedAzimuth() const {
    return std::fmod(dGetAzimuth() - m_azimuthOffset + FOUR_PI, TWO_PI);
}

double TStationOrientation::dGetCorrectedInclination() const {
    // An offset that carries the angle past either end reflects it back: 0.1 with offset -0.3
    // gives 0.2, and 3.0 with offset 0.3 gives 2π - 3.3 ≈ 2.983.
    double v = dGetInclination() + m_inclinationOffset;
    if (v < 0)
        v = -v;
    if (v > PI)
        v = TWO_PI - v;
    return v;
}

double TStationOrientation::dGetCorrectedGyroTF() const {
    return std::fmod(m_gyroTF - m_toolfaceOffset + FOUR_PI, TWO_PI);
}

double TStationOrientation::dGetCorrectedGravTF() const {
    return std::fmod(m_gravTF - m_toolfaceOffset + FOUR_PI, TWO_PI);
}

bool TStationOrientation::bHasAzimuthOffset() const {
    return std::fabs(m_azimuthOffset) > OFFSET_THRESHOLD;
}

bool TStationOrientation::bHasInclinationOffset() const {
    return std::fabs(m_inclinationOffset) > OFFSET_THRESHOLD;
}

void TStationOrientation::vWriteJSON(plat::JsonObject& obj) const {
    // Writes the stored measured angles and the manual values, including the 9999 marker when no
    // override is set.
    vAddJSONReal(obj, "Azimuth", m_azimuth);
    vAddJSONReal(obj, "GyroTF", m_gyroTF);
    vAddJSONReal(obj, "Inclination", m_inclination);
    vAddJSONReal(obj, "GravTF", m_gravTF);
    vAddJSONReal(obj, "AzimManual", m_azimManual);
    vAddJSONReal(obj, "IncManual", m_incManual);
}

void TStationOrientation::vReadJSON(const plat::JsonValue* json) {
    m_azimuth = dReadJSONDouble("Azimuth", json);
    m_inclination = dReadJSONDouble("Inclination", json);
    m_gyroTF = dReadToolFace("GyroTF", "Gyro TF", json);
    m_gravTF = dReadToolFace("GravTF", "Grav TF", json);
    // The measured angles must be read first, because a "true" manual flag copies them.
    m_azimManual = dReadManual("AzimManual", m_azimuth, json);
    m_incManual = dReadManual("IncManual", m_inclination, json);
}
