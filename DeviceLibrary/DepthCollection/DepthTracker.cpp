/*
 * Builds the depth-tracking parts, wires them together and passes the rest of the system's calls
 * on to them. The collector thread gets the active encoder and the depth presenter before it
 * starts. The destructor ends that thread before it frees anything the thread points to. Depth
 * requests read the storage's last point when an encoder is connected; otherwise they turn the
 * manual depth into a stored point. View updates reach the controls through the GUI thread.
 */
#include "DeviceLibrary/DepthCollection/DepthTracker.h"

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DataCollector.h"
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthOffset.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/DepthStorage.h"
#include "DeviceLibrary/DepthCollection/DepthViewPresenter.h"
#include "DeviceLibrary/DepthCollection/DisplayDepthSettings.h"
#include "DeviceLibrary/DepthCollection/EncoderPresenter.h"
#include "DeviceLibrary/DepthCollection/ManualDepth.h"
#include "DeviceLibrary/DepthCollection/SerialDepthEncoder.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/Controls.h"
#include "Platform/DateTime.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"

namespace {
constexpr const char* LOG_SOURCE = "DepthTracker";
} // namespace

TDepthTracker::TDepthTracker(const std::string& dataFolder, IDepthStorage& storage,
                             const TDisplayDepthSettings& display, TProgressView& progress,
                             std::unique_ptr<plat::IDeviceMonitor> deviceMonitor)
    : m_log(TLogManager::pGetInstance()->pGetSoftwareLog()), m_dataFolder(dataFolder), m_storage(storage),
      m_display(display), m_progress(progress) {
    vLog("Creating DepthTracker.");
    m_offsets = std::make_unique<TDepthOffset>(m_display);
    // The date is taken once, in local time, so the comm log keeps the name of the day the tracker
    // was built even if it runs past midnight.
    const std::string day = plat::formatDateTime("yy-mm-dd", plat::localTime(plat::clock().nowUnix()));
    m_commLogPath = plat::path::combine(plat::path::combine(m_dataFolder, "Logs"), day + "DepthCommLog.txt");
    // The active encoder must exist before the encoder presenter and the collector, which are
    // handed a reference and a pointer to it.
    m_activeEncoder = std::make_unique<TActiveEncoder>(m_commLogPath);
    m_depthViewPresenter = std::make_unique<TDepthViewPresenter>(m_display);
    m_encoderPresenter = std::make_unique<TEncoderPresenter>(*m_activeEncoder);
    m_deviceMonitor = deviceMonitor ? std::move(deviceMonitor) : std::make_unique<plat::DeviceMonitor>();
    // Handlers are set before start so every event has a target; they capture this, so the monitor
    // has to stop before the tracker is freed.
    m_deviceMonitor->setHandlers([this](const std::string& port) { vDeviceArrival(port); },
                                 [this](const std::string& port) { vDeviceRemoval(port); });
    m_deviceMonitor->start();
    m_collector = std::make_unique<TDataCollector>(m_storage, m_progress);
    m_collector->vSetActiveEncoder(m_activeEncoder.get());
    m_collector->vSetDepthViewPresenter(m_depthViewPresenter.get());
    // Start comes after both setters so the running thread finds its encoder and presenter already
    // in place.
    m_collector->Start();
    m_manualDepth = std::make_unique<TManualDepth>(m_display);
    vLog(std::string("DepthTracker Created: ") + VERSION);
}

TDepthTracker::~TDepthTracker() {
    // No port event may reach a tracker being taken apart.
    m_deviceMonitor->stop();
    m_manualDepth.reset();
    // The thread is stopped, ended and joined before the encoder and the presenter it holds
    // pointers to are freed.
    m_collector->vStopCollecting();
    m_collector->Terminate();
    m_collector->WaitFor();
    // The collector goes before the active encoder and depth presenter it points to, and the
    // encoder presenter goes before the encoder it refers to.
    m_collector.reset();
    m_deviceMonitor.reset();
    m_encoderPresenter.reset();
    m_depthViewPresenter.reset();
    m_activeEncoder.reset();
    m_offsets.reset();
}

std::string TDepthTracker::sGetSettingsPath() const {
    return plat::path::combine(m_dataFolder, SETTINGS_FILE);
}

void TDepthTracker::vLoadSettings() {
    const plat::IniFile ini(sGetSettingsPath());
    // The encoder is loaded before the view refresh so the view shows the stored type and
    // calibration.
    m_activeEncoder->vLoad(ini);
    m_offsets->vLoad(ini);
    vUpdateEncoderView();
}

void TDepthTracker::vSaveSettings() {
    plat::forceDirectories(m_dataFolder);
    plat::IniFile ini(sGetSettingsPath());
    m_activeEncoder->vSave(ini);
    m_offsets->vSave(ini);
}

bool TDepthTracker::bConnect(const std::string& typeKey, const std::string& port) {
    vLog("Connecting To " + typeKey + " type Encoder on " + port);
    m_activeEncoder->vSelectEncoder(typeKey);
    const bool connected = m_activeEncoder->pGetEncoder()->bConnect(port);
    vUpdateEncoderView();
    // Settings are saved whether or not the connection succeeded, so a failed connect still
    // remembers the chosen type.
    vSaveSettings();
    return connected;
}

bool TDepthTracker::bDisconnect() {
    vLog("Disconnecting From Encoder");
    const bool disconnected = m_activeEncoder->pGetEncoder()->bDisconnect();
    vUpdateEncoderView();
    return disconnected;
}

bool TDepthTracker::bIsEncoderConnected() {
    return m_activeEncoder->pGetEncoder()->bIsConnected();
}

bool TDepthTracker::bTestRead() {
    return m_collector->bReadPointNow();
}

void TDepthTracker::vFillSettingsView(plat::IControlPage& page) {
    m_activeEncoder->pGetEncoder()->vFillSettingsView(page);
}

bool TDepthTracker::bCalibrateEncoder(const std::string& measuredDistanceText,
                                      const std::string& encoderReadingText) {
    // The calibration reached is the one of whichever encoder is active at the call, so selecting
    // another type changes what these calls read and set.
    return m_activeEncoder->pGetEncoder()->calibration().bSetInputs(measuredDistanceText, encoderReadingText);
}

std::string TDepthTracker::sGetMeasuredDistanceText() {
    return m_activeEncoder->pGetEncoder()->calibration().sGetMeasuredDistanceText();
}

std::string TDepthTracker::sGetEncoderReadingText() {
    return m_activeEncoder->pGetEncoder()->calibration().sGetEncoderReadingText();
}

std::string TDepthTracker::sGetCalibratedValueText() {
    return m_activeEncoder->pGetEncoder()->calibration().sGetCalibratedValueText();
}

void TDepthTracker::vStartTracking() {
    vLog("Starting Tracking");
    // Only the encoder view is refreshed here; the logging controls change on the next
    // vUpdateLoggingView or vUpdateViews.
    m_collector->vStartCollecting();
    vUpdateEncoderView();
}

void TDepthTracker::vStopTracking() {
    vLog("Stopping Tracking");
    // Refreshing all views resets the depth view to depth 0 and speed 0, and the logging controls
    // show the state the collector now reports.
    m_collector->vStopCollecting();
    vUpdateViews();
}

bool TDepthTracker::bIsTracking() {
    return m_collector->bIsCollecting();
}

void TDepthTracker::vPauseTestEncoder() {
    m_activeEncoder->vPauseTestEncoder();
}

void TDepthTracker::vRestartTestEncoder() {
    m_activeEncoder->vRestartTestEncoder();
}

double TDepthTracker::dGetMeasurementDepth() {
    // Before the first recorded point the storage holds a default point, so this returns 0.
    if (bIsEncoderConnected())
        return m_storage.lastPoint().depth;
    return dAddManualDepthPoint(true);
}

double TDepthTracker::dGetCurrentDepth() {
    if (bIsEncoderConnected())
        return m_storage.lastPoint().depth;
    return dAddManualDepthPoint(false);
}

double TDepthTracker::dAddManualDepthPoint(bool advance) {
    // The manual depth is held in display units; it goes through its text
    // as the operator would type it.
    const std::string text = plat::floatToStr(m_manualDepth->dGetDepth());
    const double depth = dTextToMeters(text, m_display.bIsMetric());
    // The depth was read before the step, so an advancing call stores and returns the old value,
    // and the next call sees the stepped one.
    if (advance)
        m_manualDepth->vStepThreadSafe();
    plat::IClock& clock = plat::clock();
    // Speed -1 is below -1e-6, so the point's direction is Down; its tension is -1 (none) and its
    // text is NONE.
    const TDepthPoint point(static_cast<int32_t>(clock.nowUnix()), clock.tickMs32(), depth, -1.0);
    m_storage.vRecordDepthPoint(point);
    return depth;
}

double TDepthTracker::dGetDepthAtTime(int32_t timeStamp) {
    // The time must match a logged point exactly, and a time between two points raises.
    return m_storage.GetDepthPoint(timeStamp).depth;
}

double TDepthTracker::dGetTotalOffset() {
    return m_offsets->dGetTotal();
}

bool TDepthTracker::bIsMetric() const {
    return m_display.bIsMetric();
}

bool TDepthTracker::bOption3() const {
    return m_display.bOption3();
}

void TDepthTracker::vUpdateViews() {
    vUpdateDepthView();
    vUpdateEncoderView();
    vUpdateLoggingView();
}

void TDepthTracker::vUpdateDepthView() {
    m_depthViewPresenter->vShowEmpty();
}

void TDepthTracker::vUpdateEncoderView() {
    m_encoderPresenter->vRefresh();
}

void TDepthTracker::vUpdateLoggingView() {
    // Tracking state and offset text are worked out on the caller's thread; the control lists are
    // GUI-thread-only, so they are walked inside the synchronized lambda.
    const bool tracking = bIsTracking();
    const std::string offset =
        "Offset: " + m_offsets->sGetTotalText() + (m_display.bIsMetric() ? " m" : " ft");
    TThread::Synchronize([&] {
        for (const auto& control : m_loggingControls) {
            control->setText(tracking ? "Logging" : "Not Logging");
            control->setBackColour(tracking ? LOGGING_COLOUR : NOT_LOGGING_COLOUR);
            control->setFontColour(LOGGING_FONT_COLOUR);
        }
        for (const auto& control : m_offsetControls)
            control->setText(offset);
    });
}

void TDepthTracker::vAddLoggingControl(std::shared_ptr<plat::IColouredText> control) {
    m_loggingControls.push_back(std::move(control));
}

void TDepthTracker::vAddOffsetControl(std::shared_ptr<plat::IColouredText> control) {
    m_offsetControls.push_back(std::move(control));
}

void TDepthTracker::vSetPortsChangedHandler(std::function<void()> handler) {
    m_portsChanged = std::move(handler);
}

void TDepthTracker::vDeviceArrival(const std::string& portName) {
    vLog("Serial Port Arrived: " + portName);
    vPortsChanged();
}

void TDepthTracker::vDeviceRemoval(const std::string& portName) {
    vLog("Serial Port Removed: " + portName);
    vPortsChanged();
}

void TDepthTracker::vPortsChanged() {
    // Holding the shared pointer keeps this encoder alive for the call even if another one is made
    // active meanwhile.
    const std::shared_ptr<TDepthEncoder> encoder = m_activeEncoder->pGetEncoder();
    if (auto* serial = dynamic_cast<TSerialDepthEncoder*>(encoder.get()))
        serial->vRefreshPortBoxes();
    vUpdateEncoderView();
    // The outside handler runs last, so the settings window refills its list from port boxes that
    // are already refreshed.
    if (m_portsChanged)
        m_portsChanged();
}

void TDepthTracker::vLog(const std::string& text) {
    // The software log may be absent, and messages are then dropped.
    if (m_log)
        m_log->vLogInfo(text, LOG_SOURCE, 0);
}
