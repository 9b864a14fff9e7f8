#pragma once
// Shared by the survey and measurement action tests, the action factory
// tests and the survey end to end tests: the whole controller with the real
// survey actions against the simulated tool, over the fake USB driver
// (directly or through the simulated modem pair) or over a pseudo-terminal
// with the real serial transport. The link and tool-menu actions are
// recording ones, or the program's own, which connect through the
// auto-connect window. The windows run headless, the operator's answers
// are scripted, and time runs on a sped-up clock shared by every thread.
// The test thread is the GUI thread: its waits serve the hand-overs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/TestEncoder.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Kernel/LongProgress.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "support/PtyAnswerHold.h"
#include "support/SimToolBench.h"
#include "support/TestSupport.h"
#include "tools/sim/ModemPair.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/SimPackets.h"
#include "tools/sim/ToolSim.h"

namespace surveytest {

inline constexpr double DEG = 3.14159265358979323846 / 180.0;

/// The real survey and measurement actions; the link and tool-menu actions
/// are the recording ones of the tool thread tests.
class TestFactory : public TToolActionFactory {
public:
    TestFactory(std::shared_ptr<IToolWindows> windows, std::shared_ptr<actiontest::Trace> trace)
        : TToolActionFactory(std::move(windows)), fakes(std::move(trace)) {}

    TAction pCheckConnection(TConnectionManager& m, TProgressView& v, TQZTool* t) override {
        return fakes.pCheckConnection(m, v, t);
    }
    TAction pD2XXConnect(TConnectionManager& m, TProgressView& v, TQZTool* t) override {
        return fakes.pD2XXConnect(m, v, t);
    }
    TAction pSerialConnect(TConnectionManager& m, TProgressView& v, TQZTool* t, int port) override {
        return fakes.pSerialConnect(m, v, t, port);
    }
    TAction pDeviceAdded(TConnectionManager& m, IToolServices& c) override {
        return fakes.pDeviceAdded(m, c);
    }
    TAction pUpdateToolVoltages(TLink comm, TProgressView& v, TQZTool* t) override {
        return fakes.pUpdateToolVoltages(std::move(comm), v, t);
    }
    TAction pConnectionForm(TConnectionManager& m, TQZTool* t, TProgressView& v) override {
        return fakes.pConnectionForm(m, t, v);
    }
    TAction pToolMenu(TToolMenuAction which, TLink comm, TProgressView& v, TQZTool* t) override {
        return fakes.pToolMenu(which, std::move(comm), v, t);
    }

    actiontest::FakeFactory fakes;
};

enum class Transport {
    Usb,              ///< the fake USB driver, straight to the tool
    UsbThroughModems, ///< the fake USB driver, the modem pair, the tool
    SerialPty,        ///< a pseudo-terminal with the real serial transport
};

/// A tool that measures what the processing can solve: a known orientation
/// at the survey latitude, an indexer angle, a short measurement.
inline kvsim::ToolSimConfig surveyTool() {
    kvsim::ToolSimConfig c;
    c.orientation = {30.0 * DEG, 45.0 * DEG, 20.0 * DEG};
    c.latitude = 52.0 * DEG;
    c.scheme.indexerSteps = 1800;
    c.measurementDelayMs = 200;
    c.surveyModeDelayMs = 50;
    c.systemFlags = 0xFFFFFFFF; // active low: no flag set
    return c;
}

struct RigOptions {
    Transport transport = Transport::Usb;
    /// The program's own action factory, whose connect actions run the
    /// auto-connect window (else the link and tool-menu actions record).
    bool programActions = false;
    kvsim::ToolSimConfig tool = surveyTool();
    int speedUp = 20;
    /// The depth tracker on the simulated encoder (else no encoder).
    bool testEncoder = true;
};

/// The program's own actions over the transport.
inline RigOptions program(Transport transport) {
    RigOptions o;
    o.transport = transport;
    o.programActions = true;
    if (transport == Transport::SerialPty)
        o.speedUp = 10;
    return o;
}

/// The controller with the real survey actions and the simulated tool.
struct Rig : toolthreadtest::RigCore {
    static constexpr int PTY_PORT = 93;

    explicit Rig(RigOptions o = {})
        : RigCore(o.speedUp), options(o), tool(o.tool), windows(std::make_shared<kvtest::HeadlessWindows>()) {
        plat::setDialogs(&dialogs);
        dialogs.setDefaultAnswer(plat::IDYES);
        vStampUpdatesOnceDepthLogged();
        auto connection = std::make_unique<TActiveConnection>(linktest::commsLog(), api);
        if (o.transport == Transport::SerialPty) {
            // The sped-up clock stands still while the tool answers.
            answering.emplace(fast);
            connection = std::make_unique<TActiveConnection>(linktest::commsLog(), api,
                                                             [this] { return answering->makePort(); });
        }
        switch (o.transport) {
        case Transport::Usb:
            kvsim::attach(tool, *api);
            api->addDevice("VRK 2DNSGyro", "GY1");
            break;
        case Transport::UsbThroughModems:
            pair = std::make_unique<kvsim::ModemPair>(tool);
            kvsim::attach(*pair, *api);
            api->addDevice("VRK Wireline Interface", "WL1");
            break;
        case Transport::SerialPty:
            vStartPty();
            connection->vUseSerial("COM" + std::to_string(PTY_PORT));
            break;
        }

        TToolThreadParts parts;
        if (o.programActions) {
            parts.actions = std::make_unique<TToolActionFactory>(windows);
        } else {
            auto factoryOwned = std::make_unique<TestFactory>(windows, trace);
            factory = factoryOwned.get();
            parts.actions = std::move(factoryOwned);
        }
        parts.windows = windows;
        parts.connection = std::move(connection);
        vStart(std::move(parts), [this](toolthreadtest::TestController& c) {
            vSetUpSurveySettings();
            if (options.testEncoder) {
                EXPECT_TRUE(c.depthTracker().bConnect(TTestEncoder::TYPE_KEY, ""));
            }
        });
    }

    /// The controller goes before the host, the modems and the dialogs it uses.
    ~Rig() {
        {
            std::lock_guard<std::mutex> lock(m_stampMutex);
            m_stopping = true;
        }
        vStop();
        if (answering)
            answering->setHost(nullptr);
        if (host)
            host->stop();
        plat::PortNames::instance().removeMapping(PTY_PORT);
        plat::setDialogs(nullptr);
    }

    /// A survey file in the scratch folder, the tool's latitude, the
    /// shortest measurement time.
    void vSetUpSurveySettings() {
        TSettingsManager& s = settings();
        s.OptionSettings->vSetSurveyDataDirectory(dir.path());
        EXPECT_TRUE(s.OptionSettings->bSetSurveyName("Rig Survey"));
        EXPECT_TRUE(s.SurveySettings->bSetLatitude(options.tool.latitude));
        EXPECT_TRUE(s.SurveySettings->bSetMeasurementTimePreset(1));
    }

    void vStartPty() {
        if (answering)
            answering->setHost(nullptr);
        host = std::make_unique<kvsim::PtyHost>(tool);
        ASSERT_TRUE(host->start()) << host->error();
        if (answering)
            answering->setHost(host.get());
        plat::PortNames::instance().setMapping(PTY_PORT, host->slavePath());
    }

    TQZTool& qzTool() { return controller->tool(); }
    TSettingsManager& settings() { return controller->settingsManager(); }
    TCollectedData& data() { return controller->collectedData(); }
    std::shared_ptr<ICommunicator> comm() { return thread().connectionManager().sharedCommunicator(); }

    /// How often the text was shown.
    int count(const std::string& text) {
        const auto all = texts();
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
    /// Serves hand-overs until the queue is empty and the tool thread rests.
    bool settled() {
        return until([this] { return thread().iCount() == 0 && !qzTool().bIsBusy(); });
    }

    bool open() { return controller->pGetActiveConnection()->bOpen(); }
    /// Connects as the operator's connect command does: the program's
    /// connect action (programActions) has this thread run the auto-connect
    /// window, over the pseudo-terminal's port or else the USB link. True
    /// when the window closed by itself (the tool connected and set up).
    bool autoConnect() {
        const bool serial = options.transport == Transport::SerialPty;
        const std::string finished = serial ? "Finished serial auto-connect." : "Finished auto-connect.";
        const int before = count(finished);
        const size_t windowsBefore = windows->succeeded.size();
        if (serial)
            controller->vConnectSerial(PTY_PORT);
        else
            controller->vConnectD2XX();
        EXPECT_TRUE(until([&] { return count(finished) > before; }));
        EXPECT_TRUE(settled());
        return windows->succeeded.size() == windowsBefore + 1 && windows->succeeded.back();
    }
    /// Runs fn on the tool thread (as an action of its own) and waits for it.
    void onToolThread(const std::function<void(ICommunicator*)>& fn) {
        std::atomic<bool> ran{false};
        actiontest::Behaviour b(true, {}, [&](ICommAction& a) {
            fn(a.pGetCommunicator());
            ran = true;
        });
        thread().vAddAction(std::make_unique<actiontest::FakeAction<30>>(
            trace, "OnToolThread", b, comm(), &controller->progressView(), &qzTool()));
        EXPECT_TRUE(until([&] { return ran.load() && thread().iCount() == 0; }));
    }

    /// Queues the survey start and waits for its end; true when the survey runs.
    bool startSurvey() {
        const int before = windows->progressShown;
        thread().vStartSurvey();
        EXPECT_TRUE(until([&] { return windows->progressShown > before; }));
        EXPECT_TRUE(settled());
        return qzTool().bIsSurveyIdle();
    }
    /// Queues one measurement and waits until the tool thread has read it
    /// (the tool state idle again and nothing left in the queue).
    bool measure() {
        const size_t before = data().iGetNSStationCount();
        controller->vStartWirelineMeasurement();
        EXPECT_TRUE(until([&] { return qzTool().bIsMeasuring() || data().iGetNSStationCount() > before; }));
        EXPECT_TRUE(until([&] { return !qzTool().bIsMeasuring(); }));
        EXPECT_TRUE(settled());
        return data().iGetNSStationCount() > before;
    }
    /// From now on the tool answers a measurement command with its status
    /// only: it keeps measuring (the fake USB driver delivers every answer
    /// at once, so a long measurement delay does not hold the data back).
    void toolKeepsMeasuring() {
        for (char letter : {'m', 'n', 'o', 't'})
            tool.registerCommand(1, letter, [](kvsim::ToolSim& t) {
                auto c = t.config();
                c.atTerminal = false;
                c.measurementCount++;
                t.setConfig(c);
                t.sendPacket(
                    kvsim::statusPacket(c.measurementCount - 1, false, c.expectsPrefix, c.expectsComplement),
                    true);
            });
    }
    /// The winch lowers the tool: the simulated encoder is released until
    /// the depth tracker's depth has moved on, then held again.
    void lowerTool() {
        TDepthTracker& tracker = controller->depthTracker();
        const double from = tracker.dGetCurrentDepth();
        tracker.vRestartTestEncoder();
        EXPECT_TRUE(until([&] { return tracker.dGetCurrentDepth() > from; }));
        tracker.vPauseTestEncoder(); // and stops there
        // The depth is settled once the collector has stored a held reading.
        auto* encoder = dynamic_cast<TTestEncoder*>(tracker.activeEncoder().pGetEncoder().get());
        ASSERT_NE(encoder, nullptr);
        EXPECT_TRUE(until([&] { return tracker.dGetCurrentDepth() == encoder->dGetDepth(); }));
        const double at = tracker.dGetCurrentDepth();
        plat::Sleep(2 * TTestEncoder::PERIOD_MS);
        EXPECT_LE(tracker.dGetCurrentDepth() - at, TTestEncoder::STEP_M);
    }
    /// Queues the survey stop (confirmed) and waits for it.
    void stopSurvey() {
        dialogs.pushAnswer(plat::IDYES);
        thread().vStopSurvey();
        EXPECT_TRUE(until([&] { return shown("Survey stopped.") || shown("Could not stop survey."); }));
        EXPECT_TRUE(settled());
    }
    std::string surveyFile() { return settings().OptionSettings->sGetSurveyFilePath(); }

    /// The tool stamps a continuous update with its own clock, and the
    /// program looks the update's depth up in the time/depth log by that
    /// second. On the sped-up clock a loaded machine stretches what takes
    /// milliseconds into seconds: the depth collector may run too late for a
    /// second, and the tool's clock, set at the survey start, lags the
    /// computer's by the time setting it took (a stamp from before tracking
    /// started). So while the tracker tracks, the tool answers once the log
    /// holds the second it stamps (a second still to come cannot be there
    /// yet), the clock held from that look until the stamp. A clock the
    /// test holds stands still: nothing more can be logged, the tool answers
    /// at once.
    void vStampUpdatesOnceDepthLogged() {
        tool.registerCommand(1, 'g', [this, answer = tool.commandHandler(1, 'g')](kvsim::ToolSim& t) {
            using namespace std::chrono;
            const auto stampReady = [this, &t] { return !depthMissingAt(t.toolClock()); };
            const auto deadline = steady_clock::now() + kvtest::WAIT_LIMIT;
            while (!fast.held() && steady_clock::now() < deadline) {
                kvtest::waitUntil([&] { return fast.held() || stampReady(); },
                                  duration_cast<milliseconds>(deadline - steady_clock::now()));
                kvtest::HeldClock held(fast);
                if (stampReady()) {
                    answer(t);
                    return;
                }
            }
            answer(t);
        });
    }
    /// True while the tracker tracks and the time/depth log lacks that past
    /// or present second (any thread).
    bool depthMissingAt(int64_t second) {
        std::lock_guard<std::mutex> lock(m_stampMutex);
        if (m_stopping || !controller || second > plat::clock().nowUnix())
            return false;
        TDepthTracker& tracker = controller->depthTracker();
        if (!tracker.bIsTracking() || !tracker.bIsEncoderConnected())
            return false;
        try {
            data().dGetDepthAtTime(static_cast<int32_t>(second));
            return false;
        } catch (const std::exception&) {
            return true;
        }
    }

    RigOptions options;
    kvtest::OperatorDialogs dialogs;
    kvsim::ToolSim tool;
    std::unique_ptr<kvsim::ModemPair> pair;
    /// Over the pseudo-terminal: holds the clock while the tool answers.
    std::optional<kvtest::PtyAnswerHold> answering;
    std::unique_ptr<kvsim::PtyHost> host;
    std::shared_ptr<kvtest::HeadlessWindows> windows;
    TestFactory* factory = nullptr; ///< owned by the tool thread; null with programActions

private:
    std::mutex m_stampMutex; ///< orders the tool's look at the depth log before the rig's end
    bool m_stopping = false;
};

} // namespace surveytest
