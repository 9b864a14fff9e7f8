#include "DeviceLibrary/DeviceSettings/MovementProfileSettings.h"

#include <cmath>

#include "DeviceLibrary/DeviceSettings/SettingsNotice.h"
#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"

// ---- TMovementThresholdSettings ----

TMovementThresholdSettings::TMovementThresholdSettings() {
    vSetDefaults();
}

TMovementThresholdSettings::TMovementThresholdSettings(const TMovementThresholdSettings& other) {
    *this = other;
}

TMovementThresholdSettings& TMovementThresholdSettings::operator=(const TMovementThresholdSettings& other) {
    if (this == &other)
        return *this;
    double v[8];
    {
        TMXLock lock(other.m_mutex);
        v[0] = other.NSAccelMean;
        v[1] = other.NSAccelStdDev;
        v[2] = other.NSGyroMean;
        v[3] = other.NSGyroStdDev;
        v[4] = other.SPAccelMean;
        v[5] = other.SPAccelStdDev;
        v[6] = other.SPGyroMean;
        v[7] = other.SPGyroStdDev;
    }
    TMXLock lock(m_mutex);
    NSAccelMean = v[0];
    NSAccelStdDev = v[1];
    NSGyroMean = v[2];
    NSGyroStdDev = v[3];
    SPAccelMean = v[4];
    SPAccelStdDev = v[5];
    SPGyroMean = v[6];
    SPGyroStdDev = v[7];
    return *this;
}

void TMovementThresholdSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    NSAccelMean = 0.25;
    NSAccelStdDev = 0.25;
    NSGyroMean = 1.0;
    NSGyroStdDev = 0.5;
    SPAccelMean = 0.003;
    SPAccelStdDev = 0.003;
    SPGyroMean = 0.35;
    SPGyroStdDev = 0.07;
}

void TMovementThresholdSettings::vSaveIni(plat::IniFile& ini, const std::string& section) const {
    TMXLock lock(m_mutex);
    vWriteIniFloat(ini, section, "NSAccelMean", NSAccelMean);
    vWriteIniFloat(ini, section, "NSGyroMean", NSGyroMean);
    vWriteIniFloat(ini, section, "NSAccelStdDev", NSAccelStdDev);
    vWriteIniFloat(ini, section, "NSGyroStdDev", NSGyroStdDev);
    vWriteIniFloat(ini, section, "SPAccelMean", SPAccelMean);
    vWriteIniFloat(ini, section, "SPGyroMean", SPGyroMean);
    vWriteIniFloat(ini, section, "SPAccelStdDev", SPAccelStdDev);
    vWriteIniFloat(ini, section, "SPGyroStdDev", SPGyroStdDev);
}

void TMovementThresholdSettings::vLoadIni(const plat::IniFile& ini, const std::string& section) {
    TMXLock lock(m_mutex);
    NSAccelMean = dReadIniFloat(ini, section, "NSAccelMeanDefault", NSAccelMean);
    NSGyroMean = dReadIniFloat(ini, section, "NSGyroMeanDefault", NSGyroMean);
    NSAccelStdDev = dReadIniFloat(ini, section, "NSAccelStdDevDefault", NSAccelStdDev);
    NSGyroStdDev = dReadIniFloat(ini, section, "NSGyroStdDevDefault", NSGyroStdDev);
    SPAccelMean = dReadIniFloat(ini, section, "SPAccelMean", SPAccelMean);
    SPGyroMean = dReadIniFloat(ini, section, "SPGyroMean", SPGyroMean);
    SPAccelStdDev = dReadIniFloat(ini, section, "SPAccelStdDev", SPAccelStdDev);
    SPGyroStdDev = dReadIniFloat(ini, section, "SPGyroStdDev", SPGyroStdDev);
}

double TMovementThresholdSettings::dGetNSAccelMean() const {
    TMXLock lock(m_mutex);
    return NSAccelMean;
}
double TMovementThresholdSettings::dGetNSGyroMean() const {
    TMXLock lock(m_mutex);
    return NSGyroMean;
}
double TMovementThresholdSettings::dGetNSAccelStdDev() const {
    TMXLock lock(m_mutex);
    return NSAccelStdDev;
}
double TMovementThresholdSettings::dGetNSGyroStdDev() const {
    TMXLock lock(m_mutex);
    return NSGyroStdDev;
}
double TMovementThresholdSettings::dGetSPAccelMean() const {
    TMXLock lock(m_mutex);
    return SPAccelMean;
}
double TMovementThresholdSettings::dGetSPGyroMean() const {
    TMXLock lock(m_mutex);
    return SPGyroMean;
}
double TMovementThresholdSettings::dGetSPAccelStdDev() const {
    TMXLock lock(m_mutex);
    return SPAccelStdDev;
}
double TMovementThresholdSettings::dGetSPGyroStdDev() const {
    TMXLock lock(m_mutex);
    return SPGyroStdDev;
}

int32_t TMovementThresholdSettings::iGetNSAccelMeanCounts() const {
    return iTruncToInt32(dGetNSAccelMean() * ACCEL_COUNTS);
}
int32_t TMovementThresholdSettings::iGetNSAccelStdDevCounts() const {
    return iTruncToInt32(dGetNSAccelStdDev() * ACCEL_COUNTS);
}
int32_t TMovementThresholdSettings::iGetNSGyroMeanCounts() const {
    return iTruncToInt32(dGetNSGyroMean() * GYRO_COUNTS);
}
int32_t TMovementThresholdSettings::iGetNSGyroStdDevCounts() const {
    return iTruncToInt32(dGetNSGyroStdDev() * GYRO_COUNTS);
}

// ---- TMovementProfileSettings ----

std::string TMovementProfileSettings::sGetProfilePath() const {
    return plat::path::combine(m_folder, FILE_NAME);
}

void TMovementProfileSettings::vLoadProfiles(const std::string& folder) {
    m_folder = folder;
    plat::IniFile ini(sGetProfilePath());
    const std::vector<std::string> sections = ini.readSections();
    if (sections.empty()) {
        vWriteDefaultProfile();
        return;
    }
    // The working set is not reset between sections: a key missing from a
    // section keeps the value read from the section before it.
    for (const std::string& name : sections) {
        m_working.vLoadIni(ini, name);
        vAddProfile(name, m_working);
    }
    vSelectProfile(ini.readString(LAST_SELECTED, "Name", m_activeName));
}

void TMovementProfileSettings::vSaveProfiles() {
    if (m_folder.empty())
        return;
    plat::IniFile ini(sGetProfilePath());
    for (const auto& [name, thresholds] : m_profiles)
        thresholds.vSaveIni(ini, name);
    ini.writeString(LAST_SELECTED, "Name", m_activeName);
}

void TMovementProfileSettings::vSetDefaults() {
    m_working.vSetDefaults();
    vAddProfile(DEFAULT_PROFILE, m_working);
    vSelectProfile(DEFAULT_PROFILE);
}

void TMovementProfileSettings::vWriteDefaultProfile() {
    m_working.vSetDefaults();
    plat::IniFile ini(sGetProfilePath());
    try {
        m_working.vSaveIni(ini, DEFAULT_PROFILE);
    } catch (const std::exception& e) {
        // The profile still serves from memory; the next save tries again.
        settings_notice::vLogError("Could not write the movement profiles to " + ini.fileName() + ": " +
                                       e.what(),
                                   __FILE__, __LINE__);
    }
    vAddProfile(DEFAULT_PROFILE, m_working);
    vSelectProfile(DEFAULT_PROFILE);
}

void TMovementProfileSettings::vAddProfile(const std::string& name,
                                           const TMovementThresholdSettings& thresholds) {
    if (name == LAST_SELECTED)
        return;
    m_profiles.try_emplace(name, thresholds);
}

void TMovementProfileSettings::vSelectProfile(const std::string& name) {
    if (!m_profiles.empty())
        m_activeName = name;
}

const TMovementThresholdSettings& TMovementProfileSettings::GetActiveProfile() const {
    if (m_activeName.empty())
        throw plat::EArgumentNilException("No Movement Profile Set");
    const auto it = m_profiles.find(m_activeName);
    if (it == m_profiles.end())
        throw plat::EResNotFound("Active Profile not found: " + m_activeName);
    return it->second;
}
