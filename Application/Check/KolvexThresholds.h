#pragma once
// The limits against which the check's statistics are judged, and the
// inclination at or below which a direction compares the gyro tool face with
// its azimuth. Held in radians; kept in degrees in section "KolvexThresholds"
// of "Kolvexer.ini". The application settings own one; the check presenter,
// the summary and the report read it on the GUI thread.

namespace plat {
class IniFile;
}

/// The two limits of one angle (radians).
struct TKolvexAngleLimits {
    double MaxError = 0;
    double MaxStdDev = 0;
};

class TKolvexThresholds {
public:
    static constexpr const char* SECTION = "KolvexThresholds";
    static constexpr double RAD_TO_DEG = 57.29577951308232;
    static constexpr double DEG_TO_RAD = 0.017453292519943295;

    /// The defaults.
    TKolvexThresholds();

    /// GyroTF 1.0; azimuth 1.5 and 1.0; inclination 0.1 and 0.05; tool face
    /// 0.2 and 0.1 (degrees: maximum average error, maximum standard
    /// deviation).
    void vSetDefaults();
    /// Reads "GyroTF", then "<angle>.MaxError" and "<angle>.MaxStdDev" for
    /// Azimuth, Inclin and ToolFace (degrees); a key that is missing or
    /// holds no number leaves its value.
    void vLoad(const plat::IniFile& ini);
    /// Writes the seven keys in the same order, in degrees.
    void vSave(plat::IniFile& ini) const;

    double GyroTF = 0;
    TKolvexAngleLimits Azimuth;
    TKolvexAngleLimits Inclin;
    TKolvexAngleLimits ToolFace;
};
