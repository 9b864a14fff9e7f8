#pragma once
// The tool thread as the rest of the program reaches it: the 100 ms tool
// poll on the GUI thread (while a survey is idle it finishes timed memory
// measurements and asks for system information and accelerometer or
// continuous updates as their tick counts come due), the connect requests,
// the saved connection choice and the tool-menu requests.
//
// Built on the GUI thread by the controller, which starts it, stops it and
// frees it. The poll runs on the GUI thread; the requests on any thread.

#include <memory>
#include <string>

#include "DeviceLibrary/QZCommunicators/QZToolThread.h"

namespace plat {
class ITimer;
}

class TQZThreadPresenter : public TQZToolThread {
public:
    static constexpr int POLL_INTERVAL_MS = 100;

    /// Takes the poll timer of the parts (GUI thread). The poll has work
    /// only while a survey is idle, so the timer runs just then: it follows
    /// the tool's survey state.
    TQZThreadPresenter(IToolServices& controller, TToolThreadParts parts);
    /// Stops the poll and the device events on the GUI thread; the owner
    /// has joined the thread first.
    ~TQZThreadPresenter() override;

    /// One tick of the tool poll (GUI thread).
    void vOnTimer();

    void vConnectD2XX();
    /// Connects through serial port "COM" + portNumber.
    void vConnectSerial(int portNumber);
    /// Queued only while the tool is not busy.
    void vRequestDigest();
    /// Queued only while the tool is not busy.
    void vRequestSystemInfo();
    void vRequestToolLog();
    void vResetTool();
    void vClearMemory();
    void vSetToolTime();
    void vClearFlags();

    /// Connects the way the settings file's [Connection] Port says (above 0:
    /// that COM port; otherwise the USB link), unless already connected.
    void vLoadConnection(const std::string& settingsPath);
    /// Writes the open link's choice to [Connection] Port: -1 for the USB
    /// link, n for serial port COMn. Nothing when not connected.
    void vSaveConnection(const std::string& settingsPath);

    /// The poll timer stops as well.
    void vStopGuiEvents() override;

private:
    void vOnTimerTick();
    /// Runs the poll timer while a survey is idle, stops it otherwise (GUI
    /// thread).
    void vFollowSurveyState();

    /// What the tool's survey-state listener reaches: cleared on the GUI
    /// thread when the poll stops, so a change told afterwards does nothing.
    struct TPollGate {
        TQZThreadPresenter* presenter;
    };
    std::unique_ptr<plat::ITimer> m_pollTimer;
    std::shared_ptr<TPollGate> m_pollGate;
};
