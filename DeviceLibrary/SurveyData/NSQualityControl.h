#pragma once
// Quality record of a north-seeking station: the raw accelerometer vector as
// the data processor delivers it (the gravity unit vector, g) and the raw gyro
// vector (the Earth-rate vector, rad/s). A plain value class.

#include <array>
#include <cstdint>
#include <string>

namespace plat {
class JsonObject;
class JsonValue;
} // namespace plat

class TNSQualityControl {
public:
    /// Twice the Earth's rotation rate: the largest valid gyro component (rad/s).
    static constexpr double GYRO_LIMIT = 0.00014584230293413958;
    /// Radians per second to degrees per hour.
    static constexpr double RAD_S_TO_DEG_H = 206264.80624709636;

    TNSQualityControl() = default;

    void vSetRawAccel(const double accel[3]);
    void vSetRawAccelXYZ(double x, double y, double z);
    void vSetRawGyro(const double gyro[3]);
    /// RawGyro = (x, y, sqrt(total^2 - x^2 - y^2)) when x^2 + y^2 < total^2,
    /// else (0, 0, 0).
    void vSetRawGyroFromTotal(double x, double y, double total);

    const std::array<double, 3>& GetRawAccel() const { return m_rawAccel; }
    const std::array<double, 3>& GetRawGyro() const { return m_rawGyro; }

    /// A gyro component is valid when it is a number within +-GYRO_LIMIT.
    static bool bIsGyroComponentValid(double v);
    bool bIsRawGyroValid() const;

    double dGetAccelMagnitude() const;
    /// Length of RawGyro (rad/s) when every component is valid, else 0.
    double dGetGyroMagnitude() const;
    /// expected (deg/h) - dGetGyroMagnitude in deg/h.
    double dGetGyroMagnitudeError(double expected) const;

    std::string sGetRawAccelText(int16_t component, int decimals) const;
    std::string sGetAccelMagnitudeText(int decimals) const;
    std::string sGetAccelMagnitudeErrorText(double expected, int decimals) const;
    std::string sGetRawGyroText(int16_t component, int decimals) const;
    std::string sGetGyroMagnitudeText(int decimals) const;
    std::string sGetGyroMagnitudeErrorText(double expected, int decimals) const;

    /// "Raw Accel": [x, y, z] and "Raw Gyro": [x, y, magnitude] as JSON numbers.
    void vWriteJSON(plat::JsonObject& obj) const;
    void vReadJSON(const plat::JsonValue* json);

    bool operator==(const TNSQualityControl&) const = default;

private:
    std::array<double, 3> m_rawAccel{0, 0, 0};
    std::array<double, 3> m_rawGyro{0, 0, 0};
};
