/*
 * Each read or write opens the device library's settings ini afresh through plat::IniFile under
 * SECTION, so nothing is cached between calls apart from the latitude handed to the survey
 * settings. Loading runs the output-directory base first. Saving happens in the destructor, inside
 * a catch that logs the failure rather than throwing.
 */
#include "Application/Settings/StickyKolvexSettings.h"

#include <exception>

#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "Platform/IniFile.h"

TStickyKolvexSettings::TStickyKolvexSettings(TSettingsManager& settings, TQZTool& tool, TLogFile* softwareLog)
    : TOutputDirectorySettings(settings, tool),
      m_softwareLog(softwareLog ? softwareLog : TLogManager::pGetInstance()->pGetSoftwareLog()) {
    vLoad();
}

TStickyKolvexSettings::~TStickyKolvexSettings() {
    try {
        vSave();
    } catch (const std::exception& e) {
        if (m_softwareLog)
            m_softwareLog->vLogError(std::string("Latitude not kept for the next run: ") + e.what(), __FILE__,
                                     __LINE__);
    }
}

void TStickyKolvexSettings::vLoad() {
    TOutputDirectorySettings::vLoad();
    TSurveySettings& survey = *GetSettingsManager().SurveySettings;
    const plat::IniFile ini(GetSettingsManager().sGetSettingsIniPath());
    // The survey's current latitude text is the default, so a missing key gives back the value
    // already held.
    const std::string latitude = ini.readString(SECTION, LATITUDE_KEY, survey.sGetInputLat());
    survey.bSetLatitudeText(latitude);
}

void TStickyKolvexSettings::vSave() {
    plat::IniFile ini(GetSettingsManager().sGetSettingsIniPath());
    ini.writeString(SECTION, LATITUDE_KEY, GetSettingsManager().SurveySettings->sGetInputLat());
}

void TStickyKolvexSettings::vWriteBool(const std::string& key, bool value) {
    plat::IniFile ini(GetSettingsManager().sGetSettingsIniPath());
    ini.writeBool(SECTION, key, value);
}

bool TStickyKolvexSettings::bReadBool(const std::string& key, bool defaultValue) const {
    const plat::IniFile ini(GetSettingsManager().sGetSettingsIniPath());
    return ini.readBool(SECTION, key, defaultValue);
}
