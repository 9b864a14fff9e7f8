// A whole check end to end, offscreen: the program's main window over its
// real tool actions and the library's windows, the simulated tool on a
// pseudo-terminal picked with the P switch (the survey named with N and put
// in a folder with D), the simulated rig over loopback TCP at the address
// "Kolvexer.ini" names, the test encoder for depth. The operator connects
// the rig, starts the survey and clicks Run Measurements over four
// directions; the tool points where the rig has turned it. Afterwards the
// raw data are exported and the report is written as a PDF from the Results
// window's preview. A second check has the tool's azimuth drift on one
// direction, which fails it.
//
// Time runs 8 times faster than real time on the main rig's clock (the
// flip delay, the waits for the tool and the rig's pause after a move); the
// pseudo-terminal and the rig's socket run in real time. The clock stands
// still while the tool answers the program over the pseudo-terminal.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Application/Check/DirectionResults.h"
#include "Application/Check/KolvexDirections.h"
#include "Application/CalRig/CalRigPresenter.h"
#include "Application/CheckCommands.h"
#include "Application/CheckRun.h"
#include "Application/KolvexPresenter.h"
#include "Application/MainForm.h"
#include "Application/ReportGenerator.h"
#include "Application/Results.h"
#include "Application/Settings/KolvexSettings.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/Actions/SurveyActions/StopSurveyAction.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtTimer.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Text.h"
#include "support/AppTestSupport.h"
#include "support/CheckTestSupport.h"
#include "support/PdfTools.h"
#include "support/PtyAnswerHold.h"
#include "support/RigTestSupport.h"
#include "support/SimToolBench.h"
#include "tools/sim/Rig/RigProbe.h"
#include "tools/sim/Rig/RigSim.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace checkrune2e {

constexpr double DEG = M_PI / 180;
constexpr int kPort = 91;
/// How much faster than real time the rig's clock runs. The tool answers
/// over the pseudo-terminal in real time, and the program gives some of its
/// answers a second or two; the clock stands still while an answer is on
/// its way (PtyAnswerHold), so a loaded machine cannot turn a late thread
/// into a time-out. The tool's own delays and the program's handling of what
/// it read pass at this factor.
constexpr int kSpeedUp = 8;
constexpr int kShots = 2;
constexpr const char* kSurveyName = "Rig Check";

struct Direction {
    const char* name;
    double azimuth, inclination, toolFace;
};
/// In the list's (name) order.
const Direction kDirections[] = {
    {"East", 90, 60, 135},
    {"North", 0, 45, 45},
    {"South", 180, 30, 225},
    {"West", 270, 45, 315},
};

/// The simulated rig and tool, the pseudo-terminal the P switch names, the
/// folder the D switch names and the operator's answers. Started through the
/// main rig's beforeStart (on its clock, before the window is built); ended
/// after the window, before the clock goes.
class CheckSimulators {
public:
    CheckSimulators() {
        plat::setDialogs(&dialogs);
        dialogs.answer(Autoconnectrs::_AskUserConnectionTitle, {plat::IDNO}); // direct on the line
        dialogs.answer(TStopSurveyAction::STOP_CAPTION, {plat::IDYES});
    }
    /// Also ends what a set-up that failed half way had started.
    ~CheckSimulators() {
        vStop();
        plat::setDialogs(nullptr);
    }

    kvtest::OperatorDialogs dialogs;

protected:
    /// Starts the rig and the tool and writes the directions and the rig's
    /// address into the working folder's "Kolvexer.ini"; the clock is held
    /// while the tool answers.
    void vStart(const std::string& workingFolder, double driftAt, double drift, kvtest::FastClock& clock) {
        answering.emplace(clock);
        rigSim = std::make_unique<kvsim::RigSim>(rigConfig());
        if (!rigSim->start())
            throw std::runtime_error("the simulated rig did not start: " + rigSim->error());
        toolSim = std::make_unique<kvsim::ToolSim>(toolConfig(driftAt, drift));
        pty = std::make_unique<kvsim::PtyHost>(*toolSim);
        if (!pty->start())
            throw std::runtime_error("no pseudo-terminal: " + pty->error());
        answering->setHost(pty.get());
        plat::PortNames::instance().setMapping(kPort, pty->slavePath());
        vWriteKolvexerIni(workingFolder);
    }
    void vStop() {
        if (answering)
            answering->setHost(nullptr);
        if (pty)
            pty->stop();
        if (rigSim)
            rigSim->stop();
        plat::PortNames::instance().removeMapping(kPort);
        answering.reset();
    }

    /// The program's link to the tool: serial ports whose writes hold the
    /// clock until the tool has answered.
    std::unique_ptr<TActiveConnection> connection() {
        return std::make_unique<TActiveConnection>(TLogManager::pGetInstance()->pGetCommunicationLog(),
                                                   nullptr, [this] { return answering->makePort(); });
    }

    /// Where the check data file goes: the D folder, the N name (the pty's
    /// thread reads it, so not through the settings).
    std::string checkFilePathNow() const {
        return plat::path::combine(surveys.path(), std::string(kSurveyName) + ".qzcal");
    }

    kvtest::TempDir surveys; ///< the D folder
    /// Holds the main rig's clock while the tool answers; goes before it.
    std::optional<kvtest::PtyAnswerHold> answering;
    std::unique_ptr<kvsim::RigSim> rigSim;
    std::unique_ptr<kvsim::ToolSim> toolSim;
    std::unique_ptr<kvsim::PtyHost> pty;
    std::mutex mutex;
    std::vector<std::string> checkFileAtShot;

private:
    static kvsim::RigSimConfig rigConfig() {
        kvsim::RigSimConfig config = kvtest::fastRigConfig();
        config.dip = -90; // the tool hangs vertical until the rig turns it
        return config;
    }

    /// A tool the north-seeking processing can solve (the survey's latitude,
    /// an indexer angle, a short measurement) that points where the rig has
    /// turned it, read over the rig link as a second client.
    kvsim::ToolSimConfig toolConfig(double driftAt, double drift) {
        kvsim::ToolSimConfig c;
        c.latitude = 52.0 * DEG;
        c.scheme.indexerSteps = 1800;
        c.measurementDelayMs = 200;
        c.surveyModeDelayMs = 50;
        c.driftAzimuth = driftAt * DEG;
        c.driftPerShot = drift * DEG;
        auto probe = std::make_shared<kvsim::RigProbe>("127.0.0.1", rigSim->port());
        c.orientationSource = [this, probe]() -> std::optional<kvsim::ToolOrientation> {
            {
                std::lock_guard<std::mutex> lock(mutex);
                checkFileAtShot.push_back(kvtest::readAll(checkFilePathNow()));
            }
            const auto axes = probe->positions();
            if (!axes)
                return std::nullopt;
            return kvsim::ToolOrientation{(*axes)[0] * DEG, ((*axes)[1] + 90) * DEG, (*axes)[2] * DEG};
        };
        return c;
    }

    /// The directions and the rig's address as the operator keeps them.
    void vWriteKolvexerIni(const std::string& workingFolder) {
        kvtest::CheckBench scratch;
        for (const Direction& d : kDirections)
            scratch.presenter.vSetDirection(d.name, kShots, d.azimuth, d.inclination, d.toolFace);
        plat::IniFile ini(plat::path::combine(workingFolder, TKolvexSettings::FILE_NAME));
        scratch.presenter.vSaveDirections(ini);
        ini.writeString("CalRig", "Host", "127.0.0.1");
        ini.writeString("CalRig", "Port", plat::intToStr(rigSim->port()));
    }
};

/// The check program on the main rig's scratch folder and clock with the two
/// simulators and the program's real tool actions and library windows:
/// built, shown, the tool connected through the P switch, the rig connected
/// and the survey started. Test thread = GUI thread.
class CheckProgram : private CheckSimulators, public apptest::MainRig {
public:
    /// drift: degrees per shot added to the azimuth the tool reads while it
    /// points at driftAt.
    explicit CheckProgram(double driftAt = 0, double drift = 0)
        : MainRig(
              {"-P" + std::to_string(kPort), std::string("-N") + kSurveyName, "-D" + surveys.path()},
              [](TMain& w) { return std::make_unique<TCheckRun>(w); },
              [this, driftAt, drift](const std::string& folder) { vStart(folder, driftAt, drift, fast); },
              [this](QWidget& mainWindow) {
                  auto windows = std::make_shared<TLibraryWindows>(&mainWindow);
                  windows->vSetPortSource(
                      [] { return std::vector<std::string>{"COM" + std::to_string(kPort)}; },
                      [] { return std::make_unique<plat::FakeDeviceMonitor>(); });
                  TToolThreadParts p;
                  p.actions = std::make_unique<TToolActionFactory>(windows);
                  p.windows = windows;
                  p.connection = connection();
                  p.pollTimer = std::make_unique<plat::qt::QtTimer>();
                  p.deviceMonitor = std::make_unique<plat::FakeDeviceMonitor>();
                  return p;
              }) {
        fast.setFactor(kSpeedUp);
        settings().SurveySettings->bSetLatitude(toolSim->config().latitude);
        settings().SurveySettings->bSetMeasurementTimePreset(1);
        if (!controller().depthTracker().bConnect(TTestEncoder::TYPE_KEY, "")) {
            // As the destructor would, which does not run for a set-up that
            // throws: the simulators go before the rig's clock.
            vClose();
            vStop();
            throw std::runtime_error("the test encoder did not connect");
        }
        TCalRigTimings timings = kvtest::fastRigTimings();
        timings.moveSettleMs = 200;
        window->rigPresenter().vSetTimings(timings);

        // A window nobody expects (an error, the Settings window) would wait
        // for the operator for ever: it is noted and closed. So is a
        // long-progress window that stays open after its operation has
        // finished (a failed connect waits for "Done"), with its lines: the
        // wait for the tool then fails and says why instead of hanging in
        // the window's modal loop.
        QObject::connect(&m_unexpectedCloser, &QTimer::timeout, &m_unexpectedCloser, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (!dialog || !dialog->isVisible() || dynamic_cast<TResults*>(dialog) ||
                    dynamic_cast<QPrintPreviewDialog*>(dialog))
                    continue;
                if (auto* progress = dynamic_cast<TLongProgressForm*>(dialog)) {
                    if (!bLeftOpenFinished(*progress))
                        continue;
                    std::string lines;
                    for (int i = 0; i < progress->progressList()->count(); ++i)
                        lines += "\n  " + progress->progressList()->item(i)->text().toStdString();
                    unexpectedWindows.push_back(dialog->windowTitle().toStdString() + lines);
                } else {
                    unexpectedWindows.push_back(dialog->windowTitle().toStdString());
                }
                dialog->reject();
            }
        });
        m_unexpectedCloser.start(20);
    }

    /// The window goes first (a tool left surveying is reset, after a
    /// question, on the way out), then the simulators, still on the rig's
    /// clock.
    ~CheckProgram() {
        vClose();
        vStop();
    }

    using CheckSimulators::dialogs;

    /// The window's first showing connects the tool (P switch); the operator
    /// then connects the rig and starts the survey. False with the reason
    /// in failure.
    bool bReady() {
        TMain& w = *window;
        w.show();
        if (!apptest::pumpUntil([&] { return tool().bHasToolDetails() && idle(); }))
            return fail("the tool did not connect");
        // The one-second refresh applies the first-connection defaults once.
        w.UpdateViewLabelsTimerTimer();
        w.CalRigConnectionAction->trigger();
        if (!w.rigPresenter().bConnected())
            return fail("the rig did not connect");
        w.WirelineSurveyAction->trigger();
        if (!apptest::pumpUntil([&] { return tool().bIsSurveyIdle() && idle(); }))
            return fail("the survey did not start");
        w.vRefreshView();
        if (!w.MeasurementsButton->isEnabled())
            return fail("Run Measurements is not enabled while the survey runs");
        return true;
    }

    /// Clicks Run Measurements and waits for the run's end.
    bool bRunCheck() {
        window->MeasurementsButton->click();
        if (!window->bIsRunning())
            return fail("the run did not start");
        if (!apptest::pumpUntil([&] { return !window->bIsRunning() && idle(); }))
            return fail("the run did not end");
        return true;
    }

    /// View Results, Create Report, Export PDF, as the operator does it.
    std::string sExportPdf() {
        const std::string pdf = dir.file("report.pdf");
        dialogs.saveAs(pdf);
        bool exported = false;
        QTimer operatorHand;
        QObject::connect(&operatorHand, &QTimer::timeout, &operatorHand, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* results = dynamic_cast<TResults*>(top);
                if (!results || !results->isVisible())
                    continue;
                const std::unique_ptr<QPrintPreviewDialog> preview = results->CreateReportPreview();
                if (auto* exportPdf = preview->findChild<QAction*>("ExportPdfAction"))
                    exportPdf->trigger();
                exported = true;
                results->DoneBtn->click();
            }
        });
        operatorHand.start(10);
        window->ResultsButton->click();
        return exported ? pdf : std::string();
    }

    TQZTool& tool() { return controller().tool(); }
    TSettingsManager& settings() { return controller().settingsManager(); }
    std::string outputPath(const char* ending) {
        return settings().OptionSettings->sGetSurveyFilePathExt(ending);
    }
    /// The moves the rig received, (axis, target).
    std::vector<std::pair<uint16_t, double>> rigMoves() const { return kvtest::setPositionMoves(*rigSim); }
    /// The check data file as it stood when each measurement began.
    std::vector<std::string> checkFileAtEachShot() {
        std::lock_guard<std::mutex> lock(mutex);
        return checkFileAtShot;
    }
    std::string statusLines() const {
        std::string all;
        for (const std::string& line : progress->items)
            all += line + "\n";
        return all;
    }

    std::vector<std::string> unexpectedWindows;
    std::string failure;

private:
    bool idle() {
        TQZThreadPresenter* thread = controller().pGetToolThread();
        return thread && thread->iCount() == 0 && !tool().bIsBusy();
    }
    bool fail(const std::string& why) {
        failure = why + "\n" + statusLines();
        for (const std::string& title : unexpectedWindows)
            failure += "window closed unanswered: " + title + "\n";
        return false;
    }

    /// True once the window has shown its finished buttons for a second of
    /// real time: a successful operation closes its window at once.
    bool bLeftOpenFinished(TLongProgressForm& window) {
        if (!window.buttonPanel()->isVisible()) {
            m_finishedSince.erase(&window);
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto since = m_finishedSince.try_emplace(&window, now).first->second;
        return now - since >= std::chrono::seconds(1);
    }

    QTimer m_unexpectedCloser;
    std::map<const TLongProgressForm*, std::chrono::steady_clock::time_point> m_finishedSince;
};

/// Included stations per direction in a check data file's text.
std::map<std::string, size_t> includedIn(const std::string& checkFileText) {
    kvtest::CheckBench reader;
    const std::string path = reader.dir.file("read.qzcal");
    kvtest::writeAll(path, checkFileText);
    reader.presenter.vLoadCheckFile(path);
    std::map<std::string, size_t> included;
    for (const Direction& d : kDirections)
        if (reader.presenter.GetDirections().bHasDirection(d.name))
            included[d.name] =
                reader.presenter.GetDirections().GetDirection(d.name).GetIncludedStations().size();
    return included;
}

size_t total(const std::map<std::string, size_t>& included) {
    size_t n = 0;
    for (const auto& [name, count] : included)
        n += count;
    return n;
}

std::vector<std::string> linesOf(const std::string& path) {
    return plat::splitLines(kvtest::readAll(path));
}

TEST(CheckRunEndToEnd, fourDirections_rigMovedInOrder_everyShotIncludedAndSaved_outputsWritten) {
    CheckProgram program;
    ASSERT_TRUE(program.bReady()) << program.failure;
    ASSERT_TRUE(program.bRunCheck()) << program.failure;
    TMain& w = *program.window;

    // The rig: azimuth, dip (inclination - 90), tool face, direction by direction.
    std::vector<std::pair<uint16_t, double>> moves;
    for (const Direction& d : kDirections)
        moves.insert(moves.end(), {{1, d.azimuth}, {2, d.inclination - 90}, {3, d.toolFace}});
    EXPECT_EQ(program.rigMoves(), moves);

    // Every shot is a station of its own direction, at the rig's angles.
    const TKolvexDirections& directions = w.checkPresenter().GetDirections();
    TCollectedData& data = w.controller().collectedData();
    EXPECT_EQ(data.iGetNSStationCount(), std::size(kDirections) * kShots) << program.statusLines();
    for (const Direction& d : kDirections) {
        SCOPED_TRACE(d.name);
        const std::set<int32_t> included = directions.GetDirection(d.name).GetIncludedStations();
        EXPECT_EQ(included.size(), size_t{kShots});
        for (int32_t time : included) {
            const TNSStation station = data.GetNSStation(time);
            EXPECT_LT(kvtest::angleDiff(station.dGetAzimuth() / DEG, d.azimuth, 360), 0.5) << time;
            EXPECT_LT(kvtest::angleDiff(station.dGetInclination() / DEG, d.inclination, 360), 0.5) << time;
            EXPECT_LT(kvtest::angleDiff(station.dGetGravTF() / DEG, d.toolFace, 360), 0.5) << time;
        }
    }

    // The check data file held every earlier shot when the next one began.
    const std::vector<std::string> atShot = program.checkFileAtEachShot();
    ASSERT_EQ(atShot.size(), std::size(kDirections) * kShots);
    for (size_t shot = 1; shot < atShot.size(); ++shot)
        EXPECT_EQ(total(includedIn(atShot[shot])), shot) << "before shot " << shot + 1;
    const std::string checkFile = program.outputPath(".qzcal");
    EXPECT_EQ(total(includedIn(kvtest::readAll(checkFile))), std::size(kDirections) * kShots);
    EXPECT_TRUE(program.shown("    " + checkFile));

    // The CSV report: the verdicts, then the stations of every direction.
    const std::string csv = program.outputPath(".csv");
    EXPECT_TRUE(program.shown("    " + csv));
    const std::vector<std::string> report = linesOf(csv);
    const auto at = [&](const std::string& line) { return std::find(report.begin(), report.end(), line); };
    ASSERT_NE(at("Max Ave Err"), report.end()) << kvtest::readAll(csv);
    EXPECT_EQ(std::next(at("Max Ave Err"))->rfind("PASS,", 0), 0u) << *std::next(at("Max Ave Err"));
    EXPECT_EQ(std::next(at("Max Std Dev"))->rfind("PASS,", 0), 0u) << *std::next(at("Max Std Dev"));
    for (const Direction& d : kDirections) {
        const auto name = at(d.name);
        ASSERT_NE(name, report.end()) << "station lines of " << d.name;
        for (int i = 1; i <= kShots; ++i)
            EXPECT_EQ(std::count(name[i].begin(), name[i].end(), ','), 4) << name[i];
    }

    // The survey was stopped after the walk (the operator said yes).
    EXPECT_TRUE(program.tool().bIsNotSurveying());
    EXPECT_TRUE(program.dialogs.asked(TStopSurveyAction::STOP_CAPTION));

    // Export Raw Data: one packet and one processed line a station.
    w.ExportDataAction->trigger();
    const std::vector<std::string> packets = linesOf(TCheckCommands::sGetPacketsPath(checkFile));
    const std::vector<std::string> processed = linesOf(TCheckCommands::sGetProcessedPath(checkFile));
    EXPECT_EQ(packets.size(), std::size(kDirections) * kShots);
    ASSERT_EQ(processed.size(), std::size(kDirections) * kShots + 1);
    EXPECT_EQ(processed[0], TCheckCommands::PROCESSED_HEADER);

    // Nothing went wrong on the way: no window left unanswered, only the
    // two expected questions.
    EXPECT_EQ(program.unexpectedWindows, std::vector<std::string>{});
    for (const kvtest::OperatorDialogs::Box& box : program.dialogs.boxes())
        EXPECT_TRUE(box.caption == Autoconnectrs::_AskUserConnectionTitle ||
                    box.caption == TStopSurveyAction::STOP_CAPTION ||
                    box.text.rfind("Results exported", 0) == 0)
            << box.caption << ": " << box.text;

    // The report, written from the Results window's preview.
    const std::string pdf = program.sExportPdf();
    ASSERT_FALSE(pdf.empty()) << "the Results window was not shown";
    KV_REQUIRE_POPPLER();
    const std::string text = kvtest::pdfText(pdf);
    EXPECT_NE(text.find(TReportGenerator::REPORT_TITLE), std::string::npos) << text;
    EXPECT_NE(text.find("Az Max Ave Error: PASS"), std::string::npos) << text;
    EXPECT_NE(text.find("Az Max Std Dev: PASS"), std::string::npos) << text;
}

TEST(CheckRunEndToEnd, azimuthDriftingOnOneDirection_failsThatDirection) {
    constexpr double kDriftPerShot = 1.5; // degrees: reads 1.5 then 3.0 off
    CheckProgram program(270, kDriftPerShot);
    ASSERT_TRUE(program.bReady()) << program.failure;
    ASSERT_TRUE(program.bRunCheck()) << program.failure;
    TMain& w = *program.window;

    TKolvexPresenter& check = w.checkPresenter();
    for (const auto& [name, r] : check.GetDirections().GetAllResults(check.dGetGyroTFLimit())) {
        SCOPED_TRACE(name);
        EXPECT_EQ(r.iGetShotCount(), kShots);
        if (name == "West")
            EXPECT_NEAR(r.Azimuth.dGetAverageError(), 2.25, 0.25);
        else
            EXPECT_LT(r.Azimuth.dGetAverageError(), 0.5);
    }

    const std::vector<std::string> report = linesOf(program.outputPath(".csv"));
    const auto line = std::find(report.begin(), report.end(), "Max Ave Err");
    ASSERT_NE(line, report.end());
    EXPECT_EQ(std::next(line)->rfind("FAIL,West,", 0), 0u) << *std::next(line);
    EXPECT_EQ(program.unexpectedWindows, std::vector<std::string>{});

    const std::string pdf = program.sExportPdf();
    ASSERT_FALSE(pdf.empty()) << "the Results window was not shown";
    KV_REQUIRE_POPPLER();
    const std::string text = kvtest::pdfText(pdf);
    EXPECT_NE(text.find(TReportGenerator::REPORT_TITLE), std::string::npos) << text;
    EXPECT_NE(text.find("Az Max Ave Error: FAIL - West"), std::string::npos) << text;
}

} // namespace checkrune2e
