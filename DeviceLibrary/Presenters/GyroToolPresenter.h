#pragma once
// The device library's controller. It owns the objects every tool operation
// works on (progress view, settings manager, collected survey data, tool
// model, depth tracker, the tool thread, the tool-menu presenter and the
// connection presenter) and
// runs the controller thread, which empties a small event queue one code at
// a time: code 2 refreshes the views on the GUI thread (each refresh done
// before the next code is taken), code 3 reports invalid survey settings on
// the controller thread itself; with no code queued the thread waits until
// one is posted or it is terminated. The application derives its controller
// from this class and implements the two event operations.
//
// Built and freed on the GUI thread; the creator starts the controller
// thread once the most derived object is built, and ends it with
// vShutdown() before freeing it. Any thread may post codes and call the
// forwarding operations. The actions and the tool thread see it as their
// services (IToolServices).

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "DeviceLibrary/Kernel/ToolServices.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

class ICommAction;
class TActiveConnection;
class TCollectedData;
class TConnectionPresenter;
class TDepthTracker;
class TLogFile;
class TProgressView;
class TQZThreadPresenter;
class TQZPresenter;
class TQZTool;
class TSettingsManager;
struct TToolThreadParts;
namespace plat {
class IDeviceMonitor;
}

/// The program file's version text ("v1.1.0.0").
std::string sGetExeVersion();

class IGyroToolPresenter : public TThread, public IToolServices {
public:
    /// dataFolder: the working folder (empty: the library's default);
    /// toolParts: what the program plugs into the tool thread (the action
    /// factory is required); depthMonitor: the depth tracker's serial device
    /// events (none: the platform's monitor). Builds everything and starts
    /// the tool thread; the controller thread is started by the creator.
    IGyroToolPresenter(const std::string& dataFolder, TToolThreadParts toolParts,
                       std::unique_ptr<plat::IDeviceMonitor> depthMonitor = nullptr);
    /// Frees the owned objects in order (the settings are saved on the
    /// way). The controller thread has ended (vShutdown).
    ~IGyroToolPresenter() override;

    /// Code 3 (controller thread).
    virtual void vHandleInvalidSettings() = 0;
    /// Code 2 (GUI thread).
    virtual void vUpdateViews() = 0;

    /// Queues an event code (any thread).
    void vPostAction(TPRESENTER_ACTION code) override;
    /// Codes waiting, the one being handled included.
    size_t iPendingActions();

    /// The GUI thread's end of the controller: asks the thread to end and
    /// waits for it (and so for the tool thread), serving the hand-overs of
    /// both meanwhile (the tool thread's exit may ask the operator) but no
    /// other events. Safe to call more than once and from any thread.
    void vShutdown();

    TActiveConnection* pGetActiveConnection();
    void vConfigureConnection();
    /// Ownership passes to the queue.
    void vAddAction(ICommAction* action);
    void vLoadConnection();
    void vConnectD2XX();
    void vConnectSerial(int portNumber);
    void vUpdateSurveySettings();
    void vStartMemoryMeasurement();
    void vStartWirelineMeasurement();
    void vRequestAccelData();
    /// Sets the process-wide flag by which the continuous update skips its
    /// depth-tracking check; nothing here clears it.
    void vIgnoreDepthTracking() override;
    static bool bIgnoreDepthTracking();
    bool depthTrackingIgnored() const override { return bIgnoreDepthTracking(); }

    const std::string& sGetDataFolder() const { return m_dataFolder; }
    /// Null once the controller has exited. The tool thread is freed on the
    /// GUI thread, so a GUI-thread caller may use it until it returns.
    TQZThreadPresenter* pGetToolThread() const override { return m_toolThread.get(); }
    TProgressView& progressView() const override { return *m_progressView; }
    TSettingsManager& settingsManager() const override { return *m_settingsManager; }
    TCollectedData& collectedData() const override { return *m_collectedData; }
    TQZTool& tool() const override { return *m_tool; }
    TDepthTracker& depthTracker() const override { return *m_depthTracker; }
    /// The tool-menu presenter; detached from the tool thread once the
    /// controller has exited.
    TQZPresenter& toolMenuPresenter() const override { return *m_toolMenuPresenter; }
    /// Null once the controller has exited.
    TConnectionPresenter* pGetConnectionPresenter() const { return m_connectionPresenter.get(); }
    TLogFile* pGetLog() const { return m_log; }

protected:
    void Execute() override;
    /// Runs on the controller thread when the loop ends; nothing escapes it.
    virtual void vOnExit();

private:
    void vHandle(TPRESENTER_ACTION code);
    /// Stops the GUI-side events and displays that read the link, then ends,
    /// joins and frees the tool thread (with the link).
    void vStopToolThread();

    std::string m_dataFolder;
    std::deque<TPRESENTER_ACTION> m_queue;
    TMutex m_queueMutex;
    TLogFile* m_log; ///< the log manager's software log
    std::unique_ptr<TProgressView> m_progressView;
    std::unique_ptr<TSettingsManager> m_settingsManager;
    std::unique_ptr<TCollectedData> m_collectedData;
    std::unique_ptr<TQZTool> m_tool;
    std::unique_ptr<TQZThreadPresenter> m_toolThread;
    std::unique_ptr<TDepthTracker> m_depthTracker;
    std::unique_ptr<TQZPresenter> m_toolMenuPresenter;
    std::unique_ptr<TConnectionPresenter> m_connectionPresenter;
};
