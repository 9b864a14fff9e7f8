#pragma once
// The tool thread's body: between actions it polls the link by the tool's
// survey state (stray bytes outside a measurement are discarded; bytes
// during a measurement replace the whole queue with a read of the
// measurement; a wireline measurement past its time limit is ended and its
// data asked for again). With nothing queued it waits for an action, and
// polls again every MEASUREMENT_POLL_MS while measuring, every LINK_POLL_MS
// while a link is open and every NO_LINK_POLL_MS without one. It also
// reacts to serial devices arriving and leaving, keeps the status window,
// and times memory-survey measurements.
//
// Threads: Execute and the exit step run on the tool thread; the device
// events, the memory-measurement start and finish and vStopGuiEvents on the
// GUI thread. The GUI thread never closes the link itself: a removed device
// sets the cancel flag and asks the tool thread to close it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/QZCommunicators/QZToolActions.h"

class IToolWindowHandle;
class TActiveConnection;
namespace plat {
class IDeviceMonitor;
}

class TQZToolThread : public TQZToolActions {
public:
    /// The polls of an empty queue: measurement data and the measurement's
    /// time limit; stray bytes; a state that other threads changed.
    static constexpr uint32_t MEASUREMENT_POLL_MS = 50;
    static constexpr uint32_t LINK_POLL_MS = 250;
    static constexpr uint32_t NO_LINK_POLL_MS = 1000;

    /// Takes the device monitor of the parts (and starts it) and opens the
    /// status window. The thread is not started.
    TQZToolThread(IToolServices& controller, TToolThreadParts& parts);
    /// Stops the device events (on the GUI thread). The owner has joined
    /// the thread first.
    ~TQZToolThread() override;

    void vShowConnectionOptions();
    void vUpdateToolVoltages();
    TActiveConnection* pGetActiveConnection();

    /// Starts timing a memory-survey measurement (GUI thread).
    void vStartMemoryMeasurement();
    /// Stores the memory station of a measurement whose time is up and
    /// writes the memory survey file (GUI thread, from the poll).
    void vFinishMemoryMeasurement();

    /// A serial device arrived (GUI thread).
    void vOnDeviceArrival(const std::string& portName);
    /// A serial device left (GUI thread).
    void vOnDeviceRemoved(const std::string& portName);

    /// Stops the events that reach this object on the GUI thread (device
    /// arrival and removal; the poll timer in the presenter) and releases
    /// the status window. Runs on the GUI thread (handed over from any
    /// other); safe to call more than once. The controller calls it before
    /// it stops the thread.
    virtual void vStopGuiEvents();

protected:
    void Execute() override;
    /// One pass of the loop.
    void vRunPass();
    void vPollIdleLink();
    void vCheckMeasurementTime();
    void vPollMeasurementLink();
    /// Runs on the tool thread when the loop ends: a surveying tool is
    /// returned to its prompt after a notice to the operator. Nothing
    /// escapes it.
    void vOnExit();
    /// Closes the link when a removed device asked for it.
    void vCloseIfRequested();
    /// The poll period of the tool's state and the link's (see above).
    uint32_t iIdleWaitMs() override;

private:
    std::unique_ptr<plat::IDeviceMonitor> m_deviceMonitor;
    std::unique_ptr<IToolWindowHandle> m_statusDisplay;
    std::atomic<bool> m_closeRequested{false};
};
