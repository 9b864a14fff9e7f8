#pragma once
// Where things live: the data folder of the settings ini, the folder of the
// survey data files, the survey name (also sent to the tool in a fixed
// 32-byte field) and the depth tracker's port; the survey file's path, the
// checks before a survey starts (writable, overwrite confirmed) and the
// error texts of the settings dialog. The survey name becomes part of a
// file path, so names that could leave the survey folder are refused.

#include <cstdint>
#include <string>

#include "Platform/Mutex.h"

namespace plat {
class IniFile;
class JsonObject;
class JsonValue;
} // namespace plat

class TOptionSettings {
public:
    static constexpr const char* SETTINGS_INI = "OrvaneSettings.ini";
    static constexpr const char* SURVEY_EXTENSION = ".qzd";
    static constexpr const char* DEFAULT_NAME_FORMAT = "yyyy-mm-dd hhnnss";
    static constexpr const char* MAKER_FOLDER = "Vendrake";
    static constexpr const char* DEFAULT_DATA_FOLDER = "Tessavar";
    /// Bytes of the tool's survey-name field.
    static constexpr size_t SURVEY_NAME_BYTES = 32;
    static constexpr int32_t DEFAULT_DEPTH_TRACKER_PORT = 52487;

    explicit TOptionSettings(std::string dataFolder);
    TOptionSettings(const TOptionSettings&) = delete;
    TOptionSettings& operator=(const TOptionSettings&) = delete;

    void vSetDefaults();
    void vSaveIni(plat::IniFile& ini);
    bool bLoadIni(const plat::IniFile& ini);
    void vWriteJson(plat::JsonObject& obj) const;
    /// Takes "Name" under the same rules as a typed name; an unsafe name is
    /// refused (the operator is told, the old name kept) and gives false.
    bool bReadJson(const plat::JsonValue* value);

    /// Empty when the name is safe as part of a file name, else the reason.
    static std::string sCheckSurveyName(const std::string& name);
    /// Refuses an unsafe name (false, nothing changed). Otherwise a name that
    /// differs from the stored one clears the overwrite confirmation, and the
    /// name is cut to 32 bytes at a character boundary.
    bool bSetSurveyName(const std::string& text);
    void vSetSurveyName(const std::string& text) { bSetSurveyName(text); }
    std::string sGetSurveyName() const;
    /// The name padded with blanks to 32 bytes: the form sent to the tool.
    std::string sGetPaddedSurveyName() const;
    void vSetSurveyDataDirectory(const std::string& folder);
    std::string sGetSurveyDataDirectory() const;
    std::string sGetSurveyFilePath() const;
    std::string sGetSurveyFilePathExt(const std::string& extension) const;
    std::string sGetSettingsIniPath() const;
    std::string sGetDataFolder() const;
    int32_t iGetDepthTrackerPort() const;
    void vSetDepthTrackerPort(int32_t port);
    bool bIsOverwriteConfirmed() const;
    /// Marks the survey file as confirmed for overwriting (a started survey
    /// saves into it without asking); a changed name or folder clears it.
    void vSetOverwriteConfirmed(bool confirmed);

    static std::string sDefaultSurveyName();
    static std::string sGetCommonAppDataFolder(const std::string& subFolder);
    static std::string sGetProgramDataFolder();

    bool bCanWriteSurveyFile(bool showMessage) const;
    bool bConfirmOverwrite(bool ask);
    bool bIsSurveyFileValid(bool ask);
    std::string sGetSurveyNameError() const;
    std::string sGetSurveyDirectoryError();

private:
    template <class Self, class Op> static void forEachValue(Self& self, Op&& op);

    mutable TMutex m_mutex;
    const std::string DataFolder;
    // Defaults and ini keys: the value list in the source.
    std::string SurveyDataDirectory;
    std::string SurveyName;
    bool bOverwriteConfirmed{};
    int32_t DepthTrackerPort{};
};
