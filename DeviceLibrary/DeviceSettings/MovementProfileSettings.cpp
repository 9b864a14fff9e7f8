/*
 * Holds movement-threshold sets and named profiles of them. TMovementThresholdSettings keeps eight
 * mean and standard-deviation thresholds for accelerometer and gyro behind its own mutex.
 * VALUE_KEYS drives its defaults, saving and loading. TMovementProfileSettings maps profile names
 * to threshold sets and loads them from one file in a folder. An empty file is seeded with the
 * default profile. The name of the last selected profile is kept in the LAST_SELECTED section,
 * which is never taken as a profile.
 */
#include "DeviceLibrary/DeviceSettings/MovementProfileSettings.h"

#include "DeviceLibrary/DeviceSettings/SettingsNumbers.h"
#include "DeviceLibrary/Logging/SettingsNotice.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"

namespace {

/// Each value with the key the saver writes, the key the loader reads (the
/// north-seeking values are read from keys with the suffix "Default") and its
/// default, in the order the keys are written.
const struct {
    const char* savedKey;
    const char* readKey;
    // A pointer to a TValues member, so one loop can reach each field through m_values.*field.
    double TMovementThresholdSettings::TValues::*field;
    double def;
} VALUE_KEYS[] = {
    {"NSAccelMean", "NSAccelMeanDefault", &TMovementThresholdSettings::TValues::NSAccelMean, 0.25},
    {"NSGyroMean", "NSGyroMeanDefault", &TMovementThresholdSettings::TValues::NSGyroMean, 1.0},
    {"NSAccelStdDev", "NSAccelStdDevDefault", &TMovementThresholdSettings::TValues::NSAccelStdDev, 0.25},
    {"NSGyroStdDev", "NSGyroStdDevDefault", &TMovementThresholdSettings::TValues::NSGyroStdDev, 0.5},
    {"SPAccelMean", "SPAccelMean", &TMovementThresholdSettings::TValues::SPAccelMean, 0.003},
    {"SPGyroMean", "SPGyroMean", &TMovementThresholdSettings::TValues::SPGyroMean, 0.35},
    {"SPAccelStdDev", "SPAccelStdDev", &TMovementThresholdSettings::TValues::SPAccelStdDev, 0.003},
    {"SPGyroStdDev", "SPGyroStdDev", &TMovementThresholdSettings::TValues::SPGyroStdDev, 0.07},
};

} // namespace

// ---- TMovementThresholdSettings ----

TMovementThresholdSettings::TMovementThresholdSettings() {
    // Every threshold starts from its VALUE_KEYS default.
    vSetDefaults();
}

// Goes through operator=, so only the values are copied; each object keeps its own mutex.
TMovementThresholdSettings::TMovementThresholdSettings(const TMovementThresholdSettings& other) {
    *this = other;
}

TMovementThresholdSettings& TMovementThresholdSettings::operator=(const TMovementThresholdSettings& other) {
    if (this == &other)
        return *this;
    // The source is copied under its own lock, which is released before this object's lock is
    // taken. The two mutexes are never held together, so opposite assignments from two threads
    // cannot block each other.
    TValues v;
    {
        TMXLock lock(other.m_mutex);
        v = other.m_values;
    }
    TMXLock lock(m_mutex);
    m_values = v;
    return *this;
}

void TMovementThresholdSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    for (const auto& k : VALUE_KEYS)
        m_values.*k.field = k.def;
}

void TMovementThresholdSettings::vSaveIni(plat::IniFile& ini, const std::string& section) const {
    TMXLock lock(m_mutex);
    plat::IniFile::Batch batch(ini);
    // Values are written under the saved keys in table order, inside one batch that is committed
    // only after every write returns.
    for (const auto& k : VALUE_KEYS)
        vWriteIniFloat(ini, section, k.savedKey, m_values.*k.field);
    batch.commit();
}

void TMovementThresholdSettings::vLoadIni(const plat::IniFile& ini, const std::string& section) {
    TMXLock lock(m_mutex);
    const plat::IniFile::Batch batch(ini);
    for (const auto& k : VALUE_KEYS)
        m_values.*k.field = dReadIniFloat(ini, section, k.readKey, m_values.*k.field);
}

double TMovementThresholdSettings::value(double TValues::*field) const {
    // Each getter takes the lock on its own, so two getter calls may see values from different
    // updates.
    return locked(m_mutex, [&] { return m_values.*field; });
}

double TMovementThresholdSettings::dGetNSAccelMean() const {
    return value(&TValues::NSAccelMean);
}
double TMovementThresholdSettings::dGetNSGyroMean() const {
    return value(&TValues::NSGyroMean);
}
double TMovementThresholdSettings::dGetNSAccelStdDev() const {
    return value(&TValues::NSAccelStdDev);
}
double TMovementThresholdSettings::dGetNSGyroStdDev() const {
    return value(&TValues::NSGyroStdDev);
}
double TMovementThresholdSettings::dGetSPAccelMean() const {
    return value(&TValues::SPAccelMean);
}
double TMovementThresholdSettings::dGetSPGyroMean() const {
    return value(&TValues::SPGyroMean);
}
double TMovementThresholdSettings::dGetSPAccelStdDev() const {
    return value(&TValues::SPAccelStdDev);
}
double TMovementThresholdSettings::dGetSPGyroStdDev() const {
    return value(&TValues::SPGyroStdDev);
}

int32_t TMovementThresholdSettings::iGetNSAccelMeanCounts() const {
    // Only the north-seeking thresholds have count forms: the value is scaled by ACCEL_COUNTS or
    // GYRO_COUNTS and passed to iTruncToInt32().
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
    // The folder is stored first because sGetProfilePath() and every later save use it.
    m_folder = folder;
    plat::IniFile ini(sGetProfilePath());
    const plat::IniFile::Batch batch(ini);
    const std::vector<std::string> sections = ini.readSections();
    // A file with no sections gets the default profile written and selected, and nothing else is
    // loaded.
    if (sections.empty()) {
        vWriteDefaultProfile();
        return;
    }
    // The working set is not reset between sections: a key missing from a
    // section keeps the value read from the section before it.
    for (const std::string& name : sections) {
        // The LAST_SELECTED section also appears in sections and is read into m_working, but
        // vStoreProfile() refuses its name.
        m_working.vLoadIni(ini, name);
        // What the file holds is the user's: it replaces the built-in
        // profile of that name, or the next save would write over it.
        vStoreProfile(name, m_working, true);
    }
    // Without a stored name the current active name is kept. The name is not checked against
    // m_profiles, so GetActiveProfile() throws if it is absent.
    vSelectProfile(ini.readString(LAST_SELECTED, "Name", m_activeName));
}

void TMovementProfileSettings::vSaveProfiles() {
    // Before vLoadProfiles() there is no folder, and nothing is written.
    if (m_folder.empty())
        return;
    plat::IniFile ini(sGetProfilePath());
    plat::IniFile::Batch batch(ini);
    // Every profile is written to the section of its name, followed by the selected name, all in
    // one committed batch.
    for (const auto& [name, thresholds] : m_profiles)
        thresholds.vSaveIni(ini, name);
    ini.writeString(LAST_SELECTED, "Name", m_activeName);
    batch.commit();
}

void TMovementProfileSettings::vSetDefaults() {
    m_working.vSetDefaults();
    // vAddProfile() does not replace an existing profile, so an existing profile of this name
    // keeps its values and is selected as it is.
    vAddProfile(DEFAULT_PROFILE, m_working);
    vSelectProfile(DEFAULT_PROFILE);
}

void TMovementProfileSettings::vWriteDefaultProfile() {
    m_working.vSetDefaults();
    plat::IniFile ini(sGetProfilePath());
    try {
        // The file is written before the profile is added, so a failed write still leaves the
        // default profile in memory and selected.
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
    vStoreProfile(name, thresholds, false);
}

void TMovementProfileSettings::vStoreProfile(const std::string& name,
                                             const TMovementThresholdSettings& thresholds, bool replace) {
    // A profile of this name would share the section that holds the selected name, so it is
    // dropped.
    if (name == LAST_SELECTED)
        return;
    // replace overwrites an entry of the same name; otherwise an existing entry is kept as it is.
    if (replace)
        m_profiles.insert_or_assign(name, thresholds);
    else
        m_profiles.try_emplace(name, thresholds);
}

void TMovementProfileSettings::vSelectProfile(const std::string& name) {
    // Selection is ignored while no profile exists; the name is not checked against the map.
    if (!m_profiles.empty())
        m_activeName = name;
}

const TMovementThresholdSettings& TMovementProfileSettings::GetActiveProfile() const {
    // An empty active name and a name with no profile throw different exceptions.
    if (m_activeName.empty())
        throw plat::EArgumentNilException("No Movement Profile Set");
    const auto it = m_profiles.find(m_activeName);
    if (it == m_profiles.end())
        throw plat::EResNotFound("Active Profile not found: " + m_activeName);
    return it->second;
}
