/*
 * Holds the survey name, the survey data folder, the depth tracker port and an overwrite-confirmed
 * flag under one mutex, with the settings ini's data folder fixed at construction. The value list
 * in forEachValue drives reset, ini save and ini load. The survey name travels only through the
 * data files' JSON, where it is checked the same way as a typed name. Setting a different name or
 * folder clears the overwrite confirmation. The checks before a survey (bIsSurveyFileValid and the
 * error texts) combine the name check, an open-for-append test and the overwrite question.
 */
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "DeviceLibrary/DeviceSettings/SettingsKeys.h"
#include "DeviceLibrary/Logging/SettingsNotice.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/DateTime.h"
#include "Platform/Dialogs.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {
const char* const SECTION = "OptionSettings";
/// The key of the survey name in the data files' "Settings" block.
const char* const JSON_NAME = "Name";
} // namespace

TOptionSettings::TOptionSettings(std::string dataFolder) : DataFolder(std::move(dataFolder)) {
    // The defaults are filled at once, so an object that is never loaded from the ini still has a
    // folder and a port.
    vSetDefaults();
}

// Self may be const or not, so one list serves both the writing and the reading walks; each entry
// is key, member, default.
template <class Self, class Op> void TOptionSettings::forEachValue(Self& self, Op&& op) {
    using namespace settings_keys;
    // The default is a function, which TSetDefaults calls, so the documents folder is looked up at
    // the time of the reset.
    op(TKey{SECTION, "SurveyDataDirectory"}, self.SurveyDataDirectory, &plat::documentsFolder);
    // The name and the confirmation have no key: a reset clears them, but the ini never keeps
    // them.
    op(NO_KEY, self.SurveyName, "");
    op(NO_KEY, self.bOverwriteConfirmed, false);
    op(TKey{SECTION, "DepthTrackerPort"}, self.DepthTrackerPort, DEFAULT_DEPTH_TRACKER_PORT);
}

void TOptionSettings::vSetDefaults() {
    TMXLock lock(m_mutex);
    forEachValue(*this, settings_keys::TSetDefaults{});
}

void TOptionSettings::vSaveIni(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TWriteIni{ini});
    batch.commit();
}

bool TOptionSettings::bLoadIni(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    const plat::IniFile::Batch batch(ini);
    forEachValue(*this, settings_keys::TReadIni{ini});
    // A folder left empty in the ini, or one naming the program's own data folder, is replaced by
    // the documents folder, so survey files do not land among the program's data.
    if (SurveyDataDirectory.empty() || SurveyDataDirectory == sGetProgramDataFolder())
        SurveyDataDirectory = plat::documentsFolder();
    // Always true: a missing key keeps the value already in memory.
    return true;
}

void TOptionSettings::vWriteJson(plat::JsonObject& obj) const {
    // Only the survey name goes into the data file; the folder and the port stay in the ini.
    locked(m_mutex, [&] { obj.addPair(JSON_NAME, SurveyName); });
}

bool TOptionSettings::bReadJson(const plat::JsonValue* value) {
    // A missing key gives an empty name, which passes sCheckSurveyName and is then stored as the
    // name.
    const std::string name = sReadJSONString(JSON_NAME, value);
    const std::string problem = sCheckSurveyName(name);
    if (!problem.empty()) {
        settings_notice::vLogWarning("Survey name in the data file refused: " + problem, __FILE__, __LINE__);
        // The operator is told before the false return, and the stored name stays as it was.
        settings_notice::iAskOperator("Invalid survey name",
                                      "The survey name in the data file was not used.\n\n" + problem + ".",
                                      plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    return bSetSurveyName(name);
}

std::string TOptionSettings::sCheckSurveyName(const std::string& name) {
    // Example: "a..b" is refused for its "..", "North 1" passes, and a tab (0x09) is refused as a
    // control character.
    bool bad = name.find("..") != std::string::npos;
    for (const char c : name) {
        // The cast keeps bytes at 0x80 and above from comparing as negative, so multibyte UTF-8
        // characters stay allowed.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F)
            bad = true;
    }
    if (!bad)
        return {};
    return "Survey name may not contain '/', '\\', '..' or control characters";
}

bool TOptionSettings::bSetSurveyName(const std::string& text) {
    const std::string problem = sCheckSurveyName(text);
    if (!problem.empty()) {
        settings_notice::vLogWarning("Survey name refused: " + problem, __FILE__, __LINE__);
        return false;
    }
    // The check runs before the lock is taken, since it reads only the argument.
    TMXLock lock(m_mutex);
    // The comparison uses the text before it is cut, so a name over 32 bytes clears the
    // confirmation even when its cut form equals the stored name.
    if (text != SurveyName)
        bOverwriteConfirmed = false;
    // Example: a 40-byte name keeps its first 32 bytes, or fewer when byte 32 falls inside a
    // multibyte character.
    SurveyName = plat::utf8Truncate(text, SURVEY_NAME_BYTES);
    return true;
}

std::string TOptionSettings::sGetSurveyName() const {
    return locked(m_mutex, [&] { return SurveyName; });
}

std::string TOptionSettings::sGetPaddedSurveyName() const {
    std::string name = sGetSurveyName();
    // A name of 32 bytes stays as it is; "Run1" gains 28 blanks.
    if (name.size() < SURVEY_NAME_BYTES)
        name.append(SURVEY_NAME_BYTES - name.size(), ' ');
    return name;
}

void TOptionSettings::vSetSurveyDataDirectory(const std::string& folder) {
    TMXLock lock(m_mutex);
    if (folder != SurveyDataDirectory)
        bOverwriteConfirmed = false;
    SurveyDataDirectory = folder;
}

std::string TOptionSettings::sGetSurveyDataDirectory() const {
    return locked(m_mutex, [&] { return SurveyDataDirectory; });
}

std::string TOptionSettings::sGetSurveyFilePath() const {
    return sGetSurveyFilePathExt(SURVEY_EXTENSION);
}

std::string TOptionSettings::sGetSurveyFilePathExt(const std::string& extension) const {
    // Folder and name are read under one lock, so the path never mixes an old folder with a new
    // name.
    return locked(m_mutex, [&] { return plat::path::combine(SurveyDataDirectory, SurveyName + extension); });
}

std::string TOptionSettings::sGetSettingsIniPath() const {
    // DataFolder is const, so no lock is needed.
    return plat::path::combine(DataFolder, SETTINGS_INI);
}

std::string TOptionSettings::sGetDataFolder() const {
    return DataFolder;
}

int32_t TOptionSettings::iGetDepthTrackerPort() const {
    return locked(m_mutex, [&] { return DepthTrackerPort; });
}

void TOptionSettings::vSetDepthTrackerPort(int32_t port) {
    locked(m_mutex, [&] { DepthTrackerPort = port; });
}

bool TOptionSettings::bIsOverwriteConfirmed() const {
    return locked(m_mutex, [&] { return bOverwriteConfirmed; });
}

void TOptionSettings::vSetOverwriteConfirmed(bool confirmed) {
    locked(m_mutex, [&] { bOverwriteConfirmed = confirmed; });
}

std::string TOptionSettings::sDefaultSurveyName() {
    return plat::formatDateTime(DEFAULT_NAME_FORMAT, plat::now());
}

std::string TOptionSettings::sGetCommonAppDataFolder(const std::string& subFolder) {
    return plat::appDataFolder(plat::path::combine(MAKER_FOLDER, subFolder));
}

std::string TOptionSettings::sGetProgramDataFolder() {
    return sGetCommonAppDataFolder(DEFAULT_DATA_FOLDER);
}

bool TOptionSettings::bCanWriteSurveyFile(bool showMessage) const {
    const std::string path = sGetSurveyFilePath();
    // An unsafe name fails without touching the file system.
    bool ok = sCheckSurveyName(sGetSurveyName()).empty();
    std::string named = path;
    if (ok) {
        // Opened for appending: an existing file keeps its contents, a
        // missing one is left behind empty.
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        ok = fd >= 0;
        if (ok)
            ::close(fd);
        else
            named = plat::withReason(path, plat::errorText(errno));
    }
    if (!ok && showMessage)
        settings_notice::iAskOperator("Can't open file!",
                                      "Could not write to the file selected\n\n" + named +
                                          "\r\n\r\nEnter a new survey name or select a different location.",
                                      plat::MB_OK | plat::MB_ICONWARNING);
    return ok;
}

bool TOptionSettings::bConfirmOverwrite(bool ask) {
    // A confirmed flag skips the file check entirely.
    if (bIsOverwriteConfirmed())
        return true;
    const std::string path = sGetSurveyFilePath();
    // A missing or empty file needs no confirmation, and the flag is left unset.
    if (!plat::fileExists(path) || plat::fileSize(path) == 0)
        return true;
    // Without asking, an existing non-empty file gives false, which sGetSurveyDirectoryError turns
    // into its message.
    if (!ask)
        return false;
    const int answer = settings_notice::iAskOperator("File already exists!",
                                                     "A Survey file already exists at this location:\n" +
                                                         path + "\n\nWould you like to overwrite this data?",
                                                     plat::MB_YESNO | plat::MB_ICONQUESTION);
    // The question is asked before the lock is taken, so other threads are not blocked while the
    // dialog waits.
    TMXLock lock(m_mutex);
    // The answer holds only for the file asked about: a name or folder changed
    // while the question was open must be asked about again.
    const bool samePath = plat::path::combine(SurveyDataDirectory, SurveyName + SURVEY_EXTENSION) == path;
    // A No answer also clears the flag.
    bOverwriteConfirmed = answer == plat::IDYES && samePath;
    return bOverwriteConfirmed;
}

bool TOptionSettings::bIsSurveyFileValid(bool ask) {
    const std::string name = sGetSurveyName();
    if (name.empty() || sGetSurveyDataDirectory().empty())
        return false;
    // A name starting with '!' is refused here and in sGetSurveyNameError, though sCheckSurveyName
    // lets it through.
    if (name[0] == '!' || !sCheckSurveyName(name).empty())
        return false;
    // The write test runs first and may create an empty file, which bConfirmOverwrite then treats
    // as needing no confirmation; the overwrite question is asked only for a file that could be
    // opened.
    return bCanWriteSurveyFile(ask) && bConfirmOverwrite(ask);
}

std::string TOptionSettings::sGetSurveyNameError() const {
    const std::string name = sGetSurveyName();
    if (name.empty())
        return "Please set a survey name";
    if (name[0] == '!')
        return "Survey name may not start with a '!'";
    // An empty result means the name has no error.
    return sCheckSurveyName(name);
}

std::string TOptionSettings::sGetSurveyDirectoryError() {
    if (sGetSurveyDataDirectory().empty())
        return "Select a location to save survey data.";
    const std::string name = sGetSurveyName();
    // Without a usable name there is no path to test, so the folder gets no error here; the name's
    // own error comes from sGetSurveyNameError.
    if (name.empty() || !sCheckSurveyName(name).empty())
        return {};
    // Both checks run with no dialog.
    if (!bCanWriteSurveyFile(false))
        return "Can't save file. Please select a different location.";
    if (!bConfirmOverwrite(false))
        return "Select a different location to avoid overwriting data.";
    return {};
}
