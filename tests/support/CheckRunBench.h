#pragma once
// A main window for the tests of the check run and its collection worker:
// the controller of the tool operations tests (recording actions, a clock
// 20 times faster than real time), the check presenter over its collected
// data with a directions list and grid, a rig presenter that may be
// connected to a simulated rig, and a scripted tool: every start of a
// measurement plays the next shot of a script (a station, a station without
// valid data, nothing, a long measurement and then a station, or a tool
// that restarts while it measures). Stations take the simulated rig's
// position (without a rig, a fixed orientation). The clock stands still
// while a shot is in flight (see ShotHeldClock).
//
// The test thread is the GUI thread; apptest::pumpUntil serves hand-overs
// and Qt events while it waits. A rig that cannot be set up raises
// std::runtime_error (the benchmarks use the bench too).

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/Check/KolvexThresholds.h"
#include "Application/CheckWindow.h"
#include "Application/Forms/SetOrientation.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Text.h"
#include "support/AppTestSupport.h"
#include "support/CheckTestSupport.h"
#include "support/RigTestSupport.h"
#include "support/TestSupport.h"

namespace kvtest {

/// What the scripted tool does for one measurement.
enum class Shot {
    Station, ///< a valid station at once
    Invalid, ///< a station without valid data
    None,    ///< nothing arrives
    Long,    ///< measures for LONG_MEASUREMENT_MS (busy), then a valid station
    /// The measurement starts with its time limit, then the tool restarts:
    /// its serial port leaves and comes back, and the reconnect that
    /// follows holds the tool thread (its window waits for the operator)
    /// until releaseReconnect or the tool thread's end. Nothing arrives.
    Restart,
};

/// Answers every set-orientation window that opens while it lives, after
/// noting what the window showed. GUI thread.
class OrientationAnswerer {
public:
    enum Answer { Done, Cancel, Close };
    struct Seen {
        std::string title, azimuth, toolFace;
    };

    explicit OrientationAnswerer(Answer answer) : m_answer(answer) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
        m_timer.start(10);
    }
    std::vector<Seen> seen;

private:
    void poll() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = dynamic_cast<TSetOrientation*>(w);
            if (!form || !form->isVisible())
                continue;
            seen.push_back({form->OrientationTitle->text().toStdString(), form->AzEdit->text().toStdString(),
                            form->TFEdit->text().toStdString()});
            if (m_answer == Done)
                form->DoneButton->click();
            else if (m_answer == Cancel)
                form->CancelButton->click();
            else
                form->reject();
        }
    }
    Answer m_answer;
    QTimer m_timer;
};

/// The check run bench's clock: the rig's fast clock, standing still while
/// a shot is in flight (its start asked for and not yet let go by the tool
/// thread, which plays the shot while it runs the start), except while the
/// scripted tool measures at length. The worker gives a shot a flip delay
/// and a station deadline that pass in about half a second of real time on
/// the fast clock, which a loaded machine can spend before the tool thread
/// has run the start; held, no wait of the worker runs out before the
/// scripted tool has answered. A shot that brings nothing, or a restart,
/// ends its start at once: the waits for it pass on the fast clock as
/// before. The clock looks at the shots whenever a thread reads it, sleeps
/// or waits on it, and the worker reads it as soon as it has asked for a
/// start: time moves only as they see it. Thread-safe; it must
/// outlive every thread that may use it, and the clock it follows must
/// outlive every call on it.
class ShotHeldClock : public plat::IClock {
public:
    /// Follows that clock and the starts counted by inFlight from now on.
    void vFollow(FastClock& clock, std::shared_ptr<std::atomic<int>> inFlight) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clock = &clock;
        m_inFlight = std::move(inFlight);
    }
    /// The scripted tool measures at length (its time passes on the clock).
    void vSetMeasuring(bool measuring) { m_measuring.store(measuring); }
    /// Releases the clock and holds it no more: for the end, when the
    /// threads left may still wait for time to pass.
    void vLetGo() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_held)
            m_clock->release();
        m_held = false;
        m_inFlight.reset();
    }

    int64_t nowMs() override { return followed().nowMs(); }
    int64_t nowUnixMs() override { return followed().nowUnixMs(); }
    void sleepMs(uint32_t ms) override { followed().sleepMs(ms); }
    uint32_t waitStep(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
                      const std::function<bool()>& ready) override {
        return followed().waitStep(cv, lock, ms, ready);
    }

private:
    /// Holds or releases the clock as the shots stand now.
    FastClock& followed() {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool hold = m_inFlight && m_inFlight->load() > 0 && !m_measuring.load();
        if (hold != m_held) {
            if (hold)
                m_clock->hold();
            else
                m_clock->release();
            m_held = hold;
        }
        return *m_clock;
    }

    std::mutex m_mutex; ///< guards the fields below
    FastClock* m_clock = nullptr;
    std::shared_ptr<std::atomic<int>> m_inFlight;
    bool m_held = false;
    std::atomic<bool> m_measuring{false};
};

class CheckRunBench : public ICheckWindow {
public:
    static constexpr uint32_t LONG_MEASUREMENT_MS = 15000;
    /// The serial port of the tool that restarts.
    static constexpr const char* RESTART_PORT = "COM5";

    /// withRig: a simulated rig, connected, whose moves take rigMoveMs
    /// (real time).
    explicit CheckRunBench(bool withRig, uint32_t rigMoveMs = 0)
        : check(rig.controller->collectedData(), rig.controller->settingsManager(), &list, grid),
          rigClient(rig.controller->progressView(), nullptr, dir.path()) {
        m_shotClock.vFollow(rig.fast, shotsInFlight);
        m_onShotClock.emplace(m_shotClock);
        limits.vSetDefaults();
        check.vSetThresholds(&limits);
        TOptionSettings& options = *rig.controller->settingsManager().OptionSettings;
        options.vSetSurveyDataDirectory(dir.path());
        options.vSetSurveyName("Check");
        actiontest::Behaviour shot(true, [this] { vPlayShot(); });
        shot.existing = shotsInFlight;
        rig.factory->setBehaviour("StartWirelineMeasurement", shot);
        rig.factory->setBehaviour("DeviceAdded", actiontest::Behaviour(true, [this, thread = &rig.thread()] {
                                      ++m_reconnects;
                                      while (!m_reconnectReleased.load() && !thread->Terminated())
                                          plat::Sleep(20);
                                  }));
        if (withRig) {
            kvsim::RigSimConfig config = fastRigConfig();
            config.moveTimeMs = rigMoveMs;
            rigSim = std::make_unique<kvsim::RigSim>(config);
            if (!rigSim->start())
                throw std::runtime_error("the simulated rig did not start: " + rigSim->error());
            TCalRigTimings timings = fastRigTimings();
            timings.readTimeoutMs += rigMoveMs;
            rigClient.vSetTimings(timings);
            if (!rigClient.bConnectTo("127.0.0.1", plat::intToStr(rigSim->port())))
                throw std::runtime_error("the rig client did not connect to the simulated rig");
        }
    }
    ~CheckRunBench() override {
        // The presenters go before the controller they report through.
        rigClient.bDisconnect();
        // The tool thread ends on the rig's own clock, running.
        m_onShotClock.reset();
        m_shotClock.vLetGo();
    }

    // --- ICheckWindow -----------------------------------------------------------
    IGyroToolPresenter& controller() override { return *rig.controller; }
    TKolvexPresenter& checkPresenter() override { return check; }
    TCalRigPresenter& rigPresenter() override { return rigClient; }
    const TKolvexThresholds& thresholds() override { return limits; }
    QListWidget* directionsList() override { return &list; }
    QWidget* dialogParent() override { return &mainWidget; }
    void vRefreshView() override {
        ++viewRefreshes;
        check.vRefreshViews();
    }
    void vRefreshAllStations() override {
        if (onAllStations)
            onAllStations();
    }

    // --- Setting up ---------------------------------------------------------------
    void addDirection(const std::string& name, double azimuth, double inclination, double toolFace,
                      int count) {
        check.GetDirections().vSetDirection(name, azimuth, inclination, toolFace, count);
        check.vRefreshViews();
    }
    /// The shots played from now on; once they are used up, every shot is
    /// `then`.
    void script(std::vector<Shot> shots, Shot then = Shot::Station) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_script.assign(shots.begin(), shots.end());
        m_then = then;
    }
    /// Stores a station as if measured earlier, with the next time stamp.
    int32_t addStation(double azimuth, double inclination, double toolFace) {
        const int32_t t = nextTime();
        rig.controller->collectedData().iAddNSStation(CheckBench::station(t, azimuth, inclination, toolFace));
        return t;
    }

    // --- Reading back ----------------------------------------------------------
    int starts() const { return m_starts.load(); }
    /// Reconnects that began (a restarted tool's port came back).
    int reconnects() const { return m_reconnects.load(); }
    /// The operator closes the reconnect's window.
    void releaseReconnect() { m_reconnectReleased.store(true); }
    std::vector<int64_t> startTimes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_startTimes;
    }
    std::vector<std::string> texts() { return rig.texts(); }
    int count(const std::string& text) {
        const auto all = texts();
        return static_cast<int>(std::count(all.begin(), all.end(), text));
    }
    bool shown(const std::string& text) { return rig.shown(text); }
    std::set<int32_t> included(const std::string& name) {
        return check.GetDirections().GetDirection(name).GetIncludedStations();
    }
    std::string checkFilePath() {
        return rig.controller->settingsManager().OptionSettings->sGetSurveyFilePathExt(".qzcal");
    }
    /// The moves the simulated rig received: (axis, target).
    std::vector<std::pair<uint16_t, double>> rigMoves() const {
        if (!rigSim)
            return {};
        return setPositionMoves(*rigSim);
    }

private:
    /// Before the rig: it outlives the rig's threads.
    ShotHeldClock m_shotClock;

public:
    toolthreadtest::Rig rig;
    TempDir dir;
    QWidget mainWidget;
    QListWidget list;
    plat::qt::QtStringGrid grid;
    TKolvexPresenter check;
    TCalRigPresenter rigClient;
    TKolvexThresholds limits;
    std::unique_ptr<kvsim::RigSim> rigSim;
    std::atomic<int> viewRefreshes{0};
    /// The starts of a measurement that exist now (asked for, queued or
    /// running): while there is one, a shot is in flight. Shared with
    /// whoever needs it after the bench has gone.
    const std::shared_ptr<std::atomic<int>> shotsInFlight = std::make_shared<std::atomic<int>>(0);
    /// Runs on the GUI thread when the worker redraws the all-stations
    /// window after a shot.
    std::function<void()> onAllStations;

private:
    int32_t nextTime() { return CheckBench::T0 + 60 * m_stations.fetch_add(1); }

    /// The tool's answer to a measurement start (tool thread).
    void vPlayShot() {
        Shot shot;
        // Without a rig the stations take a fixed orientation (degrees).
        std::array<double, 3> angles{0, 45, 45};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_startTimes.push_back(plat::clock().nowMs());
            if (m_script.empty()) {
                shot = m_then;
            } else {
                shot = m_script.front();
                m_script.pop_front();
            }
            if (rigSim)
                angles = {rigSim->position(1), rigSim->position(2) + 90, rigSim->position(3)};
        }
        ++m_starts;
        TCollectedData& data = rig.controller->collectedData();
        TQZTool& tool = rig.controller->tool();
        switch (shot) {
        case Shot::None:
            break;
        case Shot::Restart:
            tool.vStartWirelineMeasurement(rig.controller->settingsManager().iGetMeasurementTimeout());
            plat::invokeOnGui([this] {
                rig.monitor->remove(RESTART_PORT);
                rig.monitor->arrive(RESTART_PORT);
            });
            return;
        case Shot::Long:
            m_shotClock.vSetMeasuring(true);
            tool.vStartWirelineMeasurement(60);
            plat::Sleep(LONG_MEASUREMENT_MS);
            m_shotClock.vSetMeasuring(false);
            tool.vStopMeasurement();
            [[fallthrough]];
        case Shot::Station:
            data.iAddNSStation(CheckBench::station(nextTime(), angles[0], angles[1], angles[2]));
            break;
        case Shot::Invalid: {
            TNSStation s = CheckBench::station(nextTime(), angles[0], angles[1], angles[2]);
            s.vSetStationFlags(TNSStation::FLAG_PROCESSING_FAILURE);
            data.iAddNSStation(s);
            break;
        }
        }
        rig.controller->vPostAction(PA_UPDATE_VIEWS);
    }

    std::mutex m_mutex;
    std::deque<Shot> m_script;
    Shot m_then = Shot::Station;
    std::vector<int64_t> m_startTimes;
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stations{0};
    std::atomic<int> m_reconnects{0};
    std::atomic<bool> m_reconnectReleased{false};
    /// Last: the rig's clock is back before the rig goes.
    std::optional<plat::ScopedClock> m_onShotClock;
};

} // namespace kvtest
