#pragma once
// The check's list of directions over the collected survey data: a map from
// name to direction (ordered by the bytes of the name, so "East" comes
// before "North" and "east" after "West"), whose directions name the
// north-seeking stations of the collected data by time stamp. It adds,
// replaces and deletes directions, includes and excludes stations, computes
// the statistics of one or all directions, and reads and writes the files
// that carry the directions:
//
// - the check data file (".qzcal") and the directions file (".caldir"): one
//   compact JSON object holding the collected survey data, the "Directions"
//   block and the "Settings" block, written whole into a temporary file
//   beside the target and renamed over it, so a reader never finds half a
//   file;
// - the directions kept between runs in "Kolvexer.ini", [Directions]
//   "Default" (the "Directions" block alone, stations dropped on reading);
// - the CSV import of directions (name, count, azimuth, inclination, tool
//   face; no header);
// - the text exports of the results report: the PASS/FAIL summary and the
//   station CSV.
//
// GUI thread only; it has no lock of its own. The collected data's stations
// are read under the collected data's mutex and copied out first.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Application/Check/DirectionResults.h"
#include "Application/Check/KolvexDirection.h"
#include "Platform/Exceptions.h"

class TCollectedData;
class TDisplaySettingsEx;
class TNSStation;
class TSettingsManager;

namespace plat {
class IniFile;
class JsonObject;
class JsonValue;
} // namespace plat

/// A check data or directions file that cannot be read, does not hold a
/// readable check, or cannot be written.
PLAT_DECLARE_EXCEPTION(ECheckFileError, plat::Exception)

class TKolvexDirections {
public:
    using TDirectionMap = std::map<std::string, TKolvexDirection>;
    using TResultsMap = std::map<std::string, TDirectionResults>;

    /// The JSON block of the directions, and its place in "Kolvexer.ini".
    static constexpr const char* DIRECTIONS_BLOCK = "Directions";
    static constexpr const char* SETTINGS_SECTION = "Directions";
    static constexpr const char* SETTINGS_KEY = "Default";
    static constexpr const char* CHECK_FILE_EXT = ".qzcal";
    static constexpr const char* DIRECTIONS_FILE_EXT = ".caldir";
    /// Inclination, tool face and count of a direction added by name and azimuth.
    static constexpr double ADDED_INCLINATION = 45;
    static constexpr double ADDED_TOOL_FACE = 45;

    /// Neither is owned; both outlive the directions.
    TKolvexDirections(TCollectedData& collectedData, TSettingsManager& settings);

    /// Adds "Directions": one pair per direction in map order.
    void vWriteJSON(plat::JsonObject& obj) const;
    /// Reads "Directions" when the value holds it as an object: the map is
    /// replaced by its directions, each stored under its pair name (a later
    /// pair of the same name wins) and named by its "Name"; a pair whose
    /// value is no object is skipped. Without the block the map stays. The
    /// block is read aside first: when a direction does not read
    /// (plat::EConvertError from its "Include"), the error passes on and the
    /// map is unchanged.
    void vReadJSON(const plat::JsonValue* json);

    /// A copy of the direction; plat::EResNotFound naming it when absent.
    TKolvexDirection GetDirection(const std::string& name) const;
    bool bHasDirection(const std::string& name) const;
    size_t iGetDirectionCount() const { return m_directions.size(); }
    /// vSetDirection with inclination 45 and tool face 45.
    void vAddDirection(const std::string& name, double azimuth, int32_t count);
    /// A new direction with these angles (degrees), the count held to
    /// 0..100 and no stations replaces any direction of the name.
    void vSetDirection(const std::string& name, double azimuth, double inclination, double toolFace,
                       int32_t count);
    void vDeleteDirection(const std::string& name);
    void vSetAzimuth(const std::string& name, double degrees);
    void vSetInclination(const std::string& name, double degrees);
    void vSetToolFace(const std::string& name, double degrees);
    /// Held to 0..100.
    void vSetCount(const std::string& name, int32_t count);
    void vIncludeStation(const std::string& name, int32_t timestamp);
    void vExcludeStation(const std::string& name, int32_t timestamp);
    /// Empties the station set of every direction.
    void vClearStations();
    /// Includes the newest station of the collected data in the direction.
    /// Nothing happens without stations; a newest station without valid
    /// data raises plat::Exception "No valid data collected for #<number>"
    /// and nothing is included, even when older stations are valid.
    void vAddLastStation(const std::string& name);
    /// Includes the newest station of the collected data in the direction
    /// only when its time is after `newerThan` (the newest time before the
    /// shot) and no direction includes it yet; false, and nothing changes,
    /// when there is no such newer station. A newest station without valid
    /// data raises as vAddLastStation; one that a direction already includes
    /// raises plat::Exception naming that direction.
    bool bAddNewStation(const std::string& name, int32_t newerThan);
    /// The first direction (in map order) that includes the station; empty
    /// when none does.
    std::string sFindDirectionOf(int32_t timestamp) const;
    /// The direction has its shots; true for a name no direction has.
    bool bIsComplete(const std::string& name) const;
    /// Appends every name in map order.
    void vGetNames(std::vector<std::string>& names) const;
    /// Appends copies of the direction's stations that the collected data
    /// holds, newest first.
    void vGetDirectionStations(const TKolvexDirection& direction, std::vector<TNSStation>& stations) const;
    /// The statistics of the direction (GyroTF limit in degrees);
    /// plat::EResNotFound naming it when absent.
    TDirectionResults GetResults(const std::string& name, double gyroTFLimitDegrees) const;
    /// The statistics of every direction, in map order.
    TResultsMap GetAllResults(double gyroTFLimitDegrees) const;
    /// "North", "East", "South" and "West" at azimuth 0, 90, 180 and 270,
    /// each at inclination 45 and tool face 45 with 10 shots; added to the
    /// directions there are.
    void vAddDefaultDirections();

    /// The local date and time "yyyy-mm-dd hhmmss", a blank, the text, then
    /// " Kolvex": the stem of a check file name. A text that is not empty
    /// (a tool's serial number) is first made safe for a file name.
    static std::string sGetCheckFileName(const std::string& text);

    // --- Files -------------------------------------------------------------
    /// The text of a check data file: the collected survey data, the
    /// directions and the settings, as one compact JSON object.
    std::string sGetCheckFileText() const;
    /// Writes the check data (or directions) file atomically: into a
    /// temporary file in the same folder, flushed, then renamed over the
    /// target. ECheckFileError when it cannot be written; an existing file
    /// is then left as it was.
    void vSaveCheckFile(const std::string& path) const;
    /// Writes a text of sGetCheckFileText() as vSaveCheckFile does: made on
    /// the GUI thread, the text may be written on another.
    static void vWriteCheckFileText(const std::string& path, const std::string& text);
    /// Reads a check data (or directions) file: the collected survey data
    /// are added to what is held, the directions replace the list and the
    /// settings are applied. A file that cannot be read, does not parse,
    /// holds a known block as the wrong kind of value, whose directions or
    /// survey data do not read or whose survey data are of the older layout
    /// raises ECheckFileError naming the file and changes nothing.
    void vLoadCheckFile(const std::string& path);

    /// [Directions] "Default" := {"Directions":{...}} as one line.
    void vSaveDirections(plat::IniFile& ini) const;
    /// Reads [Directions] "Default": empty gives the default directions; a
    /// text that parses replaces the list (stations dropped); a text that
    /// does not parse, or whose directions do not read, adds the defaults to
    /// the list (the problem is logged).
    void vLoadDirections(const plat::IniFile& ini);

    /// Sets one direction per CSV row (name, count, azimuth, inclination,
    /// tool face; numbers in the user's format; rows with an empty cell
    /// among the first five are skipped). A number that does not convert
    /// raises plat::EConvertError; the rows before it stay set. A file that
    /// cannot be read raises ECheckFileError. Returns the rows taken.
    int iImportCsv(const std::string& path);

    // --- Text exports ------------------------------------------------------
    /// Appends the PASS/FAIL summary (see TCheckSummary), an empty line and
    /// the statistics of every direction. Limits in degrees.
    void vWriteSummary(std::vector<std::string>& lines, const TDisplaySettingsEx& display,
                       double gyroTFLimitDegrees, double errorLimitDegrees, double stdDevLimitDegrees) const;
    /// Appends the station CSV: a header, then per direction its name alone
    /// and its stations, newest first (time, azimuth, inclination, tool
    /// face, result fit as the display shows them).
    void vWriteStationsCsv(std::vector<std::string>& lines) const;
    /// (stations included, summed over the directions; north-seeking
    /// stations in the collected data).
    std::pair<int, int> GetStationUsage() const;

private:
    TKolvexDirection* pFind(const std::string& name);
    /// The directions of a "Directions" block, read aside.
    static bool bReadDirectionsBlock(const plat::JsonValue* json, TDirectionMap& out);

    TCollectedData& m_collectedData;
    TSettingsManager& m_settings;
    TDirectionMap m_directions;
};
