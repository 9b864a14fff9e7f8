/*
 * Runs tool actions over a shared link and turns their expected link failures into a run state, a
 * message on the progress view and a software-log error. ICommAction wraps vExecute in vRun, and
 * IQZToolCommAction adds checked access to the tool. TQZActor owns one action, copies it by
 * cloning and runs it.
 */
#include "DeviceLibrary/Kernel/CommAction.h"

#include <typeinfo>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/ProgressView.h"

ICommAction::ICommAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool)
    : m_tool(tool), m_log(TLogManager::pGetInstance()->pGetSoftwareLog()), m_comm(std::move(comm)),
      m_view(view) {}

// The copy shares the link, view, tool and log and starts a fresh communicator base; the run state
// is not copied.
ICommAction::ICommAction(const ICommAction& other)
    : TQZCommunicator(), m_tool(other.m_tool), m_log(other.m_log), m_comm(other.m_comm),
      m_view(other.m_view) {}

ICommAction::~ICommAction() = default;

void ICommAction::vRun() {
    // When bCanExecute refuses, the run state stays as it was and nothing is shown or logged.
    if (!bCanExecute(m_tool, m_view))
        return;
    m_runState = rsRunning;
    try {
        // Only the three link exceptions below are caught. Any other passes to the caller with the
        // state still rsRunning.
        vExecute();
        m_runState = rsDone;
    } catch (const ENotConnected& e) {
        m_runState = rsNotConnected;
        if (m_view)
            m_view->vShowMessage(e.message() + ": open a connection to continue.");
        m_log->vLogError("Action Failed: " + e.message(), __FILE__, __LINE__);
    } catch (const EConnCancelOverride& e) {
        m_runState = rsCancelled;
        if (m_view)
            m_view->vShowMessage("Action cancelled before finishing.");
        m_log->vLogError("Action Cancelled: " + e.message(), __FILE__, __LINE__);
    } catch (const ETxConn& e) {
        m_runState = rsSendError;
        if (m_view)
            m_view->vShowMessage("Error sending: " + e.message());
        m_log->vLogError("Action Failed: " + e.message(), __FILE__, __LINE__);
    }
}

IQZToolCommAction::IQZToolCommAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool)
    : ICommAction(std::move(comm), view, tool) {}

IQZToolCommAction::IQZToolCommAction(const IQZToolCommAction& other) = default;

IQZToolCommAction::~IQZToolCommAction() = default;

TQZTool* IQZToolCommAction::pGetQZTool() const {
    if (!m_tool)
        throw plat::Exception("Cannot convert generic Tool to Veldrin Tool.");
    return m_tool;
}

TQZActor::TQZActor(ICommAction* action) : m_action(action) {}

TQZActor::TQZActor(std::unique_ptr<ICommAction> action) : m_action(std::move(action)) {}

TQZActor::TQZActor(const TQZActor& other) : m_action(other.m_action ? other.m_action->pClone() : nullptr) {}

TQZActor& TQZActor::operator=(const TQZActor& other) {
    if (this != &other)
        m_action.reset(other.m_action ? other.m_action->pClone() : nullptr);
    return *this;
}

TQZActor::~TQZActor() = default;

// Only dynamic types are compared, so two actors of one action class match whatever their data. A
// null action on either side never matches.
bool TQZActor::bSameAction(const TQZActor& other) const {
    if (!m_action || !other.m_action)
        return false;
    return typeid(*m_action) == typeid(*other.m_action);
}

void TQZActor::vRun() {
    if (m_action)
        m_action->vRun();
}
