#pragma once
// Movement thresholds sent to the tool during survey set-up (limits on the
// mean and standard deviation of the accelerometer and gyro readings, one
// group for north-seeking measurements, one "SP" group), and the named
// profiles of them kept in "MovementProfiles.ini" beside the settings ini.

#include <cstdint>
#include <map>
#include <string>

#include "Platform/Mutex.h"

namespace plat {
class IniFile;
}

/// One set of the eight thresholds; guarded by its own mutex. A copy has a
/// mutex of its own.
class TMovementThresholdSettings {
public:
    TMovementThresholdSettings();
    TMovementThresholdSettings(const TMovementThresholdSettings& other);
    TMovementThresholdSettings& operator=(const TMovementThresholdSettings& other);

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini, const std::string& section) const;
    /// Reads the four north-seeking values from the keys with the suffix
    /// "Default" and the four "SP" values from the keys the saver writes.
    void vLoadIni(const plat::IniFile& ini, const std::string& section);

    double dGetNSAccelMean() const;
    double dGetNSGyroMean() const;
    double dGetNSAccelStdDev() const;
    double dGetNSGyroStdDev() const;
    double dGetSPAccelMean() const;
    double dGetSPGyroMean() const;
    double dGetSPAccelStdDev() const;
    double dGetSPGyroStdDev() const;

    /// The values in the tool's integer scales (2^25/10 for accelerometer,
    /// 2^26/1000 for gyro values), truncated toward zero.
    int32_t iGetNSAccelMeanCounts() const;
    int32_t iGetNSAccelStdDevCounts() const;
    int32_t iGetNSGyroMeanCounts() const;
    int32_t iGetNSGyroStdDevCounts() const;

    static constexpr double ACCEL_COUNTS = 3355443.2;
    static constexpr double GYRO_COUNTS = 67108.864;

    /// The eight values, copied as one. Defaults and ini keys: the value
    /// list in the source.
    struct TValues {
        double NSAccelMean;
        double NSAccelStdDev;
        double NSGyroMean;
        double NSGyroStdDev;
        double SPAccelMean;
        double SPAccelStdDev;
        double SPGyroMean;
        double SPGyroStdDev;
    };

private:
    double value(double TValues::*field) const;

    TValues m_values{};
    mutable TMutex m_mutex;
};

/// The named profiles and the active one. No mutex of its own: the survey
/// settings hold theirs while they load, save or reset it.
class TMovementProfileSettings {
public:
    static constexpr const char* FILE_NAME = "MovementProfiles.ini";
    static constexpr const char* DEFAULT_PROFILE = "Default";
    static constexpr const char* LAST_SELECTED = "LastSelectedProfile";

    TMovementProfileSettings() = default;
    TMovementProfileSettings(const TMovementProfileSettings&) = delete;
    TMovementProfileSettings& operator=(const TMovementProfileSettings&) = delete;

    /// A profile read from the file replaces one of the same name already
    /// held (the built-in "Default" among them).
    void vLoadProfiles(const std::string& folder);
    void vSaveProfiles();
    void vSetDefaults();
    void vWriteDefaultProfile();
    void vAddProfile(const std::string& name, const TMovementThresholdSettings& thresholds);
    void vSelectProfile(const std::string& name);
    /// The active profile itself. Throws EArgumentNilException when none is
    /// selected, EResNotFound when the active name names no profile.
    const TMovementThresholdSettings& GetActiveProfile() const;

    const std::map<std::string, TMovementThresholdSettings>& GetProfiles() const { return m_profiles; }
    const std::string& sGetActiveName() const { return m_activeName; }
    const std::string& sGetFolder() const { return m_folder; }
    std::string sGetProfilePath() const;

private:
    void vStoreProfile(const std::string& name, const TMovementThresholdSettings& thresholds, bool replace);

    std::map<std::string, TMovementThresholdSettings> m_profiles;
    std::string m_activeName;
    TMovementThresholdSettings m_working;
    std::string m_folder;
};
