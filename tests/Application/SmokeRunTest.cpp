// The --smoke run over the program's main window, its real tool actions and
// the library's windows, offscreen, with the P switch naming a port: the
// simulated tool on a pseudo-terminal, or a device that is missing. Nobody
// answers: the run answers the wireline question No and logs it, closes the
// main window only once the start-up connection has ended (a failed
// connection window closed with Done first), and at its time limit closes
// it and ends the event loop whatever is still under way.
//
// Time runs 20 times faster than real time on the rig's clock; the
// pseudo-terminal runs in real time.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application/MainForm.h"
#include "Application/SmokeRun.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Qt/QtTimer.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/AppTestSupport.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace smokeruntest {

constexpr int kPort = 86;

/// What the P switch names: the simulated tool on a pseudo-terminal, or a
/// device that is not there.
enum class Line { Tool, Missing };

/// The program's tool actions and the library's windows; the USB driver
/// finds nothing.
TToolThreadParts programParts(QWidget& mainWindow) {
    auto windows = std::make_shared<TLibraryWindows>(&mainWindow);
    windows->vSetPortSource([] { return std::vector<std::string>{"COM" + std::to_string(kPort)}; },
                            [] { return std::make_unique<plat::FakeDeviceMonitor>(); });
    TToolThreadParts p;
    p.actions = std::make_unique<TToolActionFactory>(windows);
    p.windows = windows;
    p.connection =
        std::make_unique<TActiveConnection>(linktest::commsLog(), std::make_shared<plat::FakeFtdiApi>());
    p.pollTimer = std::make_unique<plat::qt::QtTimer>();
    p.deviceMonitor = std::make_unique<plat::FakeDeviceMonitor>();
    return p;
}

/// The port's device, then the program started with the P switch, shown
/// with a smoke run watching it.
class SmokeProgram {
public:
    SmokeProgram(Line line, int64_t limitMs)
        : m_smoke(TSmokeRun::MIN_OPEN_MS, limitMs, [this](int code) { exitCodes.push_back(code); }) {
        linktest::ensureLogsStarted();
        if (line == Line::Tool) {
            m_tool = std::make_unique<kvsim::ToolSim>(kvsim::ToolSimConfig{});
            m_pty = std::make_unique<kvsim::PtyHost>(*m_tool);
            if (!m_pty->start())
                throw std::runtime_error("no pseudo-terminal: " + m_pty->error());
            plat::PortNames::instance().setMapping(kPort, m_pty->slavePath());
        } else {
            plat::PortNames::instance().setMapping(kPort, "/nonexistent/kolvexer-smoke-tty");
        }
        m_rig = std::make_unique<apptest::MainRig>(
            std::vector<std::string>{"-P" + std::to_string(kPort), "-NSmoke"}, nullptr, nullptr,
            programParts);
    }
    ~SmokeProgram() {
        m_rig.reset();
        if (m_pty)
            m_pty->stop();
        plat::PortNames::instance().removeMapping(kPort);
    }
    SmokeProgram(const SmokeProgram&) = delete;
    SmokeProgram& operator=(const SmokeProgram&) = delete;

    /// Shows the window with the run watching it, and waits until the run
    /// has closed it and the tool thread has nothing left to do.
    bool bRun() {
        TMain& window = *m_rig->window;
        window.show();
        m_smoke.vWatch(window);
        return apptest::pumpUntil(
            [&] { return !window.isVisible() && window.controller().pGetToolThread()->iCount() == 0; });
    }

    TSmokeRun& smoke() { return m_smoke; }
    TQZTool& tool() { return m_rig->controller().tool(); }

    /// The codes the run ended the event loop with (the test has none to
    /// end).
    std::vector<int> exitCodes;

private:
    TSmokeRun m_smoke; ///< answers the boxes until the program has gone
    std::unique_ptr<kvsim::ToolSim> m_tool;
    std::unique_ptr<kvsim::PtyHost> m_pty;
    std::unique_ptr<apptest::MainRig> m_rig;
};

/// Where each text first appears in the log text (npos: missing).
std::vector<size_t> positions(const std::string& log, const std::vector<std::string>& texts) {
    std::vector<size_t> at;
    for (const std::string& text : texts)
        at.push_back(log.find(text));
    return at;
}

TEST(SmokeRun, closesOnlyOnceTheStartUpConnectionHasEnded_answeringTheQuestionNo) {
    linktest::ensureLogsStarted();
    linktest::LogWatch log(linktest::softwareLog());
    const std::string answered =
        TSmokeRun::sAnswerText(Autoconnectrs::_AskUserConnectionTitle, plat::IDNO); // direct on the line
    {
        SmokeProgram program(Line::Tool, TSmokeRun::LIMIT_MS);
        ASSERT_TRUE(program.bRun());
        EXPECT_EQ(program.smoke().end(), TSmokeRun::TEnd::Ended);
        EXPECT_TRUE(program.tool().bHasToolDetails()) << "connected before the window closed";
        EXPECT_TRUE(program.exitCodes.empty()) << "closing the window ends the program";
    }
    const std::string text = log.flush();
    const std::vector<size_t> at = positions(
        text, {answered, ":Info:Connection established.", TSmokeRun::ENDED_TEXT, "PROGRAM FINISHED"});
    for (size_t i = 0; i < at.size(); ++i)
        ASSERT_NE(at[i], std::string::npos) << "line " << i << " missing:\n" << text;
    EXPECT_TRUE(at[0] < at[1] && at[1] < at[2] && at[2] < at[3]) << text;
    EXPECT_EQ(text.find(TSmokeRun::LIMIT_TEXT), std::string::npos);
}

TEST(SmokeRun, failedConnectionWindowIsClosedWithDone_thenTheMainWindow) {
    linktest::ensureLogsStarted();
    linktest::LogWatch log(linktest::softwareLog());
    {
        SmokeProgram program(Line::Missing, TSmokeRun::LIMIT_MS);
        ASSERT_TRUE(program.bRun());
        EXPECT_EQ(program.smoke().end(), TSmokeRun::TEnd::Ended);
        EXPECT_FALSE(program.tool().bHasToolDetails());
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(dynamic_cast<TLongProgressForm*>(top) && top->isVisible()) << "no window left open";
    }
    const std::string text = log.flush();
    const std::vector<size_t> at =
        positions(text, {":Erro:Connection not established.", TSmokeRun::sDoneText("Auto Connect"),
                         TSmokeRun::ENDED_TEXT});
    for (size_t i = 0; i < at.size(); ++i)
        ASSERT_NE(at[i], std::string::npos) << "line " << i << " missing:\n" << text;
    EXPECT_TRUE(at[0] < at[1] && at[1] < at[2]) << text;
}

TEST(SmokeRun, closesAtItsTimeLimit_whateverIsUnderWay) {
    linktest::ensureLogsStarted();
    linktest::LogWatch log(linktest::softwareLog());
    {
        // Far shorter than the connection takes; the window closes on the
        // run's first look.
        SmokeProgram program(Line::Tool, 10);
        ASSERT_TRUE(program.bRun());
        EXPECT_EQ(program.smoke().end(), TSmokeRun::TEnd::TimedOut);
        EXPECT_EQ(program.exitCodes, std::vector<int>{1})
            << "the event loop is ended, whatever refuses to close";
    }
    const std::string text = log.flush();
    EXPECT_NE(text.find(std::string(":Erro:") + TSmokeRun::LIMIT_TEXT), std::string::npos) << text;
    EXPECT_EQ(text.find(TSmokeRun::ENDED_TEXT), std::string::npos) << text;
}

TEST(SmokeRun, boxesAreAnsweredAsEscWouldAndLogged_untilTheRunEnds) {
    linktest::ensureLogsStarted();
    plat::ScriptedDialogs before;
    plat::setDialogs(&before);
    linktest::LogWatch log(linktest::softwareLog());
    {
        TSmokeRun smoke;
        const struct {
            unsigned flags;
            int answer;
        } cases[] = {
            {plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDNO},
            {plat::MB_YESNOCANCEL, plat::IDCANCEL},
            {plat::MB_OKCANCEL | plat::MB_DEFBUTTON1, plat::IDCANCEL},
            {plat::MB_OK | plat::MB_ICONERROR, plat::IDOK},
        };
        for (const auto& c : cases)
            EXPECT_EQ(plat::dialogs().messageBox("text", "Box " + std::to_string(c.flags), c.flags), c.answer)
                << c.flags;
        EXPECT_EQ(plat::dialogs().getSaveFileName("Export Report", "PDF (*.pdf)|*.pdf", ".pdf", "r.pdf"), "");
        EXPECT_EQ(plat::dialogs().inputBox("Name", "Survey name", "Rig 7"), "Rig 7");
        const std::string text = log.flush();
        for (const auto& c : cases)
            EXPECT_NE(text.find(TSmokeRun::sAnswerText("Box " + std::to_string(c.flags), c.answer)),
                      std::string::npos)
                << text;
        EXPECT_NE(text.find("Smoke run: \"Export Report\" cancelled"), std::string::npos) << text;
    }
    EXPECT_EQ(&plat::dialogs(), &before) << "the dialogs it replaced are back";
    EXPECT_TRUE(before.shown().empty());
    plat::setDialogs(nullptr);
}

} // namespace smokeruntest
