/*
 * Decides where survey data is written. The four keys are read from the settings INI. With a root
 * folder set, the path is root, then the tool-line folder if any, then the file-safe serial, then
 * the debug folder, then today's date as year-month-day; the path is created on demand. With no
 * root, the option settings' survey folder is used. vApplyOutputDirectory stores the result back
 * into the option settings.
 */
#include "Application/Settings/OutputDirectorySettings.h"

#include <exception>

#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/FileNames.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"

TOutputDirectorySettings::TOutputDirectorySettings(TSettingsManager& settings, TQZTool& tool)
    : m_settings(settings), m_tool(tool) {}

// Adds the section with the four keys empty only when the file lacks the section; an existing
// section is left as it is. Errors are logged, never thrown, since this runs in a destructor.
TOutputDirectorySettings::~TOutputDirectorySettings() {
    try {
        plat::IniFile ini(m_settings.sGetSettingsIniPath());
        if (ini.sectionExists(SECTION))
            return;
        plat::IniFile::Batch batch(ini);
        for (const char* key : {ROOT_KEY, QZ1_KEY, CONTINUOUS_KEY, WK1_KEY})
            ini.writeString(SECTION, key, "");
        batch.commit();
    } catch (const std::exception& e) {
        if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
            log->vLogError(std::string("Output folder keys not written: ") + e.what(), __FILE__, __LINE__);
    }
}

void TOutputDirectorySettings::vLoad() {
    const plat::IniFile ini(m_settings.sGetSettingsIniPath());
    const plat::IniFile::Batch batch(ini);
    // A missing key keeps the current value.
    m_root = ini.readString(SECTION, ROOT_KEY, m_root);
    m_qz1Folder = ini.readString(SECTION, QZ1_KEY, m_qz1Folder);
    m_continuousFolder = ini.readString(SECTION, CONTINUOUS_KEY, m_continuousFolder);
    m_wk1Folder = ini.readString(SECTION, WK1_KEY, m_wk1Folder);
}

std::string TOutputDirectorySettings::sGetToolLineFolder() const {
    // A QZ1 tool always uses its own folder; a continuous tool uses the WK1 folder only when its
    // serial begins with the first character of WK1_PREFIX. Any other tool gets no line folder.
    if (m_tool.bIsQZ1())
        return m_qz1Folder;
    if (m_tool.bSupportsContinuous()) {
        const std::string serial = m_tool.sGetSerialNumber();
        return !serial.empty() && serial[0] == WK1_PREFIX[0] ? m_wk1Folder : m_continuousFolder;
    }
    return {};
}

std::string TOutputDirectorySettings::sGetOutputDirectory() const {
    // With no root, no folder is created here.
    if (m_root.empty())
        return m_settings.OptionSettings->sGetSurveyDataDirectory();
    std::string path = m_root;
    const std::string line = sGetToolLineFolder();
    if (!line.empty())
        path = plat::path::combine(path, line);
    path = plat::path::combine(path, sSafeFileName(m_tool.sGetSerialNumber()));
    path = plat::path::combine(path, DEBUG_FOLDER);
    path = plat::path::combine(path,
                               plat::formatDateTime("yyyy-mm-dd", plat::localTime(plat::clock().nowUnix())));
    // A folder that is missing and cannot be created throws EInOutError, so a path that does not
    // exist is never returned.
    if (!plat::directoryExists(path) && !plat::forceDirectories(path))
        throw plat::EInOutError("Unable to create the output folder " + path);
    return path;
}

void TOutputDirectorySettings::vApplyOutputDirectory() {
    // If sGetOutputDirectory throws, the stored survey folder is left unchanged.
    m_settings.OptionSettings->vSetSurveyDataDirectory(sGetOutputDirectory());
}
