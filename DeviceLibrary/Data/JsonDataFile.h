#pragma once
// Writes the survey data file: one JSON object holding the collected survey
// data, then the "Settings", "ToolInfo" and "Calibration" blocks. The file
// is written whole into a temporary file beside it and renamed over the old
// one, so a failed save never leaves a cut-off survey file; the station
// arrays are streamed into the text without building their tree.
//
// Runs on the tool thread after each measurement and at the end of a memory
// survey; the collected data and the blocks lock themselves while they write.

#include <string>

class TCollectedData;
class TQZTool;
class TSettingsManager;

class TJsonDataFile {
public:
    /// None is owned.
    TJsonDataFile(TCollectedData& data, TSettingsManager& settings, TQZTool& tool);

    /// The file's whole text.
    std::string sGetText() const;
    /// Creates or replaces the file. Raises plat::EInOutError when it cannot
    /// be written (a missing folder, say); the old file is then left as it was.
    void vSaveToFile(const std::string& path) const;
    /// The survey file of the settings: the survey name with ".qzd".
    void vSave() const;
    /// The memory survey's file: the survey name with "-memory.tdlg".
    void vSaveMemory() const;

    static constexpr const char* MEMORY_SUFFIX = "-memory.tdlg";

private:
    TCollectedData& m_data;
    TSettingsManager& m_settings;
    TQZTool& m_tool;
};
