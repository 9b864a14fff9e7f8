// The main window during a check: four directions, the first two measured
// and the third under way, a tool with its details, a survey running for
// some minutes and a measurement past half its time, the rig panel showing
// the rig's position, and the status lines of the run. No tool or rig is
// connected: the tool actions do nothing, and the clock is set back while
// the survey and the measurement start so their times show as under way.

#include <QLineEdit>
#include <QListWidget>
#include <cmath>
#include <memory>

#include "Application/Check/KolvexDirections.h"
#include "Application/KolvexPresenter.h"
#include "Application/MainForm.h"
#include "DeviceLibrary/Kernel/CommAction.h"
#include "DeviceLibrary/Kernel/ToolActionFactory.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Application/CheckRunControl.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "Platform/Clock.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "tools/Screenshots/Shots.h"

namespace kvshots {

namespace {

// Factor from degrees to radians. The station angles below are written in degrees and multiplied
// by it.
constexpr double DEG = 0.017453292519943295;

/// The steady clock, with the wall clock moved by an offset.
class OffsetClock : public plat::IClock {
public:
    // Timers and elapsed times keep the steady clock unchanged. Only the wall-clock reading below
    // is shifted.
    int64_t nowMs() override { return m_steady.nowMs(); }
    // A negative offset makes the wall clock read earlier, so whatever starts while it is set
    // records a start in the past.
    int64_t nowUnixMs() override { return m_steady.nowUnixMs() + m_offsetMs; }
    void sleepMs(uint32_t ms) override { m_steady.sleepMs(ms); }
    void setOffsetMs(int64_t offset) { m_offsetMs = offset; }

private:
    plat::SteadyClock m_steady;
    // Atomic, so a read on another thread sees a whole value.
    std::atomic<int64_t> m_offsetMs{0};
};

/// A tool action that refuses to run: no tool is connected here.
class IdleAction : public ICommAction {
public:
    using ICommAction::ICommAction;
    IdleAction(const IdleAction&) = default;
    void vExecute() override {}
    // Always refuses, and vExecute does nothing.
    bool bCanExecute(TQZTool*, TProgressView*) override { return false; }
    ICommAction* pClone() const override { return new IdleAction(*this); }
};

// Every action the window asks for is an IdleAction bound to the given progress view and tool,
// with no link.
class IdleFactory : public IToolActionFactory {
public:
    TAction pCheckConnection(TConnectionManager&, TProgressView& v, TQZTool* t) override {
        return make(v, t);
    }
    TAction pD2XXConnect(TConnectionManager&, TProgressView& v, TQZTool* t) override { return make(v, t); }
    TAction pSerialConnect(TConnectionManager&, TProgressView& v, TQZTool* t, int) override {
        return make(v, t);
    }
    TAction pDeviceAdded(TConnectionManager&, IToolServices&) override { return make(); }
    TAction pUpdateToolVoltages(TLink, TProgressView& v, TQZTool* t) override { return make(v, t); }
    TAction pConnectionForm(TConnectionManager&, TQZTool* t, TProgressView& v) override { return make(v, t); }
    TAction pToolMenu(TToolMenuAction, TLink, TProgressView& v, TQZTool* t) override { return make(v, t); }
    TAction pStartSurvey(TLink, TProgressView& v, TQZTool* t, TCollectedData&, TDepthTracker&,
                         TSettingsManager&) override {
        return make(v, t);
    }
    TAction pStopSurvey(TLink, TProgressView& v, TQZTool* t, IToolServices&) override { return make(v, t); }
    TAction pUpdateSurveySettings(TLink, TProgressView& v, TQZTool* t, TCollectedData&,
                                  TSettingsManager&) override {
        return make(v, t);
    }
    TAction pAccelData(TLink, TProgressView& v, TQZTool* t, IToolServices&) override { return make(v, t); }
    TAction pContinuousUpdate(TLink, TProgressView& v, TQZTool* t, IToolServices&) override {
        return make(v, t);
    }
    TAction pStartWirelineMeasurement(TConnectionManager&, TQZTool* t, IToolServices&,
                                      TProgressView& v) override {
        return make(v, t);
    }
    TAction pStopWirelineMeasurement(TLink, TProgressView& v, TQZTool* t) override { return make(v, t); }
    TAction pLastGyroData(TLink, TQZTool* t, IToolServices&, TProgressView& v) override { return make(v, t); }
    TAction pReadNSMeasurement(TLink, TProgressView& v, TQZToolThread&, IToolServices&, TQZTool* t) override {
        return make(v, t);
    }

private:
    static TAction make(TProgressView& view, TQZTool* tool) {
        return std::make_unique<IdleAction>(nullptr, &view, tool);
    }
    // pDeviceAdded has no view or tool, so all three arguments are null.
    static TAction make() { return std::make_unique<IdleAction>(nullptr, nullptr, nullptr); }
};

/// A check run caught in the middle of its walk: the window shows it as
/// running; it stops when the window goes.
class PictureRun : public ICheckRun {
public:
    // m_running starts true, so the run reports itself as running even if vStart is never called.
    void vStart() override { m_running = true; }
    void vRequestStop() override { m_running = false; }
    bool bIsRunning() const override { return m_running; }
    // The ended callback is dropped, so the run never reports an end of its own.
    void vSetOnEnded(std::function<void()>) override {}
    bool bStopAndWait() override {
        m_running = false;
        return true;
    }

private:
    bool m_running = true;
};

class MainWindowScene : public Scene {
public:
    // m_scopedClock is built from m_clock, which is declared before it and so is constructed
    // first.
    explicit MainWindowScene(const ShotContext& context) : m_scopedClock(m_clock) {
        TMainParts parts;
        parts.workingFolder = context.dataFolder;
        // Each tool thread gets the idle actions and a connection over FakeFtdiApi.
        parts.toolParts = [](QWidget&) {
            TToolThreadParts p;
            p.actions = std::make_unique<IdleFactory>();
            p.connection = std::make_unique<TActiveConnection>(
                TLogManager::pGetInstance()->pGetCommunicationLog(), std::make_shared<plat::FakeFtdiApi>());
            return p;
        };
        parts.depthMonitor = std::make_unique<plat::FakeDeviceMonitor>();
        // The window's check run is always a PictureRun, which shows as running.
        parts.checkRun = [](TMain&) { return std::make_unique<PictureRun>(); };
        m_window = std::make_unique<TMain>(std::move(parts));
        m_window->resize(1280, 860);
    }
    // Releases the window first, while m_scopedClock and m_clock still exist.
    ~MainWindowScene() override { m_window.reset(); }

    QWidget& window() override { return *m_window; }

    /// The check is filled once the window has loaded its settings.
    void shown() override {
        TMain& w = *m_window;
        TMainPresenter& controller = w.controller();
        TKolvexPresenter& check = w.checkPresenter();
        struct Direction {
            const char* name;
            double azimuth, inclination, toolFace;
            int shots;
        };
        // Shots per direction: West is set up but has none, and South has 6, so 26 stations in
        // all.
        const Direction directions[] = {{"North", 0, 45, 45, 10},
                                        {"East", 90, 45, 135, 10},
                                        {"South", 180, 60, 225, 6},
                                        {"West", 270, 60, 315, 0}};
        // The first shot is an hour before now. With 95 s between shots, the 26th is at first + 25
        // × 95 = first + 2375 s, about 20 minutes before now.
        const int32_t first = static_cast<int32_t>(plat::clock().nowUnix()) - 3600;
        int32_t time = first;
        int n = 0;
        for (const Direction& d : directions) {
            check.vSetDirection(d.name, 10, d.azimuth, d.inclination, d.toolFace);
            // n counts across all directions, so the noise terms differ from shot to shot and do
            // not repeat in each direction.
            for (int i = 0; i < d.shots; ++i, ++n, time += 95) {
                TNSStation s;
                s.vSetNoPacket(true);
                s.vSetStationFlags(0);
                s.vSetMaxFlipCount(1000);
                s.vSetMeasurementTime(84);
                s.vSetTimestamp(time);
                // Azimuth spread is ±0.12° around a 0.05° offset, inclination ±0.02° and tool face
                // ±0.06°. The gravity and gyro tool faces are equal.
                s.vSetAzimuth((d.azimuth + 0.12 * std::sin(n * 1.7) + 0.05) * DEG);
                s.vSetInclination((d.inclination + 0.02 * std::cos(n * 2.3)) * DEG);
                s.vSetGravTF((d.toolFace + 0.06 * std::sin(n * 0.9)) * DEG);
                s.vSetGyroTF((d.toolFace + 0.06 * std::sin(n * 0.9)) * DEG);
                s.vSetTemperatureAndFit(31.5, 0.0012);
                controller.collectedData().iAddNSStation(s);
                // Assigns the station just added to this direction by its timestamp.
                check.GetDirections().vIncludeStation(d.name, time);
            }
        }
        // Row 2 is the third direction, South, the one under way.
        w.DirectionsListBox->setCurrentRow(2);
        check.vRefresh();

        TQZTool& tool = controller.tool();
        tool.vSetDigest("QZ1-0042", 4.215, 2.0, 12.5, 0x5A17C0DE, 0, 0);
        tool.vSetSystemInfo(24.1, 7.86, 212.4, 41.3);
        TCalItem calibration;
        // 86400 × 120 s puts the calibration 120 days before the first shot.
        calibration.GetRecord().vSetTimeStamp(first - 86400 * 120);
        tool.GetCalibration().vSetCurrent(calibration);
        controller.settingsManager().OptionSettings->vSetSurveyName("25-12-12 0930 QZ1-0042 Kolvex");
        // Each start reads the clock while its offset is set: the survey seems to have begun 754 s
        // ago, and the measurement 71 s ago, past half of 120. The offset then returns to 0 so
        // everything after reads the true time.
        m_clock.setOffsetMs(-754000);
        tool.vStartSurvey(true);
        m_clock.setOffsetMs(-71000);
        tool.vStartWirelineMeasurement(120);
        m_clock.setOffsetMs(0);

        // Opens the rig panel before filling its position fields.
        w.CalRigSetupAction->trigger();
        w.CalRigAzEdit->setText("180.0");
        w.CalRigDipEdit->setText("-30.0");
        w.CalRigTFEdit->setText("225.0");
        TProgressView& progress = controller.progressView();
        // The status lines are shown in order, the last being the current step.
        for (const char* line :
             {"Collecting Data At Each Direction", "Collecting Data for North", "Collecting Data for East",
              "Collecting Data for South", "Taking North-Seeking Measurement"})
            progress.vShowMessage(line);
        // Runs the timer's label update and a view refresh now rather than waiting for the timer,
        // so the running times appear in the picture.
        w.UpdateViewLabelsTimerTimer();
        w.vRefreshView();
    }

private:
    OffsetClock m_clock;
    plat::ScopedClock m_scopedClock;
    std::unique_ptr<TMain> m_window;
};

} // namespace

std::unique_ptr<Scene> mainWindowShot(const ShotContext& context) {
    return std::make_unique<MainWindowScene>(context);
}

} // namespace kvshots
