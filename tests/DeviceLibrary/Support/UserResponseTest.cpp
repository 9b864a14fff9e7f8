/*
 * Checks TUserResponse against the scripted dialog backend. A response built with text asks at
 * once and keeps the button in iAnswer, vAsk asks later, and the file-name methods store the
 * chosen path in sFileName. The fixture installs its ScriptedDialogs before each test, so answers
 * queued with pushAnswer or pushFileName are taken in order and shown() records each box that was
 * asked. Calls from a worker go through kvtest::runOnWorkerServing, which serves the test thread
 * while the worker waits.
 */
#include <gtest/gtest.h>

#include "DeviceLibrary/Support/UserResponse.h"
#include "Platform/Dialogs.h"
#include "support/TestSupport.h"

namespace {

class UserResponseTest : public ::testing::Test {
protected:
    // TearDown puts the backend back to null, so no pointer to this fixture's m_dialogs is left
    // installed once the fixture is destroyed.
    void SetUp() override { plat::setDialogs(&m_dialogs); }
    void TearDown() override { plat::setDialogs(nullptr); }
    plat::ScriptedDialogs m_dialogs;
};

TEST_F(UserResponseTest, defaultConstructor_asksNothing) {
    TUserResponse response;
    EXPECT_EQ(response.iAnswer, 0);
    EXPECT_EQ(response.uFlags, 0u);
    EXPECT_TRUE(response.sFileName.empty());
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(UserResponseTest, emptyText_answersYesWithoutABox) {
    // Each flag set is tried with IDNO queued. Empty text still has to give IDYES and show no box,
    // so the queued answer is never taken, and clear() drops it before the next round.
    for (unsigned flags : {0x0u, 0x24u, 0x1u, 0x30u, 0x3u}) {
        m_dialogs.pushAnswer(plat::IDNO);
        TUserResponse response("Caption", "", flags);
        EXPECT_EQ(response.iAnswer, plat::IDYES) << "flags " << flags;
        m_dialogs.clear();
    }
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(UserResponseTest, constructorAsks_andKeepsTheAnswer) {
    m_dialogs.pushAnswer(plat::IDNO);
    TUserResponse response("Update tool calibration?", "Update?\r\n\r\nThis may take some time.", 36);
    EXPECT_EQ(response.iAnswer, plat::IDNO);
    const auto shown = m_dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Update tool calibration?");
    EXPECT_EQ(shown[0].text, "Update?\r\n\r\nThis may take some time.");
    EXPECT_EQ(shown[0].flags, 36u);
}

TEST_F(UserResponseTest, askFromWorker_isShownOnTheGuiThread) {
    m_dialogs.pushAnswer(plat::IDYES);
    TUserResponse response;
    // runOnWorkerServing returns false if the worker does not finish in time. The IDYES queued
    // above has to reach the response the worker asked with.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { response.vAsk("Clear Tool Memory?", "Sure?", 36); }));
    EXPECT_EQ(response.iAnswer, plat::IDYES);
    EXPECT_EQ(m_dialogs.shown().size(), 1u);
}

// Nothing is queued, so the backend answers as if Escape were pressed: IDNO for a yes/no box and
// IDOK for a box that has only OK.
TEST_F(UserResponseTest, unansweredBox_answersAsEscape) {
    TUserResponse yesNo("C", "Question", plat::MB_YESNO);
    EXPECT_EQ(yesNo.iAnswer, plat::IDNO);
    TUserResponse ok("C", "Note", plat::MB_OK | plat::MB_ICONWARNING);
    EXPECT_EQ(ok.iAnswer, plat::IDOK);
}

TEST_F(UserResponseTest, fileDialogs_keepTheChosenName) {
    TUserResponse response;
    m_dialogs.pushFileName("/data/check.qzcal");
    EXPECT_TRUE(response.bGetOpenFileName("Open", "Check files (*.qzcal)|*.qzcal"));
    EXPECT_EQ(response.sFileName, "/data/check.qzcal");

    m_dialogs.pushFileName("/data/tool.txt");
    EXPECT_TRUE(response.bGetSaveFileName("Tool Log", "Text File (*.txt)|*.txt", ".txt"));
    EXPECT_EQ(response.sFileName, "/data/tool.txt");
    EXPECT_EQ(response.sDefaultExt, ".txt");
}

// A successful open first puts a name in sFileName. The cancel that follows, with no name queued,
// then shows that cancelling clears the name rather than finding it already empty.
TEST_F(UserResponseTest, cancelledDialogs_leaveEmptyNameAndFalse) {
    TUserResponse response;
    m_dialogs.pushFileName("/data/earlier.txt");
    ASSERT_TRUE(response.bGetOpenFileName("Open", ""));
    EXPECT_FALSE(response.bGetOpenFileName("Open", "Text File (*.txt)|*.txt"));
    EXPECT_TRUE(response.sFileName.empty());
    m_dialogs.pushFileName("/data/earlier.txt");
    ASSERT_TRUE(response.bGetOpenFileName("Open", ""));
    EXPECT_FALSE(response.bGetSaveFileName("Tool Log", "Text File (*.txt)|*.txt", ".txt"));
    EXPECT_TRUE(response.sFileName.empty());
}

// A save dialog started from a worker hands both the true result and the queued path back to that
// worker.
TEST_F(UserResponseTest, saveDialogFromWorker_handsTheNameBack) {
    m_dialogs.pushFileName("/logs/tool.txt");
    TUserResponse response;
    bool chosen = false;
    ASSERT_TRUE(kvtest::runOnWorkerServing(
        [&] { chosen = response.bGetSaveFileName("Tool Log", "Text File (*.txt)|*.txt", ".txt"); }));
    EXPECT_TRUE(chosen);
    EXPECT_EQ(response.sFileName, "/logs/tool.txt");
}

} // namespace
