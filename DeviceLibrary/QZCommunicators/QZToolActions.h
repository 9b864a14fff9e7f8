#pragma once
// The runner of the tool action queue: one queued action at a time, its
// failures turned into progress texts and log lines (a missing reply also
// queues a connection check), and one queueing operation per tool operation,
// each made for the link that is current at that moment. Owns the
// connection manager, and with it the link.
//
// Any thread may queue; the tool thread alone runs (vRunNextAction) and
// empties the queue (vClearAndAddAction). No data mutex is held across a run
// or a hand-over.

#include <cstdint>
#include <exception>
#include <memory>

#include "DeviceLibrary/Kernel/CommActionsQueue.h"
#include "Platform/SessionIdleTimer.h"

class IToolServices;
class TCollectedData;
class TConnectionManager;
class TQZTool;
class TSettingsManager;
struct TToolThreadParts;

class TQZToolActions : public ICommActionsQueue {
public:
    /// Takes the tool, progress view, collected data and settings of the
    /// controller, and the factory, windows and link of the parts.
    TQZToolActions(IToolServices& controller, TToolThreadParts& parts);
    /// Deletes the queued actions (they hold the link), then the connection
    /// manager with the link. The owner has joined the thread first.
    ~TQZToolActions() override;

    /// One turn of the runner: the oldest action runs (on a copy); whatever
    /// it raises, it is then removed, the busy mark cleared and the views
    /// updated. On an empty queue the turn waits until an action is queued,
    /// the thread is terminated or iIdleWaitMs() has passed.
    void vRunNextAction();

    // Queueing operations (any thread).
    void vStartSurvey();
    void vStopSurvey();
    void vUpdateSurveySettings();
    /// Dropped while one is queued or running.
    void vRequestAccelData();
    /// Dropped while one is queued or running.
    void vRequestContinuousUpdate();
    /// A continuous update first when the tool takes them and there are
    /// stations; dropped while a start is queued or running.
    void vStartWirelineMeasurement();
    void vStopWirelineMeasurement();
    void vRequestLastGyroData();

    /// The current link is open.
    bool bIsConnected();
    /// Ends the transfer in progress (sets the link's cancel flag).
    void vCancelAction();
    /// Asks the controller to refresh the views.
    void vUpdateViews();

    TConnectionManager& connectionManager() const { return *m_manager; }
    IToolServices& controller() const { return m_controller; }
    TQZTool& qzTool() const { return m_tool; }
    TCollectedData& collectedData() const { return m_data; }
    TSettingsManager& settingsManager() const { return m_settings; }

protected:
    /// The runner's table from a failure to the operator's text.
    void vReportFailure(std::exception_ptr failure);
    /// How long a turn on an empty queue waits for an action (ms, or
    /// plat::WAIT_FOREVER): here until one comes.
    virtual uint32_t iIdleWaitMs();

    TCollectedData& m_data;
    IToolServices& m_controller;
    TSettingsManager& m_settings;
    TQZTool& m_tool;
    TProgressView& m_view;
    TLogFile* m_log; ///< the software log, not owned
    std::unique_ptr<TConnectionManager> m_manager;
    std::shared_ptr<plat::ISessionIdleTimer> m_idleTimer; ///< reset before each run; may be null
};
