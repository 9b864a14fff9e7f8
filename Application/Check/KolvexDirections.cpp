/*
 * Keeps the check's named directions over shared collected data and settings, and moves them
 * between memory, the JSON check file, one INI entry and CSV rows. Directions refer to stations
 * only by time stamp; every lookup into the collected data takes its mutex and copies the stations
 * out, so statistics and exports work on copies. Every reader builds a local map first and
 * replaces m_directions only once reading has succeeded. vLoadCheckFile checks the block kinds,
 * then reads the directions aside, then the survey data, and only then swaps in the directions and
 * applies the settings.
 */
#include "Application/Check/KolvexDirections.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "Application/Check/CheckSummary.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/Support/FileNames.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Clock.h"
#include "Platform/Csv.h"
#include "Platform/DateTime.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

namespace {

/// Cells of a CSV row of directions.
enum TCsvColumn { csvName, csvCount, csvAzimuth, csvInclination, csvToolFace, csvColumns };

// A built-in direction given only by name and azimuth; the remaining angles and the count come
// from vAddDirection.
struct TDefaultDirection {
    const char* name;
    double azimuth;
};
// The array order is only the insertion order; the map sorts by name, so the list shows East,
// North, South, West.
constexpr TDefaultDirection DEFAULT_DIRECTIONS[] = {
    {"North", 0}, {"East", 90}, {"South", 180}, {"West", 270}};

/// The names under which the settings block of a data file is stored (the
/// second by older programs).
constexpr const char* SETTINGS_FILE_BLOCK = "Settings";
// Also checked for its kind when a check file is loaded, so a damaged block under the older name
// is rejected too.
constexpr const char* OLD_SETTINGS_FILE_BLOCK = "Survey Parameters";

// When there is no software log, the warning is dropped.
void vLogWarning(const std::string& text) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogWarning(text, __FILE__, __LINE__);
}

/// The "Directions" block of the object, as its pairs' values are written.
std::unique_ptr<plat::JsonObject> DirectionsBlock(const TKolvexDirections& directions) {
    // The holder ends up with the single "Directions" pair, which serves both as the INI text and
    // as the source of the pairs copied into a check file.
    auto holder = std::make_unique<plat::JsonObject>();
    directions.vWriteJSON(*holder);
    return holder;
}

/// Writes every pair of a small object into the object the writer has open.
void vWritePairs(plat::JsonWriter& writer, const plat::JsonObject& obj) {
    // The writer must already have an object open. The pairs land at that level, so "Directions"
    // sits beside the survey data pairs in the file and is not nested one level deeper.
    for (const auto& [name, value] : obj.pairs()) {
        writer.key(name);
        writer.value(*value);
    }
}

} // namespace

TKolvexDirections::TKolvexDirections(TCollectedData& collectedData, TSettingsManager& settings)
    : m_collectedData(collectedData), m_settings(settings) {}

// --- JSON ----------------------------------------------------------------------

void TKolvexDirections::vWriteJSON(plat::JsonObject& obj) const {
    auto block = std::make_unique<plat::JsonObject>();
    // Each entry is keyed by its map key, which is the name a later read stores it under.
    for (const auto& [name, direction] : m_directions) {
        auto item = std::make_unique<plat::JsonObject>();
        direction.vWriteJSON(*item);
        block->addPair(name, std::move(item));
    }
    obj.addPair(DIRECTIONS_BLOCK, std::move(block));
}

// Returns false and leaves `out` untouched when the value is not an object or has no "Directions"
// object. A throw from a direction passes on before `out` is assigned.
bool TKolvexDirections::bReadDirectionsBlock(const plat::JsonValue* json, TDirectionMap& out) {
    if (json == nullptr || !json->isObject())
        return false;
    const plat::JsonObject* block = static_cast<const plat::JsonObject*>(json)->getObject(DIRECTIONS_BLOCK);
    if (block == nullptr)
        return false;
    TDirectionMap read;
    for (const auto& [name, value] : block->pairs()) {
        if (!value || !value->isObject())
            continue;
        // The direction starts without stations, so an entry with no "Include" gets an empty set;
        // vReadJSON then replaces the name with the entry's "Name".
        TKolvexDirection direction(name);
        direction.vReadJSON(value.get());
        read.insert_or_assign(name, std::move(direction));
    }
    out = std::move(read);
    return true;
}

void TKolvexDirections::vReadJSON(const plat::JsonValue* json) {
    TDirectionMap read;
    // A throw from reading passes through here and leaves the map as it was.
    if (bReadDirectionsBlock(json, read))
        m_directions = std::move(read);
}

// --- Directions ------------------------------------------------------------------

TKolvexDirection* TKolvexDirections::pFind(const std::string& name) {
    auto it = m_directions.find(name);
    // The pointer stays valid until that entry is erased, because std::map nodes do not move when
    // other entries are inserted.
    return it == m_directions.end() ? nullptr : &it->second;
}

TKolvexDirection TKolvexDirections::GetDirection(const std::string& name) const {
    auto it = m_directions.find(name);
    if (it == m_directions.end())
        throw plat::EResNotFound("Direction not found: " + name);
    return it->second;
}

bool TKolvexDirections::bHasDirection(const std::string& name) const {
    return m_directions.count(name) != 0;
}

void TKolvexDirections::vAddDirection(const std::string& name, double azimuth, int32_t count) {
    // Uses the class constants ADDED_INCLINATION and ADDED_TOOL_FACE for the two angles not given.
    vSetDirection(name, azimuth, ADDED_INCLINATION, ADDED_TOOL_FACE, count);
}

void TKolvexDirections::vSetDirection(const std::string& name, double azimuth, double inclination,
                                      double toolFace, int32_t count) {
    // The direction is built new, so replacing an existing one also drops the stations it
    // included.
    TKolvexDirection direction(name);
    direction.vSetAngles(azimuth, inclination, toolFace);
    direction.vSetCount(count);
    m_directions.insert_or_assign(name, std::move(direction));
}

void TKolvexDirections::vDeleteDirection(const std::string& name) {
    // Erasing a name that is absent does nothing. Stations the erased direction held become free
    // again for bAddNewStation.
    m_directions.erase(name);
}

void TKolvexDirections::vSetAzimuth(const std::string& name, double degrees) {
    // This setter and the ones below silently ignore a name that no direction has.
    if (TKolvexDirection* d = pFind(name))
        d->vSetAzimuth(degrees);
}

void TKolvexDirections::vSetInclination(const std::string& name, double degrees) {
    if (TKolvexDirection* d = pFind(name))
        d->vSetInclination(degrees);
}

void TKolvexDirections::vSetToolFace(const std::string& name, double degrees) {
    if (TKolvexDirection* d = pFind(name))
        d->vSetToolFace(degrees);
}

void TKolvexDirections::vSetCount(const std::string& name, int32_t count) {
    if (TKolvexDirection* d = pFind(name))
        d->vSetCount(count);
}

void TKolvexDirections::vIncludeStation(const std::string& name, int32_t timestamp) {
    if (TKolvexDirection* d = pFind(name))
        d->vIncludeStation(timestamp);
}

void TKolvexDirections::vExcludeStation(const std::string& name, int32_t timestamp) {
    if (TKolvexDirection* d = pFind(name))
        d->vExcludeStation(timestamp);
}

void TKolvexDirections::vClearStations() {
    // The directions and their angles and counts stay; only the station sets are emptied.
    for (auto& [name, direction] : m_directions)
        direction.vClearStations();
}

void TKolvexDirections::vAddLastStation(const std::string& name) {
    // The station is copied out under the lock, so the validity check and the include run without
    // holding the mutex.
    TNSStation newest;
    {
        TMXLock lock(m_collectedData.GetDataMutex());
        if (m_collectedData.iGetNSStationCount() == 0)
            return;
        newest = m_collectedData.GetLastNSStation();
    }
    if (!newest.bIsDataValid())
        throw plat::Exception("No valid data collected for #" + plat::intToStr(newest.iGetStationNumber()));
    // Unlike bAddNewStation, this does not check other directions, so one station can end up in
    // several directions. An unknown name includes nothing.
    vIncludeStation(name, newest.iGetTimestamp());
}

bool TKolvexDirections::bAddNewStation(const std::string& name, int32_t newerThan) {
    TNSStation newest;
    {
        TMXLock lock(m_collectedData.GetDataMutex());
        if (m_collectedData.iGetNSStationCount() == 0)
            return false;
        newest = m_collectedData.GetLastNSStation();
    }
    // Example: with newerThan 1000, a newest stamp of 1000 returns false and 1001 goes on. This is
    // checked before validity, so an old invalid station raises nothing.
    if (newest.iGetTimestamp() <= newerThan)
        return false;
    const std::string number = plat::intToStr(newest.iGetStationNumber());
    if (!newest.bIsDataValid())
        throw plat::Exception("No valid data collected for #" + number);
    // The search covers every direction, including the target, so adding a station twice to the
    // same direction also raises.
    const std::string holder = sFindDirectionOf(newest.iGetTimestamp());
    if (!holder.empty())
        throw plat::Exception("Station #" + number + " is already included in direction " + holder);
    vIncludeStation(name, newest.iGetTimestamp());
    return true;
}

std::string TKolvexDirections::sFindDirectionOf(int32_t timestamp) const {
    for (const auto& [name, direction] : m_directions)
        if (direction.bIsIncluded(timestamp))
            return name;
    return {};
}

bool TKolvexDirections::bIsComplete(const std::string& name) const {
    auto it = m_directions.find(name);
    // A missing name counts as complete, so callers waiting for shots do not wait on a deleted
    // direction.
    return it == m_directions.end() || it->second.bIsComplete();
}

void TKolvexDirections::vGetNames(std::vector<std::string>& names) const {
    // Appends without clearing, so the caller empties `names` if needed.
    for (const auto& [name, direction] : m_directions)
        names.push_back(name);
}

void TKolvexDirections::vGetDirectionStations(const TKolvexDirection& direction,
                                              std::vector<TNSStation>& stations) const {
    const std::set<int32_t>& included = direction.GetIncludedStations();
    // One lock spans the whole loop, so the collected data cannot change between bHasNSStation and
    // GetNSStation.
    TMXLock lock(m_collectedData.GetDataMutex());
    // Walking the set backwards visits the time stamps in descending order.
    for (auto it = included.rbegin(); it != included.rend(); ++it)
        if (m_collectedData.bHasNSStation(*it))
            stations.push_back(m_collectedData.GetNSStation(*it));
}

TDirectionResults TKolvexDirections::GetResults(const std::string& name, double gyroTFLimitDegrees) const {
    // A missing name throws from GetDirection before any lock is taken.
    const TKolvexDirection direction = GetDirection(name);
    std::vector<TNSStation> stations;
    vGetDirectionStations(direction, stations);
    return direction.GetResults(stations, gyroTFLimitDegrees);
}

TKolvexDirections::TResultsMap TKolvexDirections::GetAllResults(double gyroTFLimitDegrees) const {
    TResultsMap results;
    // Each direction takes the lock on its own, so the collected data may change between two
    // directions.
    for (const auto& [name, direction] : m_directions) {
        std::vector<TNSStation> stations;
        vGetDirectionStations(direction, stations);
        results.emplace(name, direction.GetResults(stations, gyroTFLimitDegrees));
    }
    return results;
}

void TKolvexDirections::vAddDefaultDirections() {
    for (const TDefaultDirection& d : DEFAULT_DIRECTIONS)
        vAddDirection(d.name, d.azimuth, TKolvexDirection::DEFAULT_COUNT);
}

std::string TKolvexDirections::sGetCheckFileName(const std::string& text) {
    const std::string stamp =
        plat::formatDateTime("yyyy-mm-dd hhmmss", plat::localTime(plat::clock().nowUnix()));
    // With an empty text, the stamp is followed by two blanks and then "Kolvex".
    return stamp + " " + (text.empty() ? text : sSafeFileName(text)) + " Kolvex";
}

// --- Files -------------------------------------------------------------------------

std::string TKolvexDirections::sGetCheckFileText() const {
    std::string text;
    plat::JsonWriter writer(text);
    writer.beginObject();
    // The survey data go first, then "Directions", then the settings, all as pairs of the one
    // top-level object that the writer opened.
    m_collectedData.vWriteJSON(writer);
    vWritePairs(writer, *DirectionsBlock(*this));
    // The settings are written into a separate object and then copied pair by pair into the
    // writer.
    plat::JsonObject settings;
    m_settings.vWriteJson(settings);
    vWritePairs(writer, settings);
    writer.endObject();
    return text;
}

void TKolvexDirections::vSaveCheckFile(const std::string& path) const {
    // The whole text is built first on the calling thread and only then written.
    vWriteCheckFileText(path, sGetCheckFileText());
}

void TKolvexDirections::vWriteCheckFileText(const std::string& path, const std::string& text) {
    if (const plat::WriteResult written = plat::writeFileAtomic(path, text); !written)
        throw ECheckFileError(plat::withReason("Unable to write " + path, written.reason()));
}

void TKolvexDirections::vLoadCheckFile(const std::string& path) {
    std::string bytes;
    if (!plat::readFile(path, bytes))
        throw ECheckFileError("Unable to read " + path);
    // A null result means the text did not parse or its root is not an object.
    const std::unique_ptr<plat::JsonObject> root = plat::parseJsonObject(plat::decodeText(bytes));
    if (!root)
        throw ECheckFileError("Not a check data file (incomplete or damaged): " + path);

    // A block of the wrong kind is damage, not an empty block. The survey
    // data check their own blocks.
    try {
        using K = plat::JsonValue::Kind;
        vCheckJSONBlockKinds(*root, {{DIRECTIONS_BLOCK, K::Object},
                                     {SETTINGS_FILE_BLOCK, K::Object},
                                     {OLD_SETTINGS_FILE_BLOCK, K::Object}});
    } catch (const EDamagedDataFile& e) {
        // The block error is rethrown with the path so the message names the file.
        throw ECheckFileError("Damaged check data file " + path + ": " + e.what());
    }
    // The directions are read aside first, so that a file whose directions
    // do not read changes nothing; the survey data read all or nothing.
    TDirectionMap directions;
    // Stays false when the file has no "Directions" block, and then the current list is kept.
    bool hasDirections = false;
    try {
        hasDirections = bReadDirectionsBlock(root.get(), directions);
    } catch (const std::exception& e) {
        // Any exception from a direction is wrapped, not only a conversion error.
        throw ECheckFileError("Directions not readable in " + path + ": " + e.what());
    }
    try {
        // Read only after the directions have read, so a directions failure leaves the survey data
        // untouched. A failure here comes before the directions are assigned.
        m_collectedData.vReadJSON(*root);
    } catch (const std::exception& e) {
        throw ECheckFileError("Survey data not readable in " + path + ": " + e.what());
    }
    // The directions are committed only after both reads have succeeded.
    if (hasDirections)
        m_directions = std::move(directions);
    // The settings are applied last, after the directions and survey data.
    m_settings.bReadJson(*root);
}

void TKolvexDirections::vSaveDirections(plat::IniFile& ini) const {
    // The text also holds each direction's stations, although loading drops them.
    ini.writeString(SETTINGS_SECTION, SETTINGS_KEY, DirectionsBlock(*this)->toString());
}

void TKolvexDirections::vLoadDirections(const plat::IniFile& ini) {
    // A missing key reads as an empty text and so gives the defaults.
    const std::string text = ini.readString(SETTINGS_SECTION, SETTINGS_KEY, "");
    if (text.empty()) {
        // The defaults are added to whatever directions the list already holds.
        vAddDefaultDirections();
        return;
    }
    // A text that parses but holds no "Directions" object leaves the list as it was, without
    // defaults.
    const plat::JsonPtr json = plat::parseJson(text);
    if (!json) {
        vLogWarning("Saved directions are not readable; the default directions are added.");
        vAddDefaultDirections();
        return;
    }
    try {
        // On a throw the list is unchanged, because the block is read aside, and the defaults are
        // then added to it.
        vReadJSON(json.get());
    } catch (const std::exception& e) {
        vLogWarning("Saved directions are not readable (" + std::string(e.what()) +
                    "); the default directions are added.");
        vAddDefaultDirections();
        return;
    }
    // This empties the stations of every direction in the list, including ones that were there
    // before loading.
    vClearStations();
}

int TKolvexDirections::iImportCsv(const std::string& path) {
    std::vector<plat::CsvRow> rows;
    if (!plat::readCsv(path, rows))
        throw ECheckFileError("Unable to read " + path);
    int taken = 0;
    for (const plat::CsvRow& row : rows) {
        // Short rows and rows with an empty cell among the first five are skipped; cells after the
        // fifth are ignored.
        if (row.size() < csvColumns || std::any_of(row.begin(), row.begin() + csvColumns,
                                                   [](const std::string& c) { return c.empty(); }))
            continue;
        // A number that fails to convert throws before this row is set, so only the earlier rows
        // take effect.
        const double toolFace = plat::strToFloat(row[csvToolFace]);
        const double inclination = plat::strToFloat(row[csvInclination]);
        const double azimuth = plat::strToFloat(row[csvAzimuth]);
        const int32_t count = plat::strToInt(row[csvCount]);
        // A row whose name already exists replaces that direction and drops its stations, so a
        // later row of the same name wins. The count is held to 0..100, and `taken` counts
        // duplicate rows too.
        vSetDirection(row[csvName], azimuth, inclination, toolFace, count);
        ++taken;
    }
    return taken;
}

// --- Text exports ------------------------------------------------------------------

void TKolvexDirections::vWriteSummary(std::vector<std::string>& lines, const TDisplaySettingsEx& display,
                                      double gyroTFLimitDegrees, double errorLimitDegrees,
                                      double stdDevLimitDegrees) const {
    // The results are computed once and used for both the summary and the rows, so the two always
    // agree.
    const TResultsMap results = GetAllResults(gyroTFLimitDegrees);
    const TCheckSummary summary(results, errorLimitDegrees, stdDevLimitDegrees);
    lines.emplace_back("Max Ave Err");
    lines.push_back(summary.GetAverageError().sGetCsvLine());
    lines.emplace_back("Max Std Dev");
    lines.push_back(summary.GetStdDev().sGetCsvLine());
    lines.emplace_back();
    lines.push_back("Direction," + TDirectionResults::sGetCsvHeader(display));
    for (const auto& [name, result] : results)
        lines.push_back(name + "," + result.sGetCsvRow(display) + TCheckSummary::sGetDetailSuffix(result));
}

void TKolvexDirections::vWriteStationsCsv(std::vector<std::string>& lines) const {
    using K = TStationPrinter::TStationDataColumns;
    // The column order matches the header written below.
    static constexpr K COLUMNS[] = {K::sdcTimestamp, K::sdcAzimuth, K::sdcInclination, K::sdcOffGravTF,
                                    K::sdcResultFit};
    // The header's third column is labelled "Inclination" or "Dip" according to the display
    // convention.
    const std::string inclination = m_settings.DisplaySettings->bIsOilGasConvention() ? "Inclination" : "Dip";
    lines.push_back("Time,Azimuth," + inclination + ",ToolFace,Result Fit");
    const TStationPrinter printer(m_settings);
    for (const auto& [name, direction] : m_directions) {
        lines.push_back(name);
        std::vector<TNSStation> stations;
        vGetDirectionStations(direction, stations);
        for (const TNSStation& station : stations) {
            const TStationPrinter::TColumnTexts texts = printer.mapGetColumnTexts(station);
            std::string line;
            for (const K key : COLUMNS) {
                // Puts a comma before every column except the first, since the keys are distinct.
                if (key != COLUMNS[0])
                    line += ",";
                auto it = texts.find(key);
                // A column the printer did not fill leaves an empty cell, so the later cells stay
                // in their columns.
                if (it != texts.end())
                    line += it->second;
            }
            lines.push_back(line);
        }
    }
}

std::pair<int, int> TKolvexDirections::GetStationUsage() const {
    int included = 0;
    // A station included in several directions counts once for each, and included stamps missing
    // from the collected data still count, so the first number can exceed the second.
    for (const auto& [name, direction] : m_directions)
        included += static_cast<int>(direction.GetIncludedStations().size());
    return {included, static_cast<int>(m_collectedData.iGetNSStationCount())};
}
