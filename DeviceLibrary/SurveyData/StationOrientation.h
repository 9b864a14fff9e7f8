#pragma once
// The orientation part of a station: azimuth, inclination and the two tool
// faces as measured, manual overrides of azimuth and inclination, and the
// three offsets the survey applies to correct them. All angles in radians.
// A plain value class; the classes that contain it guard it.

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TStationOrientation {
public:
    /// Marker of a manual angle that is not set (exact test).
    static constexpr double MANUAL_NOT_SET = 9999.0;

    TStationOrientation() = default;

    /// The defaults: no manual angles, every angle and offset 0.
    void vReset();

    /// Azimuth := fmod(x + 4 pi, 2 pi).
    void vSetAzimuth(double x);
    /// Inclination := fmod(x + 4 pi, pi).
    void vSetInclination(double x);
    void vSetGravTF(double x);
    void vSetGyroTF(double x);
    void vSetAccelAngles(double inclination, double gravTF);
    void vSetGyroAngles(double azimuth, double gyroTF);
    void vSetOffsets(double azimuthOffset, double inclinationOffset, double toolfaceOffset);

    /// Manual azimuth unless it is 9999, else the measured one.
    double dGetAzimuth() const;
    /// Manual inclination unless it is 9999, else the measured one.
    double dGetInclination() const;
    /// fmod(dGetAzimuth - AzimuthOffset + 4 pi, 2 pi).
    double dGetCorrectedAzimuth() const;
    /// dGetInclination + InclinationOffset, mirrored at 0 and at pi.
    double dGetCorrectedInclination() const;
    double dGetCorrectedGyroTF() const;
    double dGetCorrectedGravTF() const;
    bool bHasAzimuthOffset() const;
    bool bHasInclinationOffset() const;

    double dGetAzimManual() const { return m_azimManual; }
    void vSetAzimManual(double v) { m_azimManual = v; }
    double dGetIncManual() const { return m_incManual; }
    void vSetIncManual(double v) { m_incManual = v; }
    bool bHasAzimManual() const { return m_azimManual != MANUAL_NOT_SET; }
    bool bHasIncManual() const { return m_incManual != MANUAL_NOT_SET; }
    /// The measured values, without manual override.
    double dGetMeasuredAzimuth() const { return m_azimuth; }
    double dGetMeasuredInclination() const { return m_inclination; }
    double dGetAzimuthOffset() const { return m_azimuthOffset; }
    double dGetInclinationOffset() const { return m_inclinationOffset; }
    double dGetToolfaceOffset() const { return m_toolfaceOffset; }
    double dGetGyroTF() const { return m_gyroTF; }
    double dGetGravTF() const { return m_gravTF; }

    /// Adds "Azimuth", "GyroTF", "Inclination", "GravTF", "AzimManual",
    /// "IncManual"; the offsets are not written.
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Reads those keys (and the older "Gyro TF" and "Grav TF"); the angles
    /// are stored as read; the offsets keep their values.
    void vReadJSON(const plat::JsonValue* json);

    bool operator==(const TStationOrientation&) const = default;

private:
    double m_azimManual = MANUAL_NOT_SET;
    double m_incManual = MANUAL_NOT_SET;
    double m_azimuth = 0;
    double m_azimuthOffset = 0;
    double m_gyroTF = 0;
    double m_inclination = 0;
    double m_inclinationOffset = 0;
    double m_gravTF = 0;
    double m_toolfaceOffset = 0;
};
