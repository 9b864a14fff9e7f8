#pragma once
// Values the program keeps from one run to the next in section
// "StickyKolvexer" of the device library's settings file: the survey
// latitude as the operator last typed it, and the truth values the main
// window keeps there (whether the rig panel is shown). Also the output
// folders (its base).
//
// Made by the controller, which reads the values at once, and freed by it,
// which writes the latitude back. GUI thread. The settings manager, the
// tool and the log are not owned and outlive it.

#include <string>

#include "Application/Settings/OutputDirectorySettings.h"

class TLogFile;

class TStickyKolvexSettings : public TOutputDirectorySettings {
public:
    static constexpr const char* SECTION = "StickyKolvexer";
    static constexpr const char* LATITUDE_KEY = "Latitude";
    static constexpr const char* SHOW_RIG_KEY = "ShowCalRigSetup";

    /// Reads the output folders and the latitude. softwareLog: where
    /// failures are logged; null takes the log manager's software log.
    TStickyKolvexSettings(TSettingsManager& settings, TQZTool& tool, TLogFile* softwareLog = nullptr);
    /// Writes the latitude (a failure is logged, never raised).
    ~TStickyKolvexSettings() override;

    /// The output folders, then "Latitude" with the survey's latitude text
    /// as default, given to the survey settings (a text that is no latitude
    /// leaves the one held).
    void vLoad();
    /// Writes the survey's latitude text as "Latitude".
    void vSave();
    void vWriteBool(const std::string& key, bool value);
    /// The value under the key, or the default when there is none.
    bool bReadBool(const std::string& key, bool defaultValue) const;

private:
    TLogFile* m_softwareLog;
};
