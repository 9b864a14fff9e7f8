// The calibration cache and the tool's cache file: the "Calibration" member,
// reading files that are missing, broken or of another shape, older files
// with raw line breaks, and rewriting a file whole and in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CalTestSupport.h"
#include "DeviceLibrary/ToolInfo/CalibrationCache.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/ToolInfo/ToolCache.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using namespace caltooltest;

// Records a parse failure and returns an empty object, so callers can always dereference the
// result.
std::unique_ptr<plat::JsonObject> parsed(const std::string& text) {
    auto obj = plat::parseJsonObject(text);
    EXPECT_TRUE(obj) << text;
    return obj ? std::move(obj) : std::make_unique<plat::JsonObject>();
}

// bFromJSON is true only when both a checksum and a non-empty response are read. A member that is
// present but incomplete still overwrites both fields. When the member is missing, the old values
// stay, and the checksum reads "OLD" because sGetChecksum upper-cases it.
TEST(CalibrationCacheTest, readsItsMember) {
    const struct {
        const char* name;
        std::string json;
        bool result;
        std::string checksum, response;
    } cases[] = {
        {"both", R"({"Calibration":{"Cal Checksum":"ab12cd34","Cal Response":"N\r\n00:1"}})", true,
         "AB12CD34", "N\r\n00:1"},
        {"no checksum", R"({"Calibration":{"Cal Response":"N"}})", false, "", "N"},
        {"empty response", R"({"Calibration":{"Cal Checksum":"1","Cal Response":""}})", false, "1", ""},
        {"not an object", R"({"Calibration":"x"})", false, "", ""},
        {"no member", R"({"Other":{"Cal Checksum":"1","Cal Response":"N"}})", false, "OLD", "old"},
    };
    for (const auto& c : cases) {
        TCalibrationCache cache;
        // The prior values show which fields each read overwrites.
        cache.vSet("old", "old");
        EXPECT_EQ(cache.bFromJSON(*parsed(c.json)), c.result) << c.name;
        EXPECT_EQ(cache.sGetChecksum(), c.checksum) << c.name;
        EXPECT_EQ(cache.sGetResponse(), c.response) << c.name;
    }
}

TEST(CalibrationCacheTest, writingReplacesItsMemberAndKeepsTheOthers) {
    // Both duplicate "Calibration" members are dropped, and a single new one is appended after
    // "Tool".
    auto obj = parsed(R"({"Calibration":1,"Tool":"x","Calibration":2})");
    TCalibrationCache cache;
    // The CR LF, the quote and the backslash must come out escaped. The checksum is written as it
    // was given, in lower case.
    cache.vSet("abcd0123", "N\r\n\"q\"\\");
    cache.vToJSON(*obj);
    EXPECT_EQ(obj->toString(),
              R"({"Tool":"x","Calibration":{"Cal Checksum":"abcd0123","Cal Response":"N\r\n\"q\"\\"}})");
}

class ToolCacheFileTest : public ::testing::Test {
protected:
    // Cache files live at <data>/Cache/<serial>.cache.
    std::string cacheFile(const std::string& serial = kSerial) {
        return m_dir.file("Cache/" + serial + ".cache");
    }
    void writeCache(const std::string& text) {
        std::filesystem::create_directories(m_dir.file("Cache"));
        kvtest::writeAll(cacheFile(), text);
    }

    kvtest::TempDir m_dir;
};

TEST_F(ToolCacheFileTest, namesAndPaths) {
    EXPECT_EQ(sGetCacheFileName(kSerial), "QZ1-0001.cache");
    EXPECT_EQ(sGetCacheFilePath("/data", kSerial), "/data/Cache/QZ1-0001.cache");
    // Every '.' and '/' in the serial becomes '_', so "../../etc/x" turns into six underscores,
    // then "etc", '_' and "x".
    EXPECT_EQ(sGetCacheFilePath("/data", "../../etc/x"), "/data/Cache/______etc_x.cache")
        << "a serial number from the tool stays inside the cache folder";
}

TEST_F(ToolCacheFileTest, unusableFilesReadAsAnEmptyObject) {
    const struct {
        const char* name;
        const char* text; // nullptr: no file
    } cases[] = {
        {"missing", nullptr}, {"array", "[1,2,3]"}, {"not JSON", "Calibration"},
        {"empty", ""},        {"string", "\"x\""},
    };
    for (const auto& c : cases) {
        // Removing the folder each time keeps a file from an earlier case out of the next one.
        std::filesystem::remove_all(m_dir.file("Cache"));
        if (c.text)
            writeCache(c.text);
        const auto obj = pLoadCacheJSON(cacheFile());
        ASSERT_TRUE(obj) << c.name;
        EXPECT_EQ(obj->count(), 0u) << c.name;
    }
}

// The first break is CR LF and the second is a lone LF. Both must read back as CR LF.
TEST_F(ToolCacheFileTest, olderFilesWithRawLineBreaksAreRead) {
    // Older caches hold the reply's line breaks unescaped, some lone LF.
    writeCache(
        "{\"Calibration\":{\"Cal Checksum\":\"0001ABCD\",\"Cal Response\":\"N\r\nA0B1\nC2:0001ABCD\r\n>\"}}");
    TQZTool tool(m_dir.path());
    // The digest supplies the serial that vLoadToolCache uses to find the file, so it is set
    // before loading.
    tool.vSetDigest(kSerial, 4.2, 3, 10, 1, 0, 0);
    vLoadToolCache(m_dir.path(), tool);
    EXPECT_EQ(tool.GetCalibration().sGetChecksum(), "0001ABCD");
    EXPECT_EQ(tool.GetCalibration().sGetResponse(), "N\r\nA0B1\r\nC2:0001ABCD\r\n>")
        << "read back with the tool's CR LF";
}

TEST_F(ToolCacheFileTest, saveRewritesTheFileWholeAsStandardJson) {
    writeCache(
        "{\"Other\":{\"Keep\":\"me\"},\"Calibration\":{\"Cal Checksum\":\"old\",\"Cal Response\":\"old\"}}");
    TQZTool tool(m_dir.path());
    tool.vSetDigest(kSerial, 4.2, 3, 10, 1, 0, 0);
    const std::string response = toolResponse(calibrationAt(1700000000));
    tool.GetCalibration().vSet("89abcdef", response);
    vSaveToolCache(m_dir.path(), tool);

    const std::string text = kvtest::readAll(cacheFile());
    EXPECT_EQ(text.find('\r'), std::string::npos) << "line breaks escaped";
    EXPECT_EQ(text.find('\n'), std::string::npos) << "line breaks escaped";
    // rfind with position 0 tests for a prefix: "Other" must still come first, followed by the new
    // Calibration member.
    EXPECT_EQ(text.rfind("{\"Other\":{\"Keep\":\"me\"},\"Calibration\":{\"Cal Checksum\":\"89abcdef\",", 0),
              0u)
        << "other members kept, in their place";
    EXPECT_EQ(plat::listFiles(m_dir.file("Cache")), std::vector<std::string>{cacheFile()})
        << "no temporary file left";

    // A second model reads the file back: the checksum comes back upper-cased and the response
    // unchanged.
    TQZTool other(m_dir.path());
    other.vSetDigest(kSerial, 4.2, 3, 10, 1, 0, 0);
    vLoadToolCache(m_dir.path(), other);
    EXPECT_EQ(other.GetCalibration().sGetChecksum(), "89ABCDEF");
    EXPECT_EQ(other.GetCalibration().sGetResponse(), response) << "the reply comes back byte for byte";
}

TEST_F(ToolCacheFileTest, saveCreatesTheFolderAndReportsAFileItCannotWrite) {
    // The data folder does not exist yet, and saving must create it and its Cache folder.
    TQZTool tool(m_dir.path() + "/new/data");
    tool.vSetDigest(kSerial, 4.2, 3, 10, 1, 0, 0);
    tool.GetCalibration().vSet("1", "N");
    vSaveToolCache(m_dir.path() + "/new/data", tool);
    EXPECT_TRUE(plat::fileExists(m_dir.path() + "/new/data/Cache/QZ1-0001.cache"));

    kvtest::writeAll(m_dir.file("file"), "x");
    // The data folder is a regular file, so no Cache folder can be made inside it.
    EXPECT_THROW(vSaveToolCache(m_dir.file("file"), tool), plat::EInOutError) << "the data folder is a file";
    EXPECT_THROW(vWriteCacheFile(m_dir.file("file/x.cache"), "{}"), plat::EInOutError);
    // A directory stands where the file should go. The message names the path and the system's
    // reason.
    std::filesystem::create_directories(m_dir.file("taken.cache"));
    EXPECT_EQ(kvtest::thrownMessage([&] { vWriteCacheFile(m_dir.file("taken.cache"), "{}"); }),
              "Cannot write file \"" + m_dir.file("taken.cache") + "\": Is a directory");
}

TEST(QZCalibrationTest, currentItemAndTheSurveyFileBlock) {
    kvtest::TempDir dir;
    TQZCalibration calibration(dir.path());
    EXPECT_EQ(calibration.sGetCalibrationFolder(), dir.path() + "/Calibrations");
    EXPECT_EQ(calibration.sGetDataFolder(), dir.path());
    // A record can be read even before any calibration is installed.
    EXPECT_EQ(calibration.pGetCalRecord(), pGetCurrentCalibration()) << "a record to read from the start";
    EXPECT_FALSE(calibration.bSerialMatches(kSerial));

    plat::JsonObject block;
    calibration.vToJSON(block);
    EXPECT_EQ(block.toString(),
              "{\"Calibration\":{\"Calibration\":\"Vendrake\",\"Data\":\"NULL\",\"CalDate\":\"" +
                  calibration.sGetCalDate() + "\",\"Serial Number\":\"\"}}");

    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(1700000000)), kSerial));
    calibration.vSetCurrent(item);
    EXPECT_TRUE(calibration.bSerialMatches(kSerial));
    EXPECT_FALSE(calibration.bSerialMatches("QZ1-0002"));
    // The record's contents now equal the item's, yet the pointer is still the one
    // pGetCurrentCalibration returns.
    EXPECT_TRUE(*calibration.pGetCalRecord() == item.GetRecord());
    EXPECT_EQ(calibration.pGetCalRecord(), pGetCurrentCalibration());

    plat::JsonObject file;
    calibration.vToJSON(file);
    const plat::JsonObject* written = file.getObject("Calibration");
    ASSERT_TRUE(written);
    // The members are checked by position: Data, CalDate and Serial Number follow the first.
    ASSERT_EQ(written->count(), 4u);
    EXPECT_EQ(written->nameAt(1), "Data");
    EXPECT_EQ(written->valueAt(1)->value(), item.sGetCalData());
    EXPECT_EQ(written->nameAt(2), "CalDate");
    EXPECT_EQ(written->valueAt(2)->value(), "2023-11-14");
    EXPECT_EQ(written->nameAt(3), "Serial Number");
    EXPECT_EQ(written->valueAt(3)->value(), kSerial);

    // After vResetCurrent the serial no longer matches and the data is back to "NULL", but the
    // record pointer is unchanged.
    calibration.vResetCurrent();
    EXPECT_FALSE(calibration.bSerialMatches(kSerial));
    EXPECT_EQ(calibration.pGetCalRecord(), pGetCurrentCalibration())
        << "still the record the processing reads";
    EXPECT_EQ(calibration.sGetCalData(), "NULL");
}

} // namespace
