// The calibration library's questions, notices, error reports and log.

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "DeviceLibrary/lib/common/Dialogs.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "Platform/Thread.h"
#include "support/TestSupport.h"

namespace {

/// Answers like ScriptedDialogs and remembers on which thread each box ran.
class ThreadRecordingDialogs : public plat::ScriptedDialogs {
public:
    // The thread id is recorded before the box is answered, so a test can check which thread
    // showed it.
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        threads.push_back(std::this_thread::get_id());
        return ScriptedDialogs::messageBox(text, caption, flags);
    }
    std::vector<std::thread::id> threads;
};

class LibraryDialogsTest : public ::testing::Test {
protected:
    // The global log settings are saved here and restored in TearDown, together with the quiet
    // flag, so one test's log does not leak into the next.
    void SetUp() override {
        plat::setDialogs(&m_dialogs);
        m_saved = GetLibraryLogSettings();
    }
    void TearDown() override {
        plat::setDialogs(nullptr);
        vSetLibraryLogSettings(m_saved);
        vSetLibraryQuiet(false);
    }
    // The temporary folder ends in a slash, and the default size limit of 0 leaves the log
    // untrimmed.
    void useLog(int32_t limit = 0) {
        TLibraryLogSettings s;
        s.logPath = m_dir.file("lib.log");
        s.programName = "Kolvexer";
        s.tempFolder = m_dir.path() + "/";
        s.sizeLimit = limit;
        vSetLibraryLogSettings(s);
    }

    kvtest::TempDir m_dir;
    ThreadRecordingDialogs m_dialogs;
    TLibraryLogSettings m_saved;
};

} // namespace

// Under the default settings the log path is empty: the write returns 0 and no file appears in the
// folder.
TEST_F(LibraryDialogsTest, emptyLogPathWritesNothing) {
    EXPECT_TRUE(GetLibraryLogSettings().logPath.empty());
    EXPECT_EQ(iWriteLibraryLog("text", "src", 1, 0), 0);
    EXPECT_TRUE(plat::listFiles(m_dir.path()).empty());
}

TEST_F(LibraryDialogsTest, logLineFormat) {
    useLog();
    // CR and LF each become a space and trailing spaces go, but leading spaces stay. The
    // 18-character source is padded with underscores to 20, and the line number is printed as five
    // digits.
    EXPECT_EQ(iWriteLibraryLog("  first\r\nsecond  ", "lib\\common\\Dialogs", 244, 0), 0);
    // The wide source is cut to 20 characters and the wide text is written as UTF-8, with é as
    // bytes C3 A9.
    EXPECT_EQ(iLogLibraryMessage(L"wide \u00e9", L"a-source-name-longer-than-twenty", 7, 0), 0);
    const std::string log = kvtest::readAll(m_dir.file("lib.log"));
    const std::regex line1(
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d \(Kolvexer:lib\\common\\Dialogs__:00244\)   first  second\n)");
    const std::regex line2(
        R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d \(Kolvexer:a-source-name-longer:00007\) wide \xC3\xA9\n)");
    const size_t split = log.find('\n') + 1;
    EXPECT_TRUE(std::regex_match(log.substr(0, split), line1)) << log;
    EXPECT_TRUE(std::regex_match(log.substr(split), line2)) << log;
}

TEST_F(LibraryDialogsTest, logTrimsToTheLimitAtALineStart) {
    useLog();
    std::string old;
    for (int i = 0; i < 20; ++i)
        old += "old line " + std::to_string(i) + "\n";
    kvtest::writeAll(m_dir.file("lib.log"), old);
    EXPECT_EQ(iWriteLibraryLog("new", "src", 1, 40), 0);
    const std::string log = kvtest::readAll(m_dir.file("lib.log"));
    EXPECT_EQ(log.rfind("old line 17\nold line 18\nold line 19\n", 0), 0u) << log;
    EXPECT_NE(log.find(") new\n"), std::string::npos);
    EXPECT_FALSE(plat::fileExists(m_dir.file("ILOG_TEMP_@..txt")));

    // A temporary folder that does not exist: the trim fails, nothing written.
    TLibraryLogSettings s = GetLibraryLogSettings();
    s.tempFolder = m_dir.file("nowhere/");
    vSetLibraryLogSettings(s);
    // With the temporary folder missing, the trim fails: the call returns 1 and the log stays byte
    // for byte as before.
    EXPECT_EQ(iWriteLibraryLog("lost", "src", 1, 10), 1);
    EXPECT_EQ(kvtest::readAll(m_dir.file("lib.log")), log);
}

TEST_F(LibraryDialogsTest, questionAndNotice) {
    useLog();
    m_dialogs.pushAnswer(plat::IDNO);
    // The second argument picks the default button: false makes No the default (DEFBUTTON2) and
    // true makes Yes the default. A Yes answer returns 1.
    EXPECT_EQ(iAskUser("Use it?", false, false), 0);
    m_dialogs.pushAnswer(plat::IDYES);
    EXPECT_EQ(iAskUser("Really?", true, false), 1);
    vTellUser("Done.", false);
    const auto shown = m_dialogs.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].caption, "Confirm?");
    EXPECT_EQ(shown[0].flags, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    EXPECT_EQ(shown[1].flags, plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON1);
    EXPECT_EQ(shown[2].caption, "Info");
    EXPECT_EQ(shown[2].flags, plat::MB_ICONINFORMATION | plat::MB_SETFOREGROUND);
    const std::string log = kvtest::readAll(m_dir.file("lib.log"));
    // Questions, answers and notices are all logged, each under its own line number (244, 315, 310
    // and 0).
    EXPECT_NE(log.find(":00244) Use it?"), std::string::npos);
    EXPECT_NE(log.find(":00315) Answer: NO"), std::string::npos);
    EXPECT_NE(log.find(":00310) Answer: YES"), std::string::npos);
    EXPECT_NE(log.find(":00000) Done."), std::string::npos);
}

TEST_F(LibraryDialogsTest, quietFlagAnswersTheDefaultButStillLogs) {
    useLog();
    vSetLibraryQuiet(true);
    // In quiet mode no box is shown: each question returns its default and everything is still
    // logged.
    EXPECT_EQ(iAskUser("Q1", true, bGetLibraryQuiet()), 1);
    EXPECT_EQ(iAskUser("Q2", false, bGetLibraryQuiet()), 0);
    vTellUser("N1", bGetLibraryQuiet());
    EXPECT_TRUE(m_dialogs.shown().empty());
    const std::string log = kvtest::readAll(m_dir.file("lib.log"));
    for (const char* t : {") Q1", ") Q2", ") N1"})
        EXPECT_NE(log.find(t), std::string::npos) << t;
}

TEST_F(LibraryDialogsTest, programErrorFromAWorkerIsShownOnTheGuiThread) {
    useLog();
    struct Worker : TThread {
        // The worker reports an error from its own thread, while the test thread keeps serving
        // until the worker is finished. The recorded thread id then shows the box ran on the test
        // thread, with the unit shown as its source path.
        void Execute() override { vReportLibraryException(kUnitKR5Calib, 1406, "boom"); }
    } worker;
    worker.Start();
    ASSERT_TRUE(kvtest::serveUntil([&] { return worker.Finished(); }));
    worker.WaitFor();
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.threads[0], std::this_thread::get_id());
    EXPECT_EQ(m_dialogs.shown()[0].caption, "Program Error");
    EXPECT_EQ(m_dialogs.shown()[0].text, "Exception caught: lib\\common\\KR5Calib:1406; boom");
    EXPECT_EQ(m_dialogs.shown()[0].flags, plat::MB_OK | plat::MB_ICONERROR);
    EXPECT_NE(
        kvtest::readAll(m_dir.file("lib.log")).find("Exception caught: lib\\common\\KR5Calib:1406; boom"),
        std::string::npos);
}
