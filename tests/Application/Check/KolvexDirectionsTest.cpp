// The list of directions over the collected survey data: ordering, adding
// and replacing, stations of a direction, the newest station, the
// "Directions" block, the check data file (byte-for-byte round trip, atomic
// write, refused files that change nothing), the directions kept in the
// settings file, the CSV import, the summary and station CSV, station usage
// and the check file name.
#include <gtest/gtest.h>

#include <limits>

#include <string>
#include <utility>
#include <vector>

#include "Application/Check/KolvexDirections.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

// Stations store radians; the helpers take degrees.
constexpr double DEG = TResult::DEG_TO_RAD;
/// 2022-07-21 14:03:07 UTC and the seconds after it.
constexpr int32_t T0 = 1658412187;

// The gyro tool face is set equal to the azimuth. A station flag of 1 marks the data as invalid,
// which the tests below see as "No valid data collected".
TNSStation station(int32_t timestamp, double azimuthDeg, double inclinationDeg = 45, double gravTFDeg = 45,
                   bool valid = true) {
    TNSStation s;
    s.vSetNoPacket(true);
    s.vSetStationFlags(valid ? 0 : 1);
    s.vSetTimestamp(timestamp);
    s.vSetAzimuth(azimuthDeg * DEG);
    s.vSetInclination(inclinationDeg * DEG);
    s.vSetGyroTF(azimuthDeg * DEG);
    s.vSetGravTF(gravTFDeg * DEG);
    s.vSetTemperatureAndFit(25.5, 0.001);
    return s;
}

/// One program's survey data, settings and directions in a folder of its own.
struct Check {
    // Members are initialised in declaration order: settings needs dir's path, and directions is
    // built from data and settings, so these lines must keep this order.
    kvtest::TempDir dir;
    TCollectedData data;
    TSettingsManager settings{dir.path()};
    TKolvexDirections directions{data, settings};

    // Names in the order the list gives them.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        directions.vGetNames(out);
        return out;
    }
    // GetDirection raises for an unknown name; the stations come back in the order
    // vGetDirectionStations gives them, reduced to timestamps.
    std::vector<int32_t> stationTimes(const std::string& name) const {
        std::vector<TNSStation> stations;
        directions.vGetDirectionStations(directions.GetDirection(name), stations);
        std::vector<int32_t> out;
        for (const TNSStation& s : stations)
            out.push_back(s.iGetTimestamp());
        return out;
    }
    // The included set copied into a vector, in ascending order.
    std::vector<int32_t> included(const std::string& name) const {
        const TKolvexDirection direction = directions.GetDirection(name);
        return {direction.GetIncludedStations().begin(), direction.GetIncludedStations().end()};
    }
};

/// Stores the station at a depth, with its entry in the time/depth log, as
/// a measurement stores it.
void add(TCollectedData& data, TNSStation s, double depth) {
    // The station carries the depth, and a matching time/depth entry is logged under its timestamp
    // before the station is stored.
    s.vSetDepth(depth);
    data.vAddTimeDepth(s.iGetTimestamp(), depth);
    data.iAddNSStation(s);
}

/// A check with stations and directions worth saving.
void fill(Check& c) {
    // Three stations 60 seconds apart: North holds the two near 0 degrees and East the third. The
    // survey name shows whether settings travel with the check file.
    add(c.data, station(T0, 0.3), 12.5);
    add(c.data, station(T0 + 60, 0.5), 12.5);
    add(c.data, station(T0 + 120, 90.2, 30, 10), 13);
    c.directions.vSetDirection("North", 0, 45, 45, 2);
    c.directions.vSetDirection("East", 90, 30, 10, 12);
    c.directions.vIncludeStation("North", T0);
    c.directions.vIncludeStation("North", T0 + 60);
    c.directions.vIncludeStation("East", T0 + 120);
    c.settings.OptionSettings->vSetSurveyName("Rig check 7");
}

// Byte order puts capitals first, so "east" comes after "West". The defaults are East, North,
// South and West, each with inclination 45, tool face 45 and count 10.
TEST(KolvexDirections, namesInByteOrderAndTheDefaults) {
    Check c;
    c.directions.vAddDefaultDirections();
    c.directions.vAddDirection("east", 12, 3);
    EXPECT_EQ(c.names(), (std::vector<std::string>{"East", "North", "South", "West", "east"}));
    const TKolvexDirection west = c.directions.GetDirection("West");
    EXPECT_EQ(west.dGetAzimuth(), 270);
    EXPECT_EQ(west.dGetInclination(), 45);
    EXPECT_EQ(west.dGetToolFace(), 45);
    EXPECT_EQ(west.iGetCount(), 10);
    EXPECT_EQ(c.directions.GetDirection("east").iGetCount(), 3);
}

TEST(KolvexDirections, settingReplacesTheDirectionAndItsStationsAndHoldsTheCount) {
    Check c;
    c.directions.vSetDirection("N1", 10, 20, 30, 5);
    c.directions.vIncludeStation("N1", T0);
    // Setting a direction again replaces it, drops its stations and holds the count of 150 to 100.
    c.directions.vSetDirection("N1", 11, 21, 31, 150);
    const TKolvexDirection d = c.directions.GetDirection("N1");
    EXPECT_EQ(d.dGetAzimuth(), 11);
    EXPECT_EQ(d.iGetCount(), 100);
    EXPECT_TRUE(d.GetIncludedStations().empty());
    // vSetCount holds -3 to 0, and a count of 0 is already complete.
    c.directions.vSetCount("N1", -3);
    EXPECT_EQ(c.directions.GetDirection("N1").iGetCount(), 0);
    EXPECT_TRUE(c.directions.bIsComplete("N1"));

    // A name no direction has: nothing happens, it counts as complete, and
    // fetching it raises.
    c.directions.vSetAzimuth("Nope", 1);
    c.directions.vIncludeStation("Nope", T0);
    c.directions.vDeleteDirection("Nope");
    EXPECT_EQ(c.names(), std::vector<std::string>{"N1"});
    EXPECT_TRUE(c.directions.bIsComplete("Nope"));
    // Only fetching raises: the setters, include and delete above ignore an unknown name.
    EXPECT_THROW(c.directions.GetDirection("Nope"), plat::EResNotFound);
    EXPECT_THROW(c.directions.GetResults("Nope", 1), plat::EResNotFound);
}

// A timestamp with no stored station can be included, but the listing shows only stored stations,
// newest first. The samples 0.3 and 0.5 against expected 0 give a mean of 0.4, and that is the
// error.
TEST(KolvexDirections, stationsOfADirectionAreTheHeldOnesNewestFirst) {
    Check c;
    fill(c);
    c.directions.vIncludeStation("North", T0 + 999); // no such station
    EXPECT_EQ(c.stationTimes("North"), (std::vector<int32_t>{T0 + 60, T0}));
    const TDirectionResults r = c.directions.GetResults("North", 1);
    EXPECT_EQ(r.iGetShotCount(), 2);
    EXPECT_NEAR(r.Azimuth.dGetAverageError(), 0.4, 1e-9);

    // One entry per direction, keyed and ordered by name, so East comes before North.
    const TKolvexDirections::TResultsMap all = c.directions.GetAllResults(1);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.begin()->first, "East");
    EXPECT_EQ(all.at("East").iGetShotCount(), 1);
}

// vAddLastStation looks only at the newest stored station. With none it does nothing, and when the
// newest is invalid it raises naming that station's number and includes nothing.
TEST(KolvexDirections, theNewestStationIsIncludedOnlyWhenItsDataAreValid) {
    Check c;
    c.directions.vAddDefaultDirections();
    c.directions.vAddLastStation("North"); // no stations yet: nothing
    EXPECT_TRUE(c.included("North").empty());

    c.data.iAddNSStation(station(T0, 1));
    c.data.iAddNSStation(station(T0 + 60, 2, 45, 45, false));
    try {
        c.directions.vAddLastStation("North");
        ADD_FAILURE() << "a station without valid data was included";
    } catch (const plat::Exception& e) {
        EXPECT_STREQ(e.what(), "No valid data collected for #2");
    }
    EXPECT_TRUE(c.included("North").empty());

    c.data.iAddNSStation(station(T0 + 120, 3));
    // Including the same newest station twice keeps it once; an unknown direction name is ignored
    // without raising.
    c.directions.vAddLastStation("North");
    c.directions.vAddLastStation("North");
    c.directions.vAddLastStation("Nope");
    EXPECT_EQ(c.included("North"), std::vector<int32_t>{T0 + 120});
}

// bAddNewStation includes the newest station only if its timestamp is strictly greater than
// newerThan, its data are valid and no direction holds it. T0 + 120 against T0 + 120 is not newer,
// and the int32 minimum accepts any station.
TEST(KolvexDirections, aNewStationCountsOnlyWhenNewerThanTheShotsStartAndInNoDirection) {
    struct Case {
        const char* name;
        int32_t newerThan;
        bool valid;
        const char* heldBy; ///< direction that already includes the newest station, or null
        bool added;
        const char* error; ///< expected error text, or null
    };
    const Case cases[] = {
        {"a newer station is included", T0 + 60, true, nullptr, true, nullptr},
        {"the station from before the shot is not", T0 + 120, true, nullptr, false, nullptr},
        {"nor one older than it", T0 + 180, true, nullptr, false, nullptr},
        {"no station before the shot", std::numeric_limits<int32_t>::min(), true, nullptr, true, nullptr},
        {"a newer station without valid data", T0 + 60, false, nullptr, false,
         "No valid data collected for #3"},
        {"a newer station another direction holds", T0 + 60, true, "East", false,
         "Station #3 is already included in direction East"},
        {"a newer station this direction holds", T0 + 60, true, "North", false,
         "Station #3 is already included in direction North"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check check;
        check.directions.vAddDefaultDirections();
        check.data.iAddNSStation(station(T0, 1));
        check.data.iAddNSStation(station(T0 + 60, 2));
        check.data.iAddNSStation(station(T0 + 120, 3, 45, 45, c.valid));
        // Puts the newest station into a direction first, for the rows where another or the same
        // direction already holds it.
        if (c.heldBy)
            check.directions.vIncludeStation(c.heldBy, T0 + 120);
        bool added = false;
        try {
            added = check.directions.bAddNewStation("North", c.newerThan);
            EXPECT_EQ(c.error, nullptr) << "no error raised";
        } catch (const plat::Exception& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
        EXPECT_EQ(added, c.added);
        const bool inNorth = check.directions.GetDirection("North").bIsIncluded(T0 + 120);
        // North holds the station when it was just added or already held it; in the second case it
        // is still not reported as added.
        EXPECT_EQ(inNorth, c.added || (c.heldBy && std::string(c.heldBy) == "North"));
        // The size confirms that no station was included twice.
        EXPECT_EQ(check.included("North").size(), inNorth ? 1u : 0u);
    }
    // With no stored stations there is nothing to add, so the call returns false without raising.
    Check empty;
    empty.directions.vAddDefaultDirections();
    EXPECT_FALSE(empty.directions.bAddNewStation("North", std::numeric_limits<int32_t>::min()));
}

// The key of a pair names the direction in the list, and its Name is only what the direction
// shows. A missing or non-object block keeps the list, a non-object pair is skipped and a later
// duplicate key wins. A failing pair raises with "Old" still in place.
TEST(KolvexDirections, directionsBlockReadsAsideAndKeepsTheListOnAnError) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> names; ///< after reading into a list holding "Old"
        bool throws;
    };
    // clang-format off
    const Case cases[] = {
        {"pair name is the key, Name is shown",          R"({"Directions":{"A":{"Name":"B","Az":"10","Inclination":"20","TF":"30","Count":"4","Include":[5]}}})", {"A"},   false},
        {"empty block empties the list",                 R"({"Directions":{}})",                                                                                  {},      false},
        {"no block keeps the list",                      R"({"Other":1})",                                                                                        {"Old"}, false},
        {"block that is no object keeps the list",       R"({"Directions":[1,2]})",                                                                               {"Old"}, false},
        {"a pair that is no object is skipped",          R"({"Directions":{"A":{"Az":"1"},"B":7}})",                                                              {"A"},   false},
        {"a later pair of the same name wins",           R"({"Directions":{"A":{"Az":"1"},"A":{"Az":"2"}}})",                                                     {"A"},   false},
        {"an Include that is no integer keeps the list", R"({"Directions":{"A":{"Az":"1"},"B":{"Include":["x"]}}})",                                              {"Old"}, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        Check check;
        check.directions.vSetDirection("Old", 1, 2, 3, 4);
        const plat::JsonPtr json = plat::parseJson(c.json);
        ASSERT_NE(json, nullptr) << c.name;
        if (c.throws)
            EXPECT_THROW(check.directions.vReadJSON(json.get()), plat::EConvertError) << c.name;
        else
            check.directions.vReadJSON(json.get());
        EXPECT_EQ(check.names(), c.names) << c.name;
    }
    // Direction A is fetched by its key although its Name is "B"; the remaining fields and the
    // Include come from the pair.
    Check check;
    check.directions.vReadJSON(plat::parseJson(cases[0].json).get());
    const TKolvexDirection a = check.directions.GetDirection("A");
    EXPECT_EQ(a.sGetName(), "B");
    EXPECT_EQ(a.dGetToolFace(), 30);
    EXPECT_EQ(check.included("A"), std::vector<int32_t>{5});
    // The last of the two pairs keyed "A" sets the azimuth.
    check.directions.vReadJSON(plat::parseJson(cases[5].json).get());
    EXPECT_EQ(check.directions.GetDirection("A").dGetAzimuth(), 2);
}

// Both extensions are saved the same way. The file starts at '{' with no line breaks; loading it
// restores the directions, their stations, the survey data and the survey name, and saving again
// reproduces the same bytes.
TEST(KolvexDirections, checkFileRoundTripsByteForByte) {
    for (const char* ext : {TKolvexDirections::CHECK_FILE_EXT, TKolvexDirections::DIRECTIONS_FILE_EXT}) {
        Check first;
        fill(first);
        const std::string pathA = first.dir.file(std::string("a") + ext);
        first.directions.vSaveCheckFile(pathA);
        const std::string bytesA = kvtest::readAll(pathA);
        ASSERT_FALSE(bytesA.empty()) << ext;
        EXPECT_EQ(bytesA.front(), '{') << ext; // no byte-order mark
        EXPECT_EQ(bytesA.find_first_of("\r\n"), std::string::npos) << ext;

        Check second;
        second.directions.vLoadCheckFile(pathA);
        EXPECT_EQ(second.names(), (std::vector<std::string>{"East", "North"})) << ext;
        EXPECT_EQ(second.included("North"), (std::vector<int32_t>{T0, T0 + 60})) << ext;
        EXPECT_EQ(second.data.iGetNSStationCount(), 3u) << ext;
        EXPECT_EQ(second.settings.OptionSettings->sGetSurveyName(), "Rig check 7") << ext;

        const std::string pathB = second.dir.file(std::string("b") + ext);
        second.directions.vSaveCheckFile(pathB);
        EXPECT_EQ(kvtest::readAll(pathB), bytesA) << ext;
        // Only the file itself is left in the folder.
        EXPECT_EQ(plat::listFiles(second.dir.path()).size(), 2u) << ext; // b + the settings file
    }
}

TEST(KolvexDirections, aFileThatDoesNotReadIsRefusedAndChangesNothing) {
    Check source;
    fill(source);
    const std::string good = source.directions.sGetCheckFileText();
    std::string badInclude = good;
    const std::string include = "\"Include\":[";
    badInclude.insert(badInclude.find(include) + include.size(), "\"x\",");
    ASSERT_NE(plat::parseJson(badInclude), nullptr);
    std::string olderLayout = good;
    // 12 is the length of "\"PlannedLog\"" including its quotes, so the whole key is replaced.
    olderLayout.replace(olderLayout.find("\"PlannedLog\""), 12, "\"OtherLog\"");

    // Good stations first, then a reference whose packet is no hex text.
    std::string badReference = good;
    const std::string references = "\"ContinuousReferences\":[";
    ASSERT_NE(badReference.find(references), std::string::npos);
    // The broken entry is put first in the list so that it follows the stations block already
    // read.
    badReference.insert(badReference.find(references) + references.size(), R"({"Packet":"%"})");

    struct Case {
        std::string name;
        std::string text;
        std::string said; ///< part of the message besides the file's name
    };
    // An empty said matches any message, so those rows check only that the path is named.
    std::vector<Case> cases = {
        {"cut in the middle", good.substr(0, good.size() / 2), ""},
        {"last brace missing", good.substr(0, good.size() - 1), ""},
        {"empty file", "", ""},
        {"not an object", "[1,2,3]", ""},
        {"directions that do not read", badInclude, ""},
        {"survey data of the older layout", olderLayout, ""},
        {"a damaged reference after good stations", badReference, ""},
        {"a damaged reference after an empty station",
         R"({"NS Stations":[{}],"ContinuousReferences":[{"Packet":"%"}]})", ""},
    };
    // Every block the file holds and reads, as a text instead of its list or
    // object: damaged, not empty.
    for (const char* block :
         {"NS Stations", "ContinuousStations", "ContinuousReferences", "Memory Stations", "TimeDepth",
          "ManualStations", "WellPath", "SurveySettings", "Directions", "Settings"}) {
        // Each block is replaced by a string, and the message must name it followed by "is not".
        auto root = plat::parseJsonObject(good);
        ASSERT_NE(root->removePair(block), nullptr) << block;
        root->addPair(block, "not a list");
        cases.push_back({std::string(block) + " of the wrong kind", root->toString(),
                         "\"" + std::string(block) + "\" is not"});
    }
    // The target has its own station, direction and survey name, and a file saved before the load.
    // Saving again after the refused load must write exactly the same bytes, so a refused file
    // changes neither the data, the directions nor the settings.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Check target;
        target.data.iAddNSStation(station(T0 + 5000, 7));
        target.directions.vSetDirection("Mine", 1, 2, 3, 4);
        target.directions.vIncludeStation("Mine", T0 + 5000);
        target.settings.OptionSettings->vSetSurveyName("Kept");
        const std::string saved = target.dir.file("before.qzcal");
        target.directions.vSaveCheckFile(saved);
        const std::string path = target.dir.file("in.qzcal");
        kvtest::writeAll(path, c.text);
        try {
            target.directions.vLoadCheckFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const ECheckFileError& e) {
            const std::string message = e.what();
            // Every refusal names the file's path in its message.
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
        }
        // What the next save writes is what the last one wrote.
        const std::string after = target.dir.file("after.qzcal");
        target.directions.vSaveCheckFile(after);
        EXPECT_EQ(kvtest::readAll(after), kvtest::readAll(saved));
        EXPECT_EQ(target.names(), std::vector<std::string>{"Mine"});
    }
    Check target;
    // A file that does not exist is refused with the same exception type.
    EXPECT_THROW(target.directions.vLoadCheckFile(target.dir.file("missing.qzcal")), ECheckFileError);
}

// Dip is used only when Inclination is missing; the New pair has both, and 60 wins. "2" and 3 read
// as stations 2 and 3.
TEST(KolvexDirections, olderAndOddDirectionsReadFromAFileAsSpecified) {
    Check c;
    const std::string path = c.dir.file("hand.caldir");
    // Bare numbers read as their values; "Dip" stands for a missing
    // "Inclination"; without "Include" a direction has no stations; a
    // "Count" above 100 is kept as stored.
    kvtest::writeAll(path,
                     R"({"Directions":{"Old":{"Name":"Old","Az":45,"Dip":"30","TF":"5","Count":"150"},)"
                     R"("New":{"Name":"New","Az":"10","Inclination":"60","Dip":"1","Include":[3,"2"]}}})");
    c.directions.vLoadCheckFile(path);
    const TKolvexDirection old = c.directions.GetDirection("Old");
    EXPECT_EQ(old.dGetAzimuth(), 45);
    EXPECT_EQ(old.dGetInclination(), 30);
    EXPECT_EQ(old.iGetCount(), 150);
    EXPECT_TRUE(old.GetIncludedStations().empty());
    const TKolvexDirection added = c.directions.GetDirection("New");
    EXPECT_EQ(added.dGetInclination(), 60);
    EXPECT_EQ(c.included("New"), (std::vector<int32_t>{2, 3}));
}

// A stored count of 150 survives the load and saves back byte for byte. The 148 added here plus
// the one from the file make 149, which is not complete; one more makes 150, which is.
TEST(KolvexDirections, aStoredCountBeyondTheOperatorsLimitIsKeptThroughLoadAndSave) {
    for (const char* ext : {TKolvexDirections::CHECK_FILE_EXT, TKolvexDirections::DIRECTIONS_FILE_EXT}) {
        SCOPED_TRACE(ext);
        Check source;
        fill(source);
        std::string text = source.directions.sGetCheckFileText();
        const std::string count = "\"Count\":\"12\"";
        ASSERT_NE(text.find(count), std::string::npos);
        text.replace(text.find(count), count.size(), "\"Count\":\"150\"");
        const std::string in = source.dir.file(std::string("in") + ext);
        kvtest::writeAll(in, text);

        Check c;
        c.directions.vLoadCheckFile(in);
        EXPECT_EQ(c.directions.GetDirection("East").iGetCount(), 150);
        const std::string out = c.dir.file(std::string("out") + ext);
        c.directions.vSaveCheckFile(out);
        EXPECT_EQ(kvtest::readAll(out), text);

        // The run asks for all 150 shots, and the results count them against
        // 150. East holds one station of the file.
        for (int32_t i = 0; i < 148; ++i)
            c.directions.vIncludeStation("East", T0 + 1000 + i);
        EXPECT_FALSE(c.directions.bIsComplete("East")) << "149 of 150";
        EXPECT_FALSE(c.directions.GetResults("East", 1).bHasAllShots());
        EXPECT_EQ(c.directions.GetResults("East", 1).iGetWantedShots(), 150);
        c.directions.vIncludeStation("East", T0 + 1148);
        EXPECT_TRUE(c.directions.bIsComplete("East"));

        // What the operator sets is still held to 100.
        c.directions.vSetCount("East", 150);
        // The operator's setter still holds the count to 100.
        EXPECT_EQ(c.directions.GetDirection("East").iGetCount(), 100);
    }
}

// An existing file is replaced by exactly the text sGetCheckFileText gives.
TEST(KolvexDirections, saveIsAtomicAndAFailedWriteIsReportedWithTheOldFileKept) {
    Check c;
    fill(c);
    const std::string path = c.dir.file("run.qzcal");
    kvtest::writeAll(path, "previous");
    c.directions.vSaveCheckFile(path);
    EXPECT_EQ(kvtest::readAll(path), c.directions.sGetCheckFileText());

    // A target that cannot be replaced (a folder of that name) and one in a
    // folder that does not exist: reported, and nothing is left behind.
    const std::string folderTarget = c.dir.file("taken.qzcal");
    ASSERT_TRUE(plat::forceDirectories(folderTarget));
    EXPECT_THROW(c.directions.vSaveCheckFile(folderTarget), ECheckFileError);
    // thrownMessage runs the call and returns the exception's text; the system's reason follows
    // the path.
    EXPECT_EQ(kvtest::thrownMessage([&] { c.directions.vSaveCheckFile(folderTarget); }),
              "Unable to write " + folderTarget + ": Is a directory");
    EXPECT_TRUE(plat::directoryExists(folderTarget));
    EXPECT_THROW(c.directions.vSaveCheckFile(c.dir.file("no/such/folder.qzcal")), ECheckFileError);
    // After the failed saves, no file whose name contains ".tmp" is left in the folder.
    for (const std::string& f : plat::listFiles(c.dir.path()))
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << f;
}

// The directions live under key Default in section Directions. A missing key, text that is not
// JSON, or directions that fail to read add the four defaults to the list, so "Mine" stays; a
// block that reads replaces the list.
TEST(KolvexDirections, directionsKeptInTheSettingsFile) {
    struct Case {
        const char* name;
        const char* value;              ///< nullptr: no key
        std::vector<std::string> names; ///< after loading into a list holding "Mine"
    };
    const Case cases[] = {
        {"no key gives the defaults", nullptr, {"East", "Mine", "North", "South", "West"}},
        {"not JSON adds the defaults to the list", "{not json", {"East", "Mine", "North", "South", "West"}},
        {"an empty block gives no directions", R"({"Directions":{}})", {}},
        {"a block replaces the list", R"({"Directions":{"Z":{"Name":"Z","Az":"5"}}})", {"Z"}},
        {"directions that do not read add the defaults",
         R"({"Directions":{"Z":{"Include":["x"]}}})",
         {"East", "Mine", "North", "South", "West"}},
    };
    for (const Case& c : cases) {
        Check check;
        check.directions.vSetDirection("Mine", 1, 2, 3, 4);
        plat::IniFile ini(check.dir.file("Kolvexer.ini"));
        if (c.value)
            ini.writeString("Directions", "Default", c.value);
        check.directions.vLoadDirections(ini);
        EXPECT_EQ(check.names(), c.names) << c.name;
    }

    // Saved and loaded again: the same directions, without their stations.
    Check first;
    fill(first);
    plat::IniFile ini(first.dir.file("Kolvexer.ini"));
    // The stored value is a single line beginning with East. Loading it back gives the same names
    // and counts but no included stations.
    first.directions.vSaveDirections(ini);
    const std::string saved = ini.readString("Directions", "Default", "");
    EXPECT_EQ(saved.find('\n'), std::string::npos);
    EXPECT_EQ(
        saved.rfind(R"({"Directions":{"East":{"Name":"East","Az":"90","Inclination":"30","TF":"10",)", 0), 0u)
        << saved;
    Check second;
    second.directions.vLoadDirections(ini);
    EXPECT_EQ(second.names(), (std::vector<std::string>{"East", "North"}));
    EXPECT_EQ(second.directions.GetDirection("East").iGetCount(), 12);
    EXPECT_TRUE(second.included("North").empty());
}

// Columns are name, count, azimuth, inclination and tool face. Rows with an empty or missing cell
// are skipped, and a count of 250 is held to 100. The "x" raises and stops the import, so "After"
// is never read while the earlier rows stay. N1 is replaced, and its station is dropped.
TEST(KolvexDirections, csvImportTakesCompleteRowsAndStopsAtACellThatDoesNotConvert) {
    Check c;
    c.directions.vSetDirection("N1", 0, 0, 0, 1);
    c.directions.vIncludeStation("N1", T0);
    const std::string path = c.dir.file("dirs.csv");
    kvtest::writeAll(path, "N1,12,10.5,30,90\r\n"
                           "Skip1,5,1,2,\r\n"
                           "Skip2,5,1\r\n"
                           "Big,250,1,2,3\r\n"
                           "Bad,x,1,2,3\r\n"
                           "After,1,1,2,3\r\n");
    EXPECT_THROW(c.directions.iImportCsv(path), plat::EConvertError);
    EXPECT_EQ(c.names(), (std::vector<std::string>{"Big", "N1"}));
    const TKolvexDirection n1 = c.directions.GetDirection("N1");
    EXPECT_EQ(n1.iGetCount(), 12);
    EXPECT_EQ(n1.dGetAzimuth(), 10.5);
    EXPECT_EQ(n1.dGetInclination(), 30);
    EXPECT_EQ(n1.dGetToolFace(), 90);
    EXPECT_TRUE(n1.GetIncludedStations().empty());
    EXPECT_EQ(c.directions.GetDirection("Big").iGetCount(), 100);

    // A header row fails at once; nothing after it is read.
    Check header;
    kvtest::writeAll(path, "Name,Count,Azimuth,Inclination,ToolFace\nA,1,2,3,4\n");
    EXPECT_THROW(header.directions.iImportCsv(path), plat::EConvertError);
    EXPECT_TRUE(header.names().empty());

    EXPECT_THROW(header.directions.iImportCsv(c.dir.file("missing.csv")), ECheckFileError);
}

// The output is two verdict headings, each followed by its verdict, the worst direction, its value
// and the limit, then a blank line, the CSV header and one row per direction. South's error is
// 1.63, which reaches the limit of 1.5 and fails; its deviation of 0.35 is under 1.0 and passes.
TEST(KolvexDirections, summaryLeadsWithTheVerdictsThenTheDirections) {
    Check c;
    // North: shots 0.32 and 0.52 (error 0.42, deviation 0.10); South: 181.28
    // and 181.98 (error 1.63, deviation 0.35); West: no shots.
    c.data.iAddNSStation(station(T0, 0.32, 45, 45));
    c.data.iAddNSStation(station(T0 + 1, 0.52, 45, 45));
    c.data.iAddNSStation(station(T0 + 2, 181.28, 45, 45));
    c.data.iAddNSStation(station(T0 + 3, 181.98, 45, 45));
    c.directions.vSetDirection("North", 0, 45, 45, 2);
    c.directions.vSetDirection("South", 180, 45, 45, 2);
    c.directions.vIncludeStation("North", T0);
    c.directions.vIncludeStation("North", T0 + 1);
    c.directions.vIncludeStation("South", T0 + 2);
    c.directions.vIncludeStation("South", T0 + 3);

    std::vector<std::string> lines;
    c.directions.vWriteSummary(lines, *c.settings.DisplaySettings, 1, 1.5, 1.0);
    const std::vector<std::string> expected = {
        "Max Ave Err",
        "FAIL,South,1.63,1.50",
        "Max Std Dev",
        "PASS,South,0.35,1.00",
        "",
        "Direction,Shot Count,Azimuth,,,,Inclination,,,,Tool Face,,,,\r\n"
        ",,Expected,Ave Error,Std Dev,Spread,Expected,Ave Error,Std Dev,Spread,Expected,Ave Error,Std "
        "Dev,Spread",
        "North,2,0.00,0.42,0.10,0.20,45.00,0.00,0.00,0.00,45.00,0.00,0.00,0.00",
        "South,2,180.00,1.63,0.35,0.70,45.00,0.00,0.00,0.00,45.00,0.00,0.00,0.00",
    };
    EXPECT_EQ(lines, expected);

    // A direction without shots: its line says so, it takes no part in the
    // maxima, and the check cannot pass.
    c.directions.vSetDirection("West", 270, 45, 45, 10);
    lines.clear();
    c.directions.vWriteSummary(lines, *c.settings.DisplaySettings, 1, 1.5, 1.0);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "FAIL,South,1.63,1.50");
    EXPECT_EQ(lines[3], "INCOMPLETE,South,0.35,1.00");
    EXPECT_EQ(lines[8], "West,0,270.00,-,-,-,45.00,-,-,-,45.00,-,-,-,NO DATA");

    // No directions at all.
    Check none;
    lines.clear();
    none.directions.vWriteSummary(lines, *none.settings.DisplaySettings, 1, 1.5, 1.0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "NO DIRECTIONS,-,-,1.50");
    EXPECT_EQ(lines[3], "NO DIRECTIONS,-,-,1.00");
}

TEST(KolvexDirections, stationCsvListsEveryDirectionWithItsStationsNewestFirst) {
    // UTC fixes the timestamps. vForgetAngleDecimals is called before each test write and after
    // it, so the decimals of the printed angles do not depend on earlier printing.
    kvtest::ScopedTimeZone utc("UTC");
    TStationPrinter::vForgetAngleDecimals();
    Check c;
    fill(c);
    c.directions.vSetDirection("Empty", 5, 45, 45, 1);
    std::vector<std::string> lines;
    c.directions.vWriteStationsCsv(lines);
    TStationPrinter::vForgetAngleDecimals();
    // Each direction in name order is followed by its stations, newest first; Empty is just its
    // name.
    const std::vector<std::string> expected = {
        "Time,Azimuth,Inclination,ToolFace,Result Fit",
        "East",
        "22-07-21 14:05:07,90.20,30.00,10.00,3.000",
        "Empty",
        "North",
        "22-07-21 14:04:07,0.50,45.00,45.00,3.000",
        "22-07-21 14:03:07,0.30,45.00,45.00,3.000",
    };
    EXPECT_EQ(lines, expected);

    c.settings.DisplaySettings->vSetDisplayOptions(2, false, false, true);
    lines.clear();
    c.directions.vWriteStationsCsv(lines);
    TStationPrinter::vForgetAngleDecimals();
    // With the second display option false, the inclination column is headed Dip.
    EXPECT_EQ(lines.front(), "Time,Azimuth,Dip,ToolFace,Result Fit");
}

TEST(KolvexDirections, stationUsageCountsEveryInclusion) {
    Check c;
    // The first number counts every inclusion: 3 after fill, plus T0 in a second direction and a
    // missing timestamp, makes 5.
    EXPECT_EQ(c.directions.GetStationUsage(), std::make_pair(0, 0));
    fill(c);
    c.directions.vIncludeStation("East", T0);         // a station in two directions counts twice
    c.directions.vIncludeStation("East", T0 + 99999); // and one that is gone still counts
    EXPECT_EQ(c.directions.GetStationUsage(), std::make_pair(5, 3));
}

TEST(KolvexDirections, checkFileNameCarriesTheTimeAndASafeText) {
    kvtest::ScopedTimeZone utc("UTC");
    // The clock is fixed at T0 in milliseconds, so the name begins with that time. An empty text
    // leaves two spaces, '.' and '/' each become '_', and '-' is kept.
    plat::ManualClock clock(1000, int64_t{T0} * 1000);
    plat::ScopedClock scoped(clock);
    EXPECT_EQ(TKolvexDirections::sGetCheckFileName(""), "2022-07-21 140307  Kolvex");
    EXPECT_EQ(TKolvexDirections::sGetCheckFileName("QZ1-0042"), "2022-07-21 140307 QZ1-0042 Kolvex");
    EXPECT_EQ(TKolvexDirections::sGetCheckFileName("../QZ1/42"), "2022-07-21 140307 ___QZ1_42 Kolvex");
}

} // namespace
