#pragma once
// The program's controller: the device library's controller thread with
// the program's answers to its two events (a view update refreshes the
// main window; invalid survey settings are reported and open the Settings
// window), the command-line switches (P: how to connect, N: the survey
// name, D: the survey folder), the flip-plane update of the tool, and the
// application settings it owns (the settings presenter and the values kept
// between runs).
//
// Built and freed on the GUI thread by the main window, which starts the
// controller thread once it is built and ends it with vShutdown() before
// freeing it (the destructor ends it too). vHandleInvalidSettings runs on
// the controller thread; everything else on the GUI thread.

#include <memory>
#include <string>

#include "Application/CommandLine.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"

class TSettingsPresenter;
class TStickyKolvexSettings;
struct TToolThreadParts;
namespace plat {
class IDeviceMonitor;
class ITimer;
} // namespace plat

/// What the controller refreshes on a view update: the main window.
class IMainView {
public:
    virtual ~IMainView() = default;
    /// GUI thread.
    virtual void vRefreshView() = 0;
};

class TMainPresenter : public IGyroToolPresenter {
public:
    static constexpr const char* SOURCE = "MainPresenter";
    static constexpr const char* INVALID_SETTINGS_TEXT = "Invalid Survey Parameters.";

    /// workingFolder: the program's working folder (logs, settings);
    /// toolParts: what the program plugs into the tool thread;
    /// commandLine: the parameters the program was started with;
    /// depthMonitor: the depth tracker's serial device events (none: the
    /// platform's); autoMeasureTimer: the settings presenter's timer (none:
    /// a Qt timer).
    TMainPresenter(const std::string& workingFolder, TToolThreadParts toolParts, TCommandLine commandLine,
                   std::unique_ptr<plat::IDeviceMonitor> depthMonitor = nullptr,
                   std::unique_ptr<plat::ITimer> autoMeasureTimer = nullptr);
    /// Ends the controller thread (when still running), then frees the
    /// values kept between runs (which writes them) and the settings
    /// presenter before the library's objects.
    ~TMainPresenter() override;

    void vHandleInvalidSettings() override;
    void vUpdateViews() override;

    /// The main window refreshed by view updates (not owned; null: none).
    void vSetMainWindow(IMainView* mainView) { m_mainView = mainView; }
    IMainView* pGetMainWindow() const { return m_mainView; }

    /// Applies the switches P, N and D of the command line (GUI thread,
    /// once, when the main window is first shown).
    void vApplyCommandLine();
    /// Queues the flip-plane update of the tool, unless an angle of the
    /// survey's settings is out of range (then the reason is shown and
    /// nothing is queued).
    void vUpdateMeasurementTesting();

    TSettingsPresenter& settingsPresenter() const { return *m_settingsPresenter; }
    TStickyKolvexSettings& stickySettings() const { return *m_stickySettings; }
    const TCommandLine& commandLine() const { return m_commandLine; }

private:
    void vLog(const std::string& text, int line);

    IMainView* m_mainView = nullptr;
    TCommandLine m_commandLine;
    std::unique_ptr<TSettingsPresenter> m_settingsPresenter;
    std::unique_ptr<TStickyKolvexSettings> m_stickySettings;
};
