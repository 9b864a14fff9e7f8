// What the program costs while it waits: the share of one core its threads
// use over a fixed span of real time, offscreen, with the program's own
// parts (the tool actions, the library's windows, the tool poll, the serial
// device events, the depth tracker) on the steady clock.
//
// BM_QtTimersAlone: the floor under the GUI thread's figures on this
// machine: a window and three empty timers at the periods the program's
// windows run (connection lamps 35 ms, tool poll 100 ms, refresh 1 s).
//
// BM_IdleNothingConnected: the program after its start-up connect found no
// tool and the operator closed the connection window: every thread.
//
// BM_IdleFailedConnectWindowOpen: a finished long-progress window left open:
// the program's first start (no P switch, no saved connection: the USB
// link, over a driver that finds no device) with no tool, its failed
// auto-connect window ("Connection not established.") still up: every
// thread.
//
// BM_IdleToolConnected: the program connected to the simulated tool on a
// pseudo-terminal, no survey running: every thread of the program (the
// simulator's own thread is left out).
//
// BM_GuiThreadDuringRun: "Run Measurements" against the simulated tool and
// the simulated rig (moves take no time, no pause after a move): the GUI
// thread alone, over a span inside the run.
//
// Counters: cpu_pct and wakeups_per_s (the program's threads: percent of one
// core, voluntary context switches a second), gui_pct and gui_wakeups_per_s
// (the GUI thread); the run reports the GUI thread only. Each thread's share
// is written to stderr. The CPU times come from /proc/self/task
// (nanoseconds where the kernel keeps scheduler statistics, else clock
// ticks).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/CheckRun.h"
#include "Application/MainForm.h"
#include "Application/Settings/KolvexSettings.h"
#include "DeviceLibrary/Actions/SurveyActions/StopSurveyAction.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectTexts.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtTimer.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "Platform/Text.h"
#include "support/AppTestSupport.h"
#include "support/CheckTestSupport.h"
#include "support/RigTestSupport.h"
#include "support/SimToolBench.h"
#include "tools/sim/Rig/RigProbe.h"
#include "tools/sim/Rig/RigSim.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

constexpr double DEG = M_PI / 180;
/// The COM number the P switch names.
constexpr int kPort = 93;
constexpr std::chrono::seconds kIdleSpan{10};
constexpr std::chrono::seconds kRunSpan{20};
/// After the program has settled, before a span starts.
constexpr std::chrono::milliseconds kSettle{1000};

// ---------------------------------------------------------------- CPU times

struct ThreadTimes {
    int64_t cpuNs = 0;
    int64_t wakeups = 0; ///< voluntary context switches
};

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ThreadTimes threadTimes(int tid) {
    const std::string task = "/proc/self/task/" + std::to_string(tid) + "/";
    ThreadTimes t;
    std::istringstream schedstat(readFile(task + "schedstat"));
    if (!(schedstat >> t.cpuNs)) {
        // Fields 14 and 15 of stat: user and system time in clock ticks.
        const std::string stat = readFile(task + "stat");
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        int64_t user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                user = std::stoll(field);
            if (i == 15)
                system = std::stoll(field);
        }
        t.cpuNs = (user + system) * (1000000000LL / sysconf(_SC_CLK_TCK));
    }
    std::istringstream status(readFile(task + "status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            t.wakeups = std::stoll(line.substr(line.find(':') + 1));
    return t;
}

std::set<int> threadIds() {
    std::set<int> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        closedir(dir);
    }
    return ids;
}

std::map<int, ThreadTimes> snapshot() {
    std::map<int, ThreadTimes> all;
    for (int tid : threadIds())
        all[tid] = threadTimes(tid);
    return all;
}

struct Shares {
    double cpuPct = 0;         ///< the threads measured
    double wakeupsPerS = 0;    ///< the threads measured
    double guiPct = 0;         ///< the GUI thread (the main thread)
    double guiWakeupsPerS = 0; ///< the GUI thread
};

/// Runs the GUI thread's event loop for the span and returns the shares of
/// the threads not excluded, each thread's share written to stderr.
Shares measureSpan(const std::set<int>& excluded, std::chrono::milliseconds span, const char* what) {
    const std::map<int, ThreadTimes> before = snapshot();
    const auto start = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
    const std::map<int, ThreadTimes> after = snapshot();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int gui = static_cast<int>(getpid());
    Shares shares;
    std::fprintf(stderr, "%s, %.1f s:\n", what, seconds);
    for (const auto& [tid, end] : after) {
        if (excluded.count(tid))
            continue;
        const auto begin = before.find(tid);
        const ThreadTimes start0 = begin == before.end() ? ThreadTimes{} : begin->second;
        const double pct = static_cast<double>(end.cpuNs - start0.cpuNs) / 1e9 / seconds * 100;
        const double wakeups = static_cast<double>(end.wakeups - start0.wakeups) / seconds;
        shares.cpuPct += pct;
        shares.wakeupsPerS += wakeups;
        if (tid == gui) {
            shares.guiPct = pct;
            shares.guiWakeupsPerS = wakeups;
        }
        std::string name = readFile("/proc/self/task/" + std::to_string(tid) + "/comm");
        if (!name.empty() && name.back() == '\n')
            name.pop_back();
        std::fprintf(stderr, "  %-8d %-16s%s %8.3f %%  %8.1f wakeups/s\n", tid, name.c_str(),
                     tid == gui ? "(GUI)" : "     ", pct, wakeups);
    }
    std::fprintf(stderr, "  all measured                  %8.3f %%  %8.1f wakeups/s\n", shares.cpuPct,
                 shares.wakeupsPerS);
    return shares;
}

// ---------------------------------------------------------------- the program

/// Serves the event loop until the condition holds (real time, bounded).
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    return apptest::pumpUntil(condition, limit);
}

/// The simulated tool on a pseudo-terminal that the P switch names, and the
/// simulated rig it reads its orientation from (when asked for).
class Simulators {
public:
    explicit Simulators(bool withRig) {
        if (withRig) {
            m_rig = std::make_unique<kvsim::RigSim>(rigConfig());
            if (!m_rig->start())
                throw std::runtime_error("the simulated rig did not start: " + m_rig->error());
        }
        m_tool = std::make_unique<kvsim::ToolSim>(toolConfig());
        m_pty = std::make_unique<kvsim::PtyHost>(*m_tool);
        if (!m_pty->start())
            throw std::runtime_error("no pseudo-terminal: " + m_pty->error());
        plat::PortNames::instance().setMapping(kPort, m_pty->slavePath());
    }
    ~Simulators() {
        m_pty->stop();
        if (m_rig)
            m_rig->stop();
        plat::PortNames::instance().removeMapping(kPort);
    }
    Simulators(const Simulators&) = delete;
    Simulators& operator=(const Simulators&) = delete;

    kvsim::ToolSim& tool() { return *m_tool; }
    int rigPort() const { return m_rig ? m_rig->port() : 0; }

private:
    static kvsim::RigSimConfig rigConfig() {
        kvsim::RigSimConfig config = kvtest::fastRigConfig();
        config.dip = -90;
        return config;
    }
    /// A tool the north-seeking processing can solve, with a short
    /// measurement, pointing where the rig has turned it.
    kvsim::ToolSimConfig toolConfig() const {
        kvsim::ToolSimConfig c;
        c.latitude = 52.0 * DEG;
        c.scheme.indexerSteps = 1800;
        c.measurementDelayMs = 200;
        c.surveyModeDelayMs = 50;
        if (m_rig) {
            auto probe = std::make_shared<kvsim::RigProbe>("127.0.0.1", m_rig->port());
            c.orientationSource = [probe]() -> std::optional<kvsim::ToolOrientation> {
                const auto axes = probe->positions();
                if (!axes)
                    return std::nullopt;
                return kvsim::ToolOrientation{(*axes)[0] * DEG, ((*axes)[1] + 90) * DEG, (*axes)[2] * DEG};
            };
        }
        return c;
    }

    std::unique_ptr<kvsim::RigSim> m_rig;
    std::unique_ptr<kvsim::ToolSim> m_tool;
    std::unique_ptr<kvsim::PtyHost> m_pty;
};

/// How the program starts: with the P switch naming kPort, or as on its
/// first start (no switch and no saved connection: the USB link), here over
/// a USB driver that finds no device.
enum class Start { PortSwitch, FirstStart };

/// The program's tool thread parts, as the program makes them (the first
/// start's link on the driver that finds nothing).
TToolThreadParts programToolParts(QWidget& mainWindow, Start start) {
    auto windows = std::make_shared<TLibraryWindows>(&mainWindow);
    TToolThreadParts parts;
    parts.actions = std::make_unique<TToolActionFactory>(windows);
    parts.windows = windows;
    if (start == Start::FirstStart)
        parts.connection = std::make_unique<TActiveConnection>(
            TLogManager::pGetInstance()->pGetCommunicationLog(), std::make_shared<plat::FakeFtdiApi>());
    parts.pollTimer = std::make_unique<plat::qt::QtTimer>();
    parts.deviceMonitor = std::make_unique<plat::DeviceMonitor>();
    return parts;
}

/// The main window over the program's own parts in a scratch working
/// folder, the operator answering the boxes. The benchmark thread is the
/// GUI thread.
class Program {
public:
    /// rigPort: written into "Kolvexer.ini" with a list of directions (0:
    /// no rig).
    explicit Program(int rigPort = 0, Start start = Start::PortSwitch) {
        plat::setDialogs(&dialogs);
        dialogs.answer(Autoconnectrs::_AskUserConnectionTitle, {plat::IDNO}); // direct on the line
        dialogs.answer(TStopSurveyAction::STOP_CAPTION, {plat::IDYES});
        if (rigPort != 0)
            vWriteKolvexerIni(rigPort);
        TMainParts parts;
        parts.workingFolder = dir.path();
        std::vector<std::string> switches{"-NIdle", "-D" + dir.path()};
        if (start == Start::PortSwitch)
            switches.insert(switches.begin(), "-P" + std::to_string(kPort));
        parts.commandLine = TCommandLine(switches);
        parts.toolParts = [start](QWidget& mainWindow) { return programToolParts(mainWindow, start); };
        parts.checkRun = [](TMain& w) { return std::make_unique<TCheckRun>(w); };
        window = std::make_unique<TMain>(std::move(parts));
        // The operator closes a connection window once it has ended and
        // any other window that asks for an answer.
        QObject::connect(&m_operator, &QTimer::timeout, &m_operator, [this] { vAnswerWindows(); });
        m_operator.start(20);
    }
    ~Program() {
        m_operator.stop();
        if (window) {
            window->controller().tool().vStopSurvey();
            window->close();
            window.reset();
        }
        plat::setDialogs(nullptr);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    /// Shows the window (its first showing connects) and waits until the
    /// connect has ended and the tool thread has nothing to do.
    bool bStarted() {
        window->show();
        return pumpUntil([&] { return m_startDone && bIdle(); }) && pumpUntil([&] { return bIdle(); });
    }
    /// Nobody answers windows from here on (the operator's timer would be
    /// measured too).
    void vOperatorLeaves() { m_operator.stop(); }

    bool bIdle() {
        TQZThreadPresenter* thread = window->controller().pGetToolThread();
        if (!thread || thread->iCount() != 0 || window->controller().tool().bIsBusy())
            return false;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (dynamic_cast<TLongProgressForm*>(top) && top->isVisible())
                return false;
        return true;
    }
    TQZTool& tool() { return window->controller().tool(); }

    kvtest::TempDir dir;
    kvtest::OperatorDialogs dialogs;
    std::unique_ptr<TMain> window;
    /// Called once, before Done, when a finished long-progress window is
    /// up; the window stays open (modal, in its own event loop) meanwhile.
    std::function<void(TLongProgressForm&)> onFinishedProgress;

private:
    void vAnswerWindows() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            if (auto* progress = dynamic_cast<TLongProgressForm*>(dialog)) {
                m_startDone = true;
                if (progress->doneButton()->isVisible() && progress->doneButton()->isEnabled()) {
                    if (onFinishedProgress) {
                        // The windows may have changed meanwhile: the rest
                        // is looked at on the next tick.
                        std::exchange(onFinishedProgress, nullptr)(*progress);
                        progress->doneButton()->click();
                        return;
                    }
                    progress->doneButton()->click();
                }
                continue;
            }
            dialog->reject();
        }
        if (!m_startDone && window->controller().tool().bHasToolDetails())
            m_startDone = true;
    }

    void vWriteKolvexerIni(int rigPort) {
        kvtest::CheckBench scratch;
        const char* names[] = {"East", "North", "South", "West", "Up", "Down", "NE", "SW"};
        for (int i = 0; i < 8; ++i)
            scratch.presenter.vSetDirection(names[i], 2, i * 45.0, 30 + (i % 3) * 15.0, 45 + i * 40.0);
        plat::IniFile ini(plat::path::combine(dir.path(), TKolvexSettings::FILE_NAME));
        scratch.presenter.vSaveDirections(ini);
        ini.writeString("CalRig", "Host", "127.0.0.1");
        ini.writeString("CalRig", "Port", plat::intToStr(rigPort));
    }

    QTimer m_operator;
    bool m_startDone = false;
};

/// The threads that started while fn ran (the simulators', not the
/// program's).
std::set<int> threadsStartedBy(const std::function<void()>& fn) {
    const std::set<int> before = threadIds();
    fn();
    std::set<int> started;
    for (int tid : threadIds())
        if (!before.count(tid))
            started.insert(tid);
    return started;
}

void reportGui(benchmark::State& state, const Shares& shares) {
    state.counters["gui_pct"] = shares.guiPct;
    state.counters["gui_wakeups_per_s"] = shares.guiWakeupsPerS;
}

void report(benchmark::State& state, const Shares& shares) {
    state.counters["cpu_pct"] = shares.cpuPct;
    state.counters["wakeups_per_s"] = shares.wakeupsPerS;
    reportGui(state, shares);
}

void BM_QtTimersAlone(benchmark::State& state) {
    // What the GUI thread's own timers cost without the program: a shown
    // window and empty handlers at the periods of the connection lamps
    // (35 ms), the tool poll (100 ms) and the main window's refresh (1 s).
    for (auto _ : state) {
        QWidget window;
        window.resize(800, 600);
        window.show();
        std::vector<std::unique_ptr<QTimer>> timers;
        for (int ms : {35, 100, 1000}) {
            timers.push_back(std::make_unique<QTimer>());
            QObject::connect(timers.back().get(), &QTimer::timeout, [] {});
            timers.back()->start(ms);
        }
        std::set<int> others = threadIds();
        others.erase(static_cast<int>(getpid()));
        reportGui(state, measureSpan(others, kIdleSpan, "Qt timers alone"));
    }
}
BENCHMARK(BM_QtTimersAlone)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_IdleNothingConnected(benchmark::State& state) {
    for (auto _ : state) {
        // The P switch names a port whose device is missing.
        plat::PortNames::instance().setMapping(kPort, "/nonexistent/kolvexer-bench-tty");
        Program program;
        if (!program.bStarted()) {
            state.SkipWithError("the start-up connect did not end");
            break;
        }
        program.vOperatorLeaves();
        pumpUntil([] { return false; }, kSettle);
        report(state, measureSpan({}, kIdleSpan, "idle, nothing connected"));
        plat::PortNames::instance().removeMapping(kPort);
    }
}
BENCHMARK(BM_IdleNothingConnected)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_IdleFailedConnectWindowOpen(benchmark::State& state) {
    for (auto _ : state) {
        Program program(0, Start::FirstStart);
        std::optional<Shares> shares;
        bool failed = false;
        // The window is modal: the span runs inside its event loop, as the
        // program's own events do while it is up.
        program.onFinishedProgress = [&](TLongProgressForm& window) {
            program.vOperatorLeaves();
            pumpUntil([] { return false; }, kSettle);
            failed =
                !window.progressList()->findItems("Connection not established.", Qt::MatchExactly).isEmpty();
            shares = measureSpan({}, kIdleSpan, "idle, the failed connect window left open");
        };
        if (!program.bStarted() || !shares) {
            state.SkipWithError("the start-up connect window did not end");
            break;
        }
        if (!failed) {
            state.SkipWithError("the start-up connect did not fail as without a tool");
            break;
        }
        report(state, *shares);
    }
}
BENCHMARK(BM_IdleFailedConnectWindowOpen)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_IdleToolConnected(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<Simulators> sims;
        const std::set<int> simulator = threadsStartedBy([&] { sims = std::make_unique<Simulators>(false); });
        Program program;
        if (!program.bStarted() || !program.tool().bHasToolDetails()) {
            state.SkipWithError("the simulated tool did not connect");
            break;
        }
        program.vOperatorLeaves();
        pumpUntil([] { return false; }, kSettle);
        report(state, measureSpan(simulator, kIdleSpan, "idle, tool connected"));
    }
}
BENCHMARK(BM_IdleToolConnected)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_GuiThreadDuringRun(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<Simulators> sims;
        const std::set<int> simulators = threadsStartedBy([&] { sims = std::make_unique<Simulators>(true); });
        Program program(sims->rigPort());
        TMain& w = *program.window;
        TSettingsManager& settings = w.controller().settingsManager();
        settings.SurveySettings->bSetLatitude(sims->tool().config().latitude);
        settings.SurveySettings->bSetMeasurementTimePreset(1);
        if (!w.controller().depthTracker().bConnect(TTestEncoder::TYPE_KEY, "")) {
            state.SkipWithError("the test encoder did not connect");
            break;
        }
        TCalRigTimings timings = kvtest::fastRigTimings(); // no pause after a move
        w.rigPresenter().vSetTimings(timings);
        if (!program.bStarted() || !program.tool().bHasToolDetails()) {
            state.SkipWithError("the simulated tool did not connect");
            break;
        }
        w.UpdateViewLabelsTimerTimer();
        w.CalRigConnectionAction->trigger();
        w.WirelineSurveyAction->trigger();
        if (!w.rigPresenter().bConnected() ||
            !pumpUntil([&] { return program.tool().bIsSurveyIdle() && program.bIdle(); })) {
            state.SkipWithError("the rig did not connect or the survey did not start");
            break;
        }
        w.vRefreshView();
        program.vOperatorLeaves();
        w.MeasurementsButton->click();
        if (!w.bIsRunning()) {
            state.SkipWithError("the run did not start");
            break;
        }
        pumpUntil([] { return false; }, kSettle);
        // The rig simulator's threads for its clients start later: only the
        // GUI thread's figures are reported.
        const Shares shares = measureSpan(simulators, kRunSpan, "during a check run");
        if (!w.bIsRunning()) {
            state.SkipWithError("the run ended inside the span");
            break;
        }
        reportGui(state, shares);
        // The rest of the run is not measured: stop after the shot under way.
        w.MeasurementsButton->click();
        pumpUntil([&] { return !w.bIsRunning() && program.bIdle(); }, std::chrono::seconds(120));
    }
}
BENCHMARK(BM_GuiThreadDuringRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
