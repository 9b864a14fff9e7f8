/*
 * Keeps tool actions in a mutex-guarded deque of TQZActor holders, each holding a clone of the
 * action handed in; the object handed in is deleted once it has been cloned. The adders clone
 * outside the lock, append under it and then wake the thread. The removers move entries out under
 * the lock and let them be deleted after it is released. The tool thread copies the front through
 * vGetFront, runs that copy and pops the queued entry only once the run has ended. Tool-menu
 * requests are built by the factory and appended through vAddAction.
 */
#include "DeviceLibrary/Kernel/CommActionsQueue.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Exceptions.h"
#include "Platform/ThreadChecker.h"

ICommActionsQueue::ICommActionsQueue(TQZTool* tool, TProgressView& view,
                                     std::unique_ptr<IToolActionFactory> factory)
    : m_tool(tool), m_view(view), m_factory(std::move(factory)) {
    // The tool-menu adders dereference m_factory without a check, so a queue without a factory is
    // refused at construction.
    if (!m_factory)
        throw plat::EArgumentNilException("The action queue needs a factory of tool actions.");
}

ICommActionsQueue::~ICommActionsQueue() {
    vDeleteActions();
}

void ICommActionsQueue::vDeleteActions() {
    std::deque<TQZActor> dropped;
    {
        TMXLock lock(m_mutex);
        // Swapping empties the queue in constant time under the lock; the actions are deleted only
        // when dropped leaves scope.
        dropped.swap(m_queue);
    }
    // The dropped actions are deleted here, outside the mutex.
}

TQZActor ICommActionsQueue::cloneOf(std::unique_ptr<ICommAction> action) {
    // handed owns the original and is const, so the returned holder is made by the copy
    // constructor, which clones the action; the original is deleted with handed on return.
    const TQZActor handed(std::move(action));
    return TQZActor(handed);
}

bool ICommActionsQueue::bHasActions() {
    return locked(m_mutex, [&] { return !m_queue.empty(); });
}

void ICommActionsQueue::vGetFront(TQZActor& holder) {
    // Copying the holder clones the action, so the tool thread runs its own object while the
    // queued entry stays at the front and keeps counting as queued.
    locked(m_mutex, [&] { holder = m_queue.empty() ? TQZActor() : m_queue.front(); });
}

void ICommActionsQueue::vPopFront() {
    TQZActor popped;
    {
        TMXLock lock(m_mutex);
        if (m_queue.empty())
            return;
        // Moving into popped defers the action's deletion until after the lock block.
        popped = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // The action is deleted here, outside the mutex.
}

void ICommActionsQueue::vAddAction(ICommAction* action) {
    vAddAction(std::unique_ptr<ICommAction>(action));
}

void ICommActionsQueue::vAddAction(std::unique_ptr<ICommAction> action) {
    if (!action)
        return;
    // Cloning before the lock keeps the clone's cost out of the critical section.
    TQZActor stored = cloneOf(std::move(action));
    {
        TMXLock lock(m_mutex);
        m_queue.push_back(std::move(stored));
    }
    Wake();
}

void ICommActionsQueue::vAddUniqueAction(ICommAction* action) {
    vAddUniqueAction(std::unique_ptr<ICommAction>(action));
}

void ICommActionsQueue::vAddUniqueAction(std::unique_ptr<ICommAction> action) {
    if (!action)
        return;
    TQZActor stored = cloneOf(std::move(action));
    {
        TMXLock lock(m_mutex);
        for (const TQZActor& queued : m_queue) {
            // Because the running entry stays at the front, this scan also catches a running
            // action of the same class. On a match, the lock is released first and stored is
            // deleted afterwards, with no wake.
            if (queued.bSameAction(stored))
                return;
        }
        m_queue.push_back(std::move(stored));
    }
    Wake();
}

void ICommActionsQueue::vClearAndAddAction(ICommAction* action) {
    vClearAndAddAction(std::unique_ptr<ICommAction>(action));
}

void ICommActionsQueue::vClearAndAddAction(std::unique_ptr<ICommAction> action) {
    KV_DCHECK_THREAD(ownThread().calledOnValidThread(),
                     "the action queue is cleared on the tool thread only");
    std::deque<TQZActor> dropped;
    // A null action still empties the queue: stored is empty, adding is false and the thread is
    // not woken.
    TQZActor stored = action ? cloneOf(std::move(action)) : TQZActor();
    const bool adding = stored.pGetAction() != nullptr;
    TMXLock lock(m_mutex);
    dropped.swap(m_queue);
    if (adding)
        m_queue.push_back(std::move(stored));
    // Released before Wake, so the woken thread does not block at once on this mutex.
    lock.vRelease();
    if (adding)
        Wake();
    // The dropped actions are deleted here, outside the mutex.
}

size_t ICommActionsQueue::iCount() {
    // The front entry is counted even while it runs.
    return locked(m_mutex, [&] { return m_queue.size(); });
}

void ICommActionsQueue::vAddToolMenuAction(IToolActionFactory::TToolMenuAction which,
                                           std::shared_ptr<ICommunicator> comm) {
    // The factory's action goes through vAddAction, so repeated menu requests each append rather
    // than being filtered; a null result is ignored there.
    vAddAction(m_factory->pToolMenu(which, std::move(comm), m_view, m_tool));
}

void ICommActionsQueue::vAddToolDigestAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmDigest, std::move(comm));
}

void ICommActionsQueue::vAddToolSystemInfoAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmSystemInfo, std::move(comm));
}

void ICommActionsQueue::vAddToolLogAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmLog, std::move(comm));
}

void ICommActionsQueue::vAddToolResetAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmReset, std::move(comm));
}

void ICommActionsQueue::vAddToolClearMemoryAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmClearMemory, std::move(comm));
}

void ICommActionsQueue::vAddToolClearFlagsAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmClearFlags, std::move(comm));
}

void ICommActionsQueue::vAddToolSetTimeAction(std::shared_ptr<ICommunicator> comm) {
    vAddToolMenuAction(IToolActionFactory::tmSetTime, std::move(comm));
}
