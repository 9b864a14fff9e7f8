#pragma once
// Where the check's files go: section "KolvexOutputDirectories" of the
// device library's settings file names an output root and a folder for
// each tool line. With a root set, a check's survey data directory becomes
// root/<tool line folder>/<serial number>/GyroDebug/<yyyy-mm-dd> (made when
// missing); without one the survey data directory stays as it is. The
// section is written, empty, the first time the program ends without it, so
// the operator finds the keys to fill in; the values are never written back.
//
// Made with the controller and used on the GUI thread. The settings manager
// and the tool are not owned and outlive it.

#include <string>

class TQZTool;
class TSettingsManager;

class TOutputDirectorySettings {
public:
    static constexpr const char* SECTION = "KolvexOutputDirectories";
    static constexpr const char* ROOT_KEY = "Root";
    static constexpr const char* QZ1_KEY = "Veldrin";
    static constexpr const char* CONTINUOUS_KEY = "Brevant";
    static constexpr const char* WK1_KEY = "Ostrine";
    /// The model prefix whose first letter marks a WK1 tool.
    static constexpr const char* WK1_PREFIX = "WK1";
    static constexpr const char* DEBUG_FOLDER = "GyroDebug";

    TOutputDirectorySettings(TSettingsManager& settings, TQZTool& tool);
    /// Writes the section with its four keys empty when the settings file
    /// has none (a failure is logged, never raised); an existing section is
    /// left as it is.
    virtual ~TOutputDirectorySettings();
    TOutputDirectorySettings(const TOutputDirectorySettings&) = delete;
    TOutputDirectorySettings& operator=(const TOutputDirectorySettings&) = delete;

    /// Reads the four keys (a missing key keeps the value held).
    void vLoad();
    /// The folder name of the connected tool's line: the QZ1 folder, the
    /// WK1 folder or the folder of the other continuous-capable tools;
    /// empty for any other tool.
    std::string sGetToolLineFolder() const;
    /// Without a root: the survey data directory. Else the dated folder
    /// under the root, made with its parents when missing
    /// (plat::EInOutError naming it when it cannot be made). The serial
    /// number is made safe for a folder name first.
    std::string sGetOutputDirectory() const;
    /// The survey data directory := sGetOutputDirectory().
    void vApplyOutputDirectory();

    const std::string& sGetRoot() const { return m_root; }

protected:
    TSettingsManager& GetSettingsManager() const { return m_settings; }
    TQZTool& GetTool() const { return m_tool; }

private:
    std::string m_root;
    std::string m_qz1Folder;
    std::string m_continuousFolder;
    std::string m_wk1Folder;
    TSettingsManager& m_settings;
    TQZTool& m_tool;
};
