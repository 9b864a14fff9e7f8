#pragma once
// The one object through which the rest of the system reaches depth
// tracking. It owns the active encoder, the collector thread, the depth
// offsets, the manual depth and the depth and encoder presenters, keeps
// their settings in "DepthTracker.ini" in the data folder, and serves depths
// (in metres) to the survey and measurement actions.
//
// Threads: built and freed on the GUI thread; called from the GUI thread
// (settings window) and the tool thread (survey and measurement actions)
// while the collector thread reads the encoder and writes the storage. The
// tracker holds no lock of its own: the offsets, the manual depth, each
// encoder and the collector guard themselves. Serial port arrival and
// removal reach it on the GUI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IDepthStorage;
class TActiveEncoder;
class TDataCollector;
class TDepthOffset;
class TDepthViewPresenter;
class TDisplayDepthSettings;
class TEncoderPresenter;
class TLogFile;
class TManualDepth;
class TProgressView;

namespace plat {
class IColouredText;
class IControlPage;
class IDeviceMonitor;
} // namespace plat

class TDepthTracker {
public:
    static constexpr const char* SETTINGS_FILE = "DepthTracker.ini";
    static constexpr const char* VERSION = "1.3.0";
    static constexpr uint32_t LOGGING_COLOUR = 0x00008000;     ///< green
    static constexpr uint32_t NOT_LOGGING_COLOUR = 0x000000FF; ///< red
    static constexpr uint32_t LOGGING_FONT_COLOUR = 0x00FFFFFF;

    /// dataFolder: where "DepthTracker.ini" and the Logs folder are;
    /// storage, display, progress: not owned, they outlive the tracker.
    /// deviceMonitor: the source of serial port arrival and removal (the
    /// platform's monitor when null). Starts the collector thread.
    TDepthTracker(const std::string& dataFolder, IDepthStorage& storage, const TDisplayDepthSettings& display,
                  TProgressView& progress, std::unique_ptr<plat::IDeviceMonitor> deviceMonitor = nullptr);
    /// Stops collecting, ends the collector thread (which disconnects the
    /// encoder) and frees the parts.
    ~TDepthTracker();
    TDepthTracker(const TDepthTracker&) = delete;
    TDepthTracker& operator=(const TDepthTracker&) = delete;

    // Settings.
    /// Selects the stored encoder type (disconnected) with its calibration
    /// and loads the offsets; a missing file keeps the defaults.
    void vLoadSettings();
    /// Writes the encoder type, its calibration and the offsets. Raises
    /// plat::EIniFileException when the file cannot be written.
    void vSaveSettings();
    std::string sGetSettingsPath() const;
    /// Logs/<yy-mm-dd>DepthCommLog.txt in the data folder.
    const std::string& sGetCommLogPath() const { return m_commLogPath; }

    // Encoder connection.
    /// Makes the encoder of that type active (the simulated one for an
    /// unknown key) and connects it on the port text, then saves the
    /// settings. The encoder's exceptions pass to the caller (nothing is
    /// saved then).
    bool bConnect(const std::string& typeKey, const std::string& port);
    bool bDisconnect();
    bool bIsEncoderConnected();
    /// Reads one point now without storing it.
    bool bTestRead();
    /// Lets the active encoder fill a page of the settings window (GUI thread).
    void vFillSettingsView(plat::IControlPage& page);
    /// Calibrates the active encoder; false when a text is not a number or
    /// the reading is 0 (nothing changes then, see TEncoderCalibration).
    bool bCalibrateEncoder(const std::string& measuredDistanceText, const std::string& encoderReadingText);
    std::string sGetMeasuredDistanceText();
    std::string sGetEncoderReadingText();
    /// The calibrated value formatted "0.000".
    std::string sGetCalibratedValueText();

    // Tracking.
    void vStartTracking();
    void vStopTracking();
    bool bIsTracking();
    /// Holds the simulated encoder's depth while a measurement runs (other
    /// encoders are left alone).
    void vPauseTestEncoder();
    void vRestartTestEncoder();

    // Depths, in metres.
    /// With an encoder connected the depth of the storage's last point;
    /// without one the manual depth, stored as a point, and then stepped on.
    double dGetMeasurementDepth();
    /// As dGetMeasurementDepth, but the manual depth does not step.
    double dGetCurrentDepth();
    /// Stores the manual depth as a point of now (speed -1) and returns it
    /// in metres; steps it on first when advance is set (the GUI thread
    /// does the step; the caller must hold no lock the GUI thread takes).
    double dAddManualDepthPoint(bool advance);
    /// The depth the storage logged at that time; its failures (no log, no
    /// entry for the time) pass to the caller.
    double dGetDepthAtTime(int32_t timeStamp);
    /// Stick-up + tool offset + BHA offset.
    double dGetTotalOffset();
    bool bIsMetric() const;
    /// False: the settings window shows its offsets page only.
    bool bOption3() const;

    // Views (any thread; the controls change on the GUI thread).
    void vUpdateViews();
    void vUpdateDepthView();
    void vUpdateEncoderView();
    /// Logging-state controls: "Logging" on green or "Not Logging" on red,
    /// white font; offset controls: "Offset: " and the total with its unit.
    void vUpdateLoggingView();
    /// GUI thread.
    void vAddLoggingControl(std::shared_ptr<plat::IColouredText> control);
    void vAddOffsetControl(std::shared_ptr<plat::IColouredText> control);

    // Serial ports coming and going (GUI thread).
    /// Called after the port lists were refreshed because a serial port
    /// arrived or went (the settings window refills its list).
    void vSetPortsChangedHandler(std::function<void()> handler);
    void vDeviceArrival(const std::string& portName);
    void vDeviceRemoval(const std::string& portName);

    // The parts.
    TActiveEncoder& activeEncoder() { return *m_activeEncoder; }
    TDepthOffset& offsets() { return *m_offsets; }
    TManualDepth& manualDepth() { return *m_manualDepth; }
    TDepthViewPresenter& depthViewPresenter() { return *m_depthViewPresenter; }
    TEncoderPresenter& encoderPresenter() { return *m_encoderPresenter; }
    TDataCollector& collector() { return *m_collector; }
    TProgressView& progressView() { return m_progress; }

private:
    void vLog(const std::string& text);
    void vPortsChanged();

    TLogFile* m_log;
    std::string m_commLogPath;
    std::string m_dataFolder;
    std::unique_ptr<TActiveEncoder> m_activeEncoder;
    IDepthStorage& m_storage;
    std::unique_ptr<plat::IDeviceMonitor> m_deviceMonitor;
    std::unique_ptr<TManualDepth> m_manualDepth;
    const TDisplayDepthSettings& m_display;
    std::unique_ptr<TDataCollector> m_collector;
    std::unique_ptr<TDepthOffset> m_offsets;
    TProgressView& m_progress;
    std::unique_ptr<TDepthViewPresenter> m_depthViewPresenter;
    std::unique_ptr<TEncoderPresenter> m_encoderPresenter;

    // GUI thread only.
    std::vector<std::shared_ptr<plat::IColouredText>> m_loggingControls;
    std::vector<std::shared_ptr<plat::IColouredText>> m_offsetControls;
    std::function<void()> m_portsChanged;
};
