#pragma once
// The tool action queue and the thread that runs it (the tool thread; its
// loop is the descendant's Execute). Any thread may add actions, in one of
// two ways: append; append unless an action of the same class is queued or
// running. Only the tool thread empties the queue and then appends, between
// two runs (a debug build checks it): the runner pops whatever is at the
// front once a run has ended, so a queue emptied from another thread during
// a run would lose the action added after it, unrun. The queue stores a
// clone of what it is handed and deletes the object handed in, whatever
// happens to it; the tool thread runs a further clone outside the mutex, and
// the queued holder stays at the front until that run has ended.
//
// The thread is created suspended: its owner starts it once the most derived
// object is built, and terminates and joins it before deleting it. Every
// action stored wakes the thread (TThread::Wake), so a thread waiting for
// work runs it at once.

#include <cstddef>
#include <deque>
#include <memory>

#include "DeviceLibrary/Kernel/CommAction.h"
#include "DeviceLibrary/Kernel/ToolActionFactory.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"

class TProgressView;
class TQZTool;

class ICommActionsQueue : public TThread {
public:
    /// tool (may be null before a tool model exists) and view are not owned
    /// and outlive the queue; the factory makes the tool-menu actions.
    ICommActionsQueue(TQZTool* tool, TProgressView& view, std::unique_ptr<IToolActionFactory> factory);
    /// Deletes every queued action. The owner has joined the thread first.
    ~ICommActionsQueue() override;

    bool bHasActions();
    /// Sets holder to a copy (a clone of the action) of the oldest entry; an
    /// empty holder when the queue is empty. The queue keeps its own.
    void vGetFront(TQZActor& holder);
    /// Removes the oldest entry and deletes its action (nothing when empty).
    void vPopFront();
    /// Appends the action (owned from here on).
    void vAddAction(ICommAction* action);
    void vAddAction(std::unique_ptr<ICommAction> action);
    /// Appends the action unless one of the same dynamic class is queued or
    /// running; then the one handed in is deleted at once.
    void vAddUniqueAction(ICommAction* action);
    void vAddUniqueAction(std::unique_ptr<ICommAction> action);
    /// Deletes every queued action unrun, then appends this one. The tool
    /// thread only, between runs.
    void vClearAndAddAction(ICommAction* action);
    void vClearAndAddAction(std::unique_ptr<ICommAction> action);
    /// Entries waiting, the running one included.
    size_t iCount();

    // The tool-menu requests, each made for the communicator given.
    void vAddToolDigestAction(std::shared_ptr<ICommunicator> comm);
    void vAddToolSystemInfoAction(std::shared_ptr<ICommunicator> comm);
    void vAddToolLogAction(std::shared_ptr<ICommunicator> comm);
    void vAddToolResetAction(std::shared_ptr<ICommunicator> comm);
    void vAddToolClearMemoryAction(std::shared_ptr<ICommunicator> comm);
    void vAddToolClearFlagsAction(std::shared_ptr<ICommunicator> comm);
    void vAddToolSetTimeAction(std::shared_ptr<ICommunicator> comm);

    TQZTool* pGetTool() const { return m_tool; }
    TProgressView& progressView() const { return m_view; }
    IToolActionFactory& actionFactory() const { return *m_factory; }

protected:
    /// Deletes every queued action unrun: for the owner, once the thread
    /// has been joined (or never ran).
    void vDeleteActions();

private:
    /// A clone in a holder; the holder handed in deletes the original.
    static TQZActor cloneOf(std::unique_ptr<ICommAction> action);
    void vAddToolMenuAction(IToolActionFactory::TToolMenuAction which, std::shared_ptr<ICommunicator> comm);

    TMutex m_mutex;
    std::deque<TQZActor> m_queue;
    TQZTool* m_tool; ///< not owned
    TProgressView& m_view;
    std::unique_ptr<IToolActionFactory> m_factory;
};
