/*
 * Loads and saves the application settings file, handing one INI object to the thresholds, the rig
 * presenter and the check presenter in turn. Loading isolates each part's failure, logs it,
 * redraws both views regardless, and rethrows the first error at the end. Saving writes all parts
 * inside one batch that is committed only at the end.
 */
#include "Application/Settings/KolvexSettings.h"

#include <exception>
#include <functional>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"

TKolvexSettings::TKolvexSettings(TCalRigPresenter& rigPresenter, TKolvexPresenter& checkPresenter)
    : m_rigPresenter(rigPresenter), m_checkPresenter(checkPresenter) {
    m_thresholds.vSetDefaults();
}

std::string TKolvexSettings::sGetPath(const std::string& workingFolder) {
    return plat::path::combine(workingFolder, FILE_NAME);
}

void TKolvexSettings::vLoad(const std::string& workingFolder) {
    const std::string path = sGetPath(workingFolder);
    plat::IniFile ini(path);
    const plat::IniFile::Batch batch(ini);
    std::exception_ptr first;
    // Each part's std::exception is logged with the file path and kept only if it is the first, so
    // later parts still load.
    auto part = [&](const char* what, const std::function<void()>& load) {
        try {
            load();
        } catch (const std::exception& e) {
            if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
                log->vLogError(std::string(what) + " not read from " + path + ": " + e.what(), __FILE__,
                               __LINE__);
            if (!first)
                first = std::current_exception();
        }
    };
    part("Thresholds", [&] { m_thresholds.vLoad(ini); });
    part("Rig settings", [&] { m_rigPresenter.vLoadSettings(ini); });
    // Refreshes run even when the part before them failed, so the views show whatever was read.
    m_rigPresenter.vRefresh();
    part("Directions", [&] { m_checkPresenter.vLoadDirections(ini); });
    m_checkPresenter.vRefresh();
    if (first)
        std::rethrow_exception(first);
}

void TKolvexSettings::vSave(const std::string& workingFolder) {
    plat::IniFile ini(sGetPath(workingFolder));
    plat::IniFile::Batch batch(ini);
    m_thresholds.vSave(ini);
    m_rigPresenter.vSaveSettings(ini);
    m_checkPresenter.vSaveDirections(ini);
    // If any save step throws, commit is never reached.
    batch.commit();
}
