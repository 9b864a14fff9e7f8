// The calibration file finder: which of a tool's files it uses, what it
// asks, and the binary copy it keeps.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "CalTestFiles.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/CalibrationFinder.h"
#include "DeviceLibrary/lib/common/KR5Calib.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

// Serves as the file base name and as the serial handed to the finder and to the filler generator.
const std::string kFinderSerial = "QZ1-0042";

class FinderTest : public ::testing::Test {
protected:
    // Dialogs go to the scripted object before any find runs, so boxes are recorded and answered
    // from the queue. TearDown unhooks the object before the fixture, and the object with it, is
    // destroyed.
    void SetUp() override {
        plat::setDialogs(&m_dialogs);
        m_base = m_dir.file(kFinderSerial);
    }
    void TearDown() override { plat::setDialogs(nullptr); }

    std::string cal() const { return m_base + ".cal"; }
    std::string calb() const { return m_base + ".calb"; }

    // Rewrites the ".cal" file with the default text, changing only the time stamp on the date
    // line.
    void writeCal(int32_t timeStamp) {
        caltest::CalTextOptions o;
        o.dateLine = std::to_string(timeStamp) + " 2.5";
        caltest::writeText(cal(), caltest::makeCalText(o));
    }
    /// The record the finder reads from the ".cal" file.
    CALIBRATION_DATA calRecord() {
        // Seeding with the serial first makes the bytes that no field covers the same on every
        // read of the same file. The comparisons against the finder's output depend on that.
        vSeedFillGenerator(kFinderSerial);
        CALIBRATION_DATA rec;
        EXPECT_EQ(iReadCalibrationFile(std::fopen(cal().c_str(), "rb"), rec, nullptr, true), 0);
        return rec;
    }
    void writeCalb(CALIBRATION_DATA rec) {
        // The last argument true reads the text form; false, as used further down, reads the
        // binary form.
        ASSERT_EQ(iWriteCalibrationFile(std::fopen(calb().c_str(), "wb"), kFinderSerial, rec), 0);
    }
    // Clears the error text first, so each check sees only this call's message. Return codes seen
    // below: 0 for a record found, 1 when no file opens, 2 when a file opens but cannot be read.
    int find(CALIBRATION_DATA& dest, bool del = false, bool bin = false) {
        m_error.clear();
        return iFindCalibration(m_base, kFinderSerial, dest, del, bin, m_error);
    }

    kvtest::TempDir m_dir;
    plat::ScriptedDialogs m_dialogs;
    std::string m_base;
    std::string m_error;
};

} // namespace

TEST_F(FinderTest, noFileAtAll) {
    CALIBRATION_DATA dest;
    EXPECT_EQ(find(dest), 1);
    // Without the bin flag the message names ".calb" then ".cal". With it the order becomes
    // ".cal", ".bin", ".calb".
    EXPECT_EQ(m_error, "Could not open calibration file " + calb() + " or " + cal());
    EXPECT_EQ(find(dest, false, true), 1);
    EXPECT_EQ(m_error, "Could not open calibration file " + cal() + ", " + m_base + ".bin or " + calb());
}

TEST_F(FinderTest, calbOnlyIsReadWithoutQuestionsOrWrites) {
    writeCal(1700000000);
    const CALIBRATION_DATA rec = calRecord();
    writeCalb(rec);
    plat::deleteFile(cal());
    CALIBRATION_DATA dest;
    EXPECT_EQ(find(dest), 0);
    EXPECT_EQ(dest.iGetTimeStamp(), 1700000000);
    EXPECT_EQ(dest.sGetSerial(), kFinderSerial);
    EXPECT_TRUE(m_dialogs.shown().empty());
    // Exactly one file in the folder shows that the finder wrote nothing.
    EXPECT_EQ(plat::listFiles(m_dir.path()).size(), 1u);
}

TEST_F(FinderTest, calOnlyCreatesTheBinaryCopy) {
    writeCal(1700000000);
    CALIBRATION_DATA dest;
    EXPECT_EQ(find(dest), 0);
    EXPECT_TRUE(m_error.empty());
    ASSERT_TRUE(plat::fileExists(calb()));
    const std::string bytes = kvtest::readAll(calb());
    // 3280 bytes is the full record size. Byte 0 holds the kind '^', and bytes 1 to 9 the
    // eight-character serial followed by a NUL.
    ASSERT_EQ(bytes.size(), 3280u);
    EXPECT_EQ(bytes[0], '^');
    EXPECT_EQ(bytes.substr(1, 9), kFinderSerial + std::string(1, '\0'));
    EXPECT_EQ(dest.iGetTimeStamp(), 1700000000);
    EXPECT_TRUE(plat::fileExists(cal()));
    EXPECT_TRUE(m_dialogs.shown().empty());

    // With the delete flag the text file goes once the copy is written.
    plat::deleteFile(calb());
    // With the delete flag the finder writes the copy again and removes the text file.
    EXPECT_EQ(find(dest, true), 0);
    EXPECT_FALSE(plat::fileExists(cal()));
    EXPECT_TRUE(plat::fileExists(calb()));
}

TEST_F(FinderTest, binOnlyWithTheBinFlag) {
    writeCal(1700000000);
    std::filesystem::rename(cal(), m_base + ".bin");
    CALIBRATION_DATA dest;
    // Without the bin flag a ".bin" file is not looked at, so the result is 1. With the flag it is
    // read and a ".calb" copy is made from it.
    EXPECT_EQ(find(dest), 1);
    EXPECT_EQ(find(dest, false, true), 0);
    EXPECT_EQ(dest.iGetTimeStamp(), 1700000000);
    EXPECT_TRUE(plat::fileExists(calb()));
}

TEST_F(FinderTest, failedCopyStillHandsBackTheRecordRead) {
    writeCal(1700000000);
    // A ".calb" name that can neither be read nor created.
    std::filesystem::create_symlink(m_dir.file("missing-folder/x.calb"), calb());
    CALIBRATION_DATA dest;
    // Filling with 0xAB would show through if the finder left dest unwritten. Kind 'A' shows that
    // the record read from the text came back even though the copy could not be written.
    dest.vFill(0xAB);
    EXPECT_EQ(find(dest, true), 0);
    EXPECT_EQ(m_error, "Could not open new-style calibration file " + calb() + ": No such file or directory");
    EXPECT_EQ(dest.iGetTimeStamp(), 1700000000);
    EXPECT_EQ(dest.cGetKind(), 'A');
    EXPECT_TRUE(plat::fileExists(cal())) << "the text file stays when its copy failed";
}

TEST_F(FinderTest, unreadableFiles) {
    // Both a text file that does not parse and an empty ".calb" give result 2, each with a message
    // naming its own extension.
    caltest::writeText(cal(), "garbage\n");
    CALIBRATION_DATA dest;
    EXPECT_EQ(find(dest), 2);
    EXPECT_EQ(m_error, "Error reading (.cal) calibration file " + cal());

    plat::deleteFile(cal());
    kvtest::writeAll(calb(), "");
    EXPECT_EQ(find(dest), 2);
    EXPECT_EQ(m_error, "Error reading (.calb) calibration file " + calb());
}

TEST_F(FinderTest, sameRecordsUseTheBinaryAndMayDeleteTheText) {
    writeCal(1700000000);
    writeCalb(calRecord());
    CALIBRATION_DATA dest;
    EXPECT_EQ(find(dest), 0);
    // Kind '^' marks the record as taken from the binary file when both files hold the same data.
    EXPECT_EQ(dest.cGetKind(), '^');
    EXPECT_TRUE(m_dialogs.shown().empty());

    // With the delete flag the now-redundant text file goes, and one "Info" box reports it.
    EXPECT_EQ(find(dest, true), 0);
    EXPECT_FALSE(plat::fileExists(cal()));
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].caption, "Info");
    EXPECT_EQ(m_dialogs.shown()[0].text,
              "Deleted calibration file " + cal() + " which is now superceded by file " + calb());
}

TEST_F(FinderTest, questionsWhenTheFilesDisagree) {
    // Fields per case: stamps for the two files, the answers queued in order, the stamp the finder
    // must return, the first question's text (empty means it is not checked), and the ".calb"
    // stamp after the call.
    struct Case {
        const char* name;
        int32_t calStamp, calbStamp;
        std::vector<int> answers;
        int32_t chosenStamp;
        std::string firstQuestion;
        int32_t calbStampAfter;
    };
    // The first stamp in the line is always the text file's and the second the binary's, whichever
    // of the two is newer.
    const std::string diffNewerCalb = "Time stamps differ: 1700000000:1700000500";
    const std::string diffNewerCal = "Time stamps differ: 1700000500:1700000000";
    const std::string useNewer = "\nShould I use the more recent calibration?";
    // clang-format off
    const Case cases[] = {
        {"binary newer, yes",              1700000000, 1700000500, {plat::IDYES},              1700000500, "Found calibration " + calb() + " that is more recent than " + cal() + ".\n" + diffNewerCalb + useNewer, 1700000500},
        {"binary newer, no",               1700000000, 1700000500, {plat::IDNO},               1700000000, "",                                                                                                      1700000500},
        {"text newer, no",                 1700000500, 1700000000, {plat::IDNO},               1700000000, "Found calibration " + cal() + " that is more recent than " + calb() + ".\n" + diffNewerCal + useNewer,  1700000000},
        {"text newer, yes, keep binary",   1700000500, 1700000000, {plat::IDYES, plat::IDNO},  1700000500, "",                                                                                                      1700000000},
        {"text newer, yes, update binary", 1700000500, 1700000000, {plat::IDYES, plat::IDYES}, 1700000500, "",                                                                                                      1700000500},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The ".calb" is converted from a text with calbStamp, and then the text is rewritten with
        // calStamp, so the two files differ only in their time stamps.
        writeCal(c.calbStamp);
        writeCalb(calRecord());
        writeCal(c.calStamp);
        m_dialogs.clear();
        for (int a : c.answers)
            m_dialogs.pushAnswer(a);
        CALIBRATION_DATA dest;
        EXPECT_EQ(find(dest), 0) << c.name;
        EXPECT_EQ(dest.iGetTimeStamp(), c.chosenStamp) << c.name;
        // The number of boxes shown must equal the number of answers queued. A second question,
        // about updating ".calb", appears only after answering yes to a newer text file.
        ASSERT_EQ(m_dialogs.shown().size(), c.answers.size()) << c.name;
        EXPECT_EQ(m_dialogs.shown()[0].caption, "Confirm?");
        EXPECT_EQ(m_dialogs.shown()[0].flags, plat::MB_YESNO | plat::MB_ICONQUESTION);
        if (!c.firstQuestion.empty()) {
            EXPECT_EQ(m_dialogs.shown()[0].text, c.firstQuestion) << c.name;
        }
        if (c.answers.size() == 2) {
            EXPECT_EQ(m_dialogs.shown()[1].text,
                      "Should I update the " + calb() + " file to the newer version?");
        }
        CALIBRATION_DATA after;
        // Reads ".calb" back in binary form. Only the "update binary" case changes its stamp;
        // every other case leaves it as written.
        ASSERT_EQ(iReadCalibrationFile(std::fopen(calb().c_str(), "rb"), after, nullptr, false), 0);
        EXPECT_EQ(after.iGetTimeStamp(), c.calbStampAfter) << c.name;
    }
}

TEST_F(FinderTest, sameStampButDifferent) {
    writeCal(1700000000);
    CALIBRATION_DATA other = calRecord();
    // Changing one offset keeps the time stamps equal but makes the records differ. The box prints
    // both values in %.9E-style form, text file first.
    other.vSetAccelOffset(0, 400.0);
    writeCalb(other);
    for (int answer : {plat::IDYES, plat::IDNO}) {
        m_dialogs.clear();
        m_dialogs.pushAnswer(answer);
        CALIBRATION_DATA dest;
        EXPECT_EQ(find(dest), 0);
        // Yes picks the latter file, the binary with 400. No keeps the text file's 422.5.
        EXPECT_EQ(dest.dGetAccelOffset(0), answer == plat::IDYES ? 400.0 : 422.5);
        ASSERT_EQ(m_dialogs.shown().size(), 1u);
        EXPECT_EQ(m_dialogs.shown()[0].text,
                  "Found calibration " + cal() + " different from " + calb() +
                      " but with the same time stamp.\nAccelerometer offset differs: [0] "
                      "4.225000000E+02:4.000000000E+02\nShould I use the latter file?");
    }
}
