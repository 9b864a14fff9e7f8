/*
 * Sweeps away the temporary files that interrupted saves left next to the program's files, and
 * counts them. Each sweep gives plat::removeWriteLeftovers one folder and a predicate over the
 * target file names; only leftovers of accepted names are removed. An empty working or survey
 * folder skips its sweeps. The returned count is the sum of all sweeps.
 */
#include "Application/SaveLeftovers.h"

#include <initializer_list>
#include <string_view>

#include "Application/Check/KolvexDirections.h"
#include "Application/Settings/KolvexSettings.h"
#include "DeviceLibrary/Data/JsonDataFile.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DeviceSettings/MovementProfileSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/SaveFormState.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/ToolInfo/QZCalibration.h"
#include "DeviceLibrary/ToolInfo/ToolCache.h"
#include "Platform/Paths.h"

namespace {

// Strictly longer, so a name that is only the ending does not match: "a.txt" matches ".txt" (5 > 4
// and the last four characters agree), ".txt" alone does not.
bool bEndsWith(std::string_view name, std::string_view ending) {
    return name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending;
}

// True at the first ending that matches; an empty list gives false.
bool bEndsWithAny(std::string_view name, std::initializer_list<std::string_view> endings) {
    for (std::string_view ending : endings)
        if (bEndsWith(name, ending))
            return true;
    return false;
}

/// The day logs are text files; the log folder holds nothing else of ours
/// that is saved whole.
constexpr std::string_view LOG_EXTENSION = ".txt";

} // namespace

int iRemoveSaveLeftovers(const std::string& workingFolder, const std::string& surveyFolder) {
    int removed = 0;
    // An empty working folder skips all four sweeps, subfolders included.
    if (!workingFolder.empty()) {
        // Exact whole-name match against the five settings file names; any other file in the
        // folder is never accepted.
        removed += plat::removeWriteLeftovers(workingFolder, [](std::string_view name) {
            for (std::string_view settingsFile :
                 {TOptionSettings::SETTINGS_INI, TMovementProfileSettings::FILE_NAME,
                  TKolvexSettings::FILE_NAME, TDepthTracker::SETTINGS_FILE, TSaveFormState::FILE_NAME})
                if (name == settingsFile)
                    return true;
            return false;
        });
        // In the cache, calibration and log subfolders, names are accepted by their ending alone.
        removed += plat::removeWriteLeftovers(
            plat::path::combine(workingFolder, CACHE_FOLDER),
            [](std::string_view name) { return bEndsWith(name, CACHE_EXTENSION); });
        removed += plat::removeWriteLeftovers(
            plat::path::combine(workingFolder, TQZCalibration::CALIBRATIONS_FOLDER),
            [](std::string_view name) { return bEndsWith(name, TCalItem::BINARY_EXTENSION); });
        removed +=
            plat::removeWriteLeftovers(plat::path::combine(workingFolder, TLogManager::LOGS_FOLDER),
                                       [](std::string_view name) { return bEndsWith(name, LOG_EXTENSION); });
    }
    if (!surveyFolder.empty()) {
        // Often the user's documents folder: only the kinds of file no other
        // program writes.
        removed += plat::removeWriteLeftovers(surveyFolder, [](std::string_view name) {
            // Only these four endings are accepted, since the survey folder is shared with other
            // programs.
            return bEndsWithAny(name,
                                {TOptionSettings::SURVEY_EXTENSION, TJsonDataFile::MEMORY_SUFFIX,
                                 TKolvexDirections::CHECK_FILE_EXT, TKolvexDirections::DIRECTIONS_FILE_EXT});
        });
    }
    return removed;
}
