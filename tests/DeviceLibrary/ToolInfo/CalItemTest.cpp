// Calibration items: decoding the tool's reply (both forms), the checks that
// keep another tool's or an unfilled record out, the hex text and the date,
// the age comparison, and loading and saving the tool's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include "../lib/common/CalTestFiles.h"
#include "CalTestSupport.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

using namespace caltooltest;

// Tests TCalItem, which turns a tool's calibration reply into a CALIBRATION_DATA record, checks
// that the record belongs to the given serial number, keeps a status text, and loads and saves the
// record as files in a calibration folder. A tool-response load either replaces the record and
// sets the valid flag or, on failure, sets a status and leaves an earlier valid record untouched.
// Comparison, copying and the hex text all work from the loaded record. The file tests use
// CalItemFileTest, which installs scripted dialogs so that prompts raised during a load get queued
// answers. T0 is the shared time stamp; newer records add seconds to it.
constexpr int32_t T0 = 1700000000;

/// The old single-line form: the record's bytes as hex pairs from the first
/// character, cut to `length` characters.
std::string oldForm(const CALIBRATION_DATA& record, size_t length) {
    std::string text;
    // Two hex digits per byte, so an odd length leaves half a pair at the end; the record is 3280
    // bytes, 6560 characters in full.
    for (size_t i = 0; i < CALIBRATION_DATA::SIZE; ++i)
        text += plat::intToHex(record.data()[i], 2);
    return text.substr(0, length);
}

// A record at T0 with only the version changed, because an old-form reply is refused below version
// 5.
CALIBRATION_DATA withVersion(float version) {
    CALIBRATION_DATA record = calibrationAt(T0);
    record.vSetVersion(version);
    return record;
}

TEST(CalItemTest, toolResponseDecoding) {
    CALIBRATION_DATA otherTool = calibrationAt(T0, "QZ1-0002");
    CALIBRATION_DATA unfilled = calibrationAt(T0);
    // A time stamp of -1 stands for a record that was never filled.
    unfilled.vSetTimeStamp(-1);
    // A serial number that fills the whole 9-byte field, followed by a
    // version whose bytes are not zero: the check must stop at the field.
    CALIBRATION_DATA fullField = calibrationAt(T0, "QZ1-0001");
    // Overwrites all 9 bytes of the serial field, leaving no terminating zero inside it.
    for (size_t i = 0; i < 9; ++i)
        fullField.vSetByte(CalOffset::Serial + i, static_cast<uint8_t>("QZ1-00019"[i]));
    fullField.vSetVersion(5.1f);
    std::string badSums = toolResponse(calibrationAt(T0));
    // Flipping one character so the checksums no longer match the data.
    badSums[10] = badSums[10] == '0' ? '1' : '0';

    const struct {
        const char* name;
        std::string response;
        std::string serial;
        bool loaded;
        std::string status;
    } cases[] = {
        {"new form", toolResponse(calibrationAt(T0)), kSerial, true, "Cal Loaded From Tool"},
        {"no serial number", toolResponse(calibrationAt(T0)), "", false, "Serial Number Not Set"},
        {"6449 characters", oldForm(withVersion(5.0f), 6449), kSerial, false, "Cal Response Too Short"},
        {"6450 characters", oldForm(withVersion(5.0f), 6450), kSerial, true, "Cal Loaded From Tool"},
        {"sums do not match", badSums, kSerial, false, "Unable To Extract Calibration From Tool Response"},
        {"another tool's record", toolResponse(otherTool), kSerial, false, "Cal Format Incorrect"},
        {"record nothing filled", toolResponse(unfilled), kSerial, false, "Cal Format Incorrect"},
        {"serial case differs", toolResponse(calibrationAt(T0)), "qz1-0001", false, "Cal Format Incorrect"},
        {"old form below version 5", oldForm(withVersion(4.9f), 6560), kSerial, false, "before"},
        {"old form, version 5", oldForm(withVersion(5.0f), 6560), kSerial, true, "Cal Loaded From Tool"},
        {"serial fills its field", toolResponse(fullField), "QZ1-00019", true, "Cal Loaded From Tool"},
    };
    for (const auto& c : cases) {
        TCalItem item;
        // A status from an earlier load, which a failure may keep.
        item.bLoadFromFile("/nonexistent", "");
        const std::string before = item.sGetStatus();
        // 6449 characters is refused and 6450, that is 3225 whole bytes, is accepted as the
        // shortest old form.
        EXPECT_EQ(item.bLoadFromToolResponse(c.response, c.serial), c.loaded) << c.name;
        EXPECT_EQ(item.bIsValid(), c.loaded) << c.name;
        EXPECT_EQ(item.sGetStatus(), c.status == "before" ? before : c.status) << c.name;
        if (c.loaded) {
            EXPECT_EQ(item.sGetSerialNumber(), c.serial) << c.name;
        }
    }
}

TEST(CalItemTest, oldFormShorterThanTheRecordLeavesTheRestAtTheFillValue) {
    TCalItem item;
    // 6451 characters gives 3225 whole pairs plus one lone digit.
    ASSERT_TRUE(item.bLoadFromToolResponse(oldForm(withVersion(5.0f), 6451), kSerial));
    const CALIBRATION_DATA expected = withVersion(5.0f);
    for (size_t i = 0; i < 3225; ++i)
        ASSERT_EQ(item.GetRecord().data()[i], expected.data()[i]) << "byte " << i;
    // The lone digit is taken as the value of the whole byte, which equals the expected byte's
    // high nibble.
    EXPECT_EQ(item.GetRecord().data()[3225], expected.data()[3225] >> 4) << "the half pair";
    for (size_t i = 3226; i < CALIBRATION_DATA::SIZE; ++i)
        ASSERT_EQ(item.GetRecord().data()[i], 0xFF) << "byte " << i;
}

TEST(CalItemTest, oldFormPairsAreReadAsTheCLibraryReadsHex) {
    // " A" skips the blank, "Az" stops at the z, "zz" has no digit.
    CALIBRATION_DATA record = withVersion(5.0f);
    std::string text = oldForm(record, 6560);
    text.replace(text.size() - 6, 6, " AAzzz");
    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(text, kSerial));
    // The last three pairs fall on bytes 3277 to 3279.
    EXPECT_EQ(item.GetRecord().data()[3277], 0x0A);
    EXPECT_EQ(item.GetRecord().data()[3278], 0x0A);
    EXPECT_EQ(item.GetRecord().data()[3279], 0x00);
}

TEST(CalItemTest, failedDecodeLeavesTheValidItemAsItWas) {
    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(T0)), kSerial));
    const auto good = bytesOf(item.GetRecord());

    const std::function<std::string()> failures[] = {
        [] {
            std::string r = toolResponse(calibrationAt(T0 + 1));
            r[r.rfind(':') - 3] ^= 1; // a byte the sums no longer cover
            return r;
        },
        [] { return toolResponse(calibrationAt(T0 + 1, "QZ1-0009")); },
        [] { return oldForm(withVersion(4.9f), 6560); },
    };
    for (size_t i = 0; i < std::size(failures); ++i) {
        // Each reply fails a different check: checksum, serial number, and old-form version.
        EXPECT_FALSE(item.bLoadFromToolResponse(failures[i](), kSerial)) << "failure " << i;
        EXPECT_TRUE(item.bIsValid()) << "failure " << i;
        EXPECT_TRUE(bytesOf(item.GetRecord()) == good) << "failure " << i << ": the record is untouched";
    }
}

TEST(CalItemTest, calDataAndDate) {
    TCalItem item;
    // An item with no record gives the text "NULL".
    EXPECT_EQ(item.sGetCalData(), "NULL");
    CALIBRATION_DATA record = calibrationAt(1700000000); // 2023-11-14 22:13:20 UTC
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(record), kSerial));
    const std::string data = item.sGetCalData();
    // 6558 characters is two hex digits for each of the first 3279 of the 3280 bytes.
    ASSERT_EQ(data.size(), 6558u);
    EXPECT_EQ(data.substr(0, 6), "5E515A") << "'^', 'Q', 'Z'";
    EXPECT_EQ(data, oldForm(record, 6558)) << "every byte but the last, upper case";
    {
        // A zone ahead of UTC, so a date taken in local time would land on the next day.
        kvtest::ScopedTimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
        CALIBRATION_DATA lateEvening = calibrationAt(1700002800); // 23:00 UTC, midnight in CET
        TCalItem late;
        ASSERT_TRUE(late.bLoadFromToolResponse(toolResponse(lateEvening), kSerial));
        EXPECT_EQ(late.sGetCalDate(), "2023-11-14") << "the UTC date";
    }
    // vClear drops validity and status but keeps the serial number and the record bytes, which the
    // date below still reads.
    item.vClear();
    EXPECT_FALSE(item.bIsValid());
    EXPECT_EQ(item.sGetStatus(), "");
    EXPECT_EQ(item.sGetSerialNumber(), kSerial);
    EXPECT_EQ(item.sGetCalDate(), "2023-11-14") << "the date does not look at the valid flag";
}

TEST(CalItemTest, ageComparison) {
    const auto loaded = [](const CALIBRATION_DATA& record) {
        auto item = std::make_unique<TCalItem>();
        EXPECT_TRUE(item->bLoadFromToolResponse(toolResponse(record), kSerial));
        return item;
    };
    const auto older = loaded(calibrationAt(T0));
    const auto newer = loaded(calibrationAt(T0 + 60));
    const auto sameAsOlder = loaded(calibrationAt(T0));
    TCalItem invalid;

    // Order follows the time stamp; an invalid item counts as older than any valid one, and a
    // valid one is never older than an invalid one.
    EXPECT_TRUE(older->bIsOlderThan(*newer));
    EXPECT_FALSE(newer->bIsOlderThan(*older));
    EXPECT_FALSE(older->bIsOlderThan(*sameAsOlder));
    EXPECT_TRUE(invalid.bIsOlderThan(*older));
    EXPECT_FALSE(older->bIsOlderThan(invalid));
    EXPECT_TRUE(older->bIsSame(*sameAsOlder));
    EXPECT_FALSE(older->bIsSame(*newer));
    // An invalid item is never the same, not even as itself.
    EXPECT_FALSE(invalid.bIsSame(invalid));

    CALIBRATION_DATA changed = calibrationAt(T0);
    changed.vSetAccelOffset(0, 123.0);
    const auto sameTimeOtherContents = loaded(changed);
    // Both sides invalid, or the same time stamp with different contents, raise instead of giving
    // an answer; the second reports comparison result 3.
    const std::function<void()> raising[] = {[&] { invalid.bIsOlderThan(TCalItem()); },
                                             [&] { older->bIsOlderThan(*sameTimeOtherContents); }};
    const char* messages[] = {"No Valid Calibration Found",
                              "Unknown Result Returned From iCompareCalibration: 3"};
    for (size_t i = 0; i < std::size(raising); ++i) {
        try {
            raising[i]();
            ADD_FAILURE() << messages[i] << ": nothing raised";
        } catch (const plat::Exception& e) {
            EXPECT_EQ(e.message(), messages[i]);
        }
    }
}

TEST(CalItemTest, copiesTakeRecordSerialAndValidityButNotTheStatus) {
    TCalItem source;
    ASSERT_TRUE(source.bLoadFromToolResponse(toolResponse(calibrationAt(T0)), kSerial));
    // The copy constructor takes record, serial and validity but starts with an empty status.
    TCalItem copy(source);
    EXPECT_TRUE(copy.bIsValid());
    EXPECT_EQ(copy.sGetSerialNumber(), kSerial);
    EXPECT_EQ(copy.sGetStatus(), "");
    EXPECT_TRUE(copy.GetRecord() == source.GetRecord());
    // The copy holds its own record, not a reference to the source's.
    EXPECT_NE(&copy.GetRecord(), &source.GetRecord());

    TCalItem target;
    target.bLoadFromFile("/nonexistent", kSerial);
    const std::string status = target.sGetStatus();
    // vCopyFrom keeps the target's own status.
    target.vCopyFrom(source);
    EXPECT_TRUE(target.bIsValid());
    EXPECT_EQ(target.sGetStatus(), status);
    EXPECT_TRUE(target.GetRecord() == source.GetRecord());
}

TEST(CalItemTest, theProcessingNeverReadsTheRecordOfAGoneItem) {
    auto item = std::make_unique<TCalItem>();
    // pUseRecord makes this item's record the current calibration for the processing code.
    const CALIBRATION_DATA* used = item->pUseRecord();
    EXPECT_EQ(used, pGetCurrentCalibration());
    // Destroying the item that owns the current record resets it to null.
    item.reset();
    EXPECT_EQ(pGetCurrentCalibration(), nullptr);

    TCalItem kept;
    kept.pUseRecord();
    { TCalItem other; }
    EXPECT_EQ(pGetCurrentCalibration(), &kept.GetRecord()) << "another item going changes nothing";
    // Cleared so no later test starts with a current calibration set.
    vSetCurrentCalibration(nullptr);
}

class CalItemFileTest : public ::testing::Test {
protected:
    // The folder path lies inside the temporary directory but is not created. The dialogs are
    // installed here and removed in the destructor, so that no later test keeps a pointer to this
    // fixture's member.
    CalItemFileTest() : m_folder(m_dir.file("Calibrations")) { plat::setDialogs(&m_dialogs); }
    ~CalItemFileTest() override { plat::setDialogs(nullptr); }

    kvtest::TempDir m_dir;
    std::string m_folder;
    plat::ScriptedDialogs m_dialogs;
};

TEST_F(CalItemFileTest, noFileGivesTheFindersTextAndAnInvalidItem) {
    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(T0)), kSerial));
    // Unlike a failed tool-response load, a failed file load makes even a valid item invalid.
    EXPECT_FALSE(item.bLoadFromFile(m_folder, kSerial));
    EXPECT_FALSE(item.bIsValid());
    const std::string base = m_folder + "/" + kSerial;
    EXPECT_EQ(item.sGetStatus(),
              "Could not open calibration file " + base + ".calb or " + base + ".cal Return Value: 1");

    // With no serial number no file is looked for at all.
    EXPECT_FALSE(item.bLoadFromFile(m_folder, ""));
    EXPECT_EQ(item.sGetStatus(), "Serial Number Not Set");
}

TEST_F(CalItemFileTest, saveWritesTheBinaryFileThatLoadsBack) {
    TCalItem noSerial;
    EXPECT_FALSE(noSerial.bSaveToFile(m_folder));
    // With no serial number the save fails before creating the folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder)) << "nothing written without a serial number";

    // An older copy in the data folder itself goes.
    kvtest::writeAll(m_dir.file(kSerial + ".calb"), "old");
    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(T0)), kSerial));
    ASSERT_TRUE(item.bSaveToFile(m_folder));
    EXPECT_FALSE(plat::fileExists(m_dir.file(kSerial + ".calb")));
    EXPECT_EQ(plat::listFiles(m_folder), std::vector<std::string>{m_folder + "/" + kSerial + ".calb"})
        << "no temporary file left";

    TCalItem back;
    ASSERT_TRUE(back.bLoadFromFile(m_folder, kSerial)) << back.sGetStatus();
    EXPECT_EQ(back.sGetStatus(), "Calibration Loaded From File");
    EXPECT_TRUE(back.bIsSame(item));
    EXPECT_TRUE(back.GetRecord() == item.GetRecord());
}

TEST_F(CalItemFileTest, theBinaryFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(T0)), kSerial));
    const std::string file = m_folder + "/" + kSerial + ".calb";
    {
        // With umask 002 a new file gets 0666 & ~002 = 0664.
        kvtest::ScopedUmask mask(002);
        ASSERT_TRUE(item.bSaveToFile(m_folder));
        EXPECT_EQ(kvtest::modeOf(file), 0664u) << "a calibration is no secret";
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        // Replacing an existing file keeps its current mode rather than applying the umask again.
        ASSERT_TRUE(item.bSaveToFile(m_folder));
        EXPECT_EQ(kvtest::modeOf(file), 0644u);
    }
    // A save killed before its rename left its temporary file: the next goes.
    kvtest::writeAll(file + ".tmpX1y2Z3", "half");
    // Backdating makes the leftover look stale, and the next save removes it.
    kvtest::backdate(file + ".tmpX1y2Z3");
    ASSERT_TRUE(item.bSaveToFile(m_folder));
    EXPECT_EQ(plat::listFiles(m_folder), std::vector<std::string>{file});
}

TEST_F(CalItemFileTest, aSerialNumberCannotLeadOutOfTheCalibrationFolder) {
    const std::string serial = "../x";
    TCalItem item;
    ASSERT_TRUE(item.bLoadFromToolResponse(toolResponse(calibrationAt(T0, serial)), serial));
    ASSERT_TRUE(item.bSaveToFile(m_folder));
    // Each of the three characters of "../" becomes an underscore, so the file stays inside the
    // folder.
    EXPECT_EQ(plat::listFiles(m_folder), std::vector<std::string>{m_folder + "/___x.calb"});
    EXPECT_FALSE(plat::fileExists(m_dir.file("x.calb")));
    TCalItem back;
    // Loading maps the serial number the same way and finds the saved file.
    EXPECT_TRUE(back.bLoadFromFile(m_folder, serial)) << back.sGetStatus();
}

TEST_F(CalItemFileTest, aTextFileCalibrationIsStampedWithKindAndSerial) {
    // Both forms present, the text file newer and chosen, the binary file
    // left as it is: the record comes straight from the text file.
    std::filesystem::create_directories(m_folder);
    caltest::CalTextOptions o;
    o.dateLine = std::to_string(T0 + 3600) + " 2.5";
    caltest::writeText(m_folder + "/" + kSerial + ".cal", caltest::makeCalText(o));
    writeCalb(m_folder, calibrationAt(T0));
    // Answers are handed out in order: the first prompt picks the newer file, the second declines
    // to update the binary one.
    m_dialogs.pushAnswer(plat::IDYES); // use the more recent one
    m_dialogs.pushAnswer(plat::IDNO);  // do not update the binary file

    TCalItem item;
    ASSERT_TRUE(item.bLoadFromFile(m_folder, kSerial)) << item.sGetStatus();
    ASSERT_EQ(m_dialogs.shown().size(), 2u);
    EXPECT_EQ(item.GetRecord().iGetTimeStamp(), T0 + 3600) << "the text file's calibration";
    // The kind byte and the serial are stamped into the record read from the text file.
    EXPECT_EQ(item.GetRecord().cGetKind(), '^');
    EXPECT_EQ(item.GetRecord().sGetSerial(), kSerial);
    EXPECT_EQ(item.sGetSerialNumber(), kSerial);
}

} // namespace
