#pragma once
// A tool operation as an object: it copies itself, may refuse to run (after
// a short text in the progress view) and carries itself out on the tool
// thread. The action queue stores clones of what it is handed and runs a
// further clone, so an action never shares its run with the object its
// caller made. TQZActor is the owning holder the queue keeps them in.
//
// An action holds a share of the link it was made for: a link switched or
// closed meanwhile stays a valid object for the action's whole run (a run on
// a link that is no longer open ends with "Not Connected").

#include <cstdint>
#include <memory>

#include "DeviceLibrary/Public/QZCommunicator.h"

class ICommunicator;
class TLogFile;
class TProgressView;
class TQZTool;

class ICommAction : public TQZCommunicator {
public:
    /// What the last run came to.
    enum TRunState : int16_t {
        rsIdle = 0,
        rsRunning = 1,
        rsDone = 2,
        rsNotConnected = 3,
        rsCancelled = 4,
        rsSendError = 5,
    };

    /// comm: the link the action talks through (shared); view and tool are
    /// not owned and outlive every action (the controller's).
    ICommAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    /// Copies the references; the copy starts idle.
    ICommAction(const ICommAction& other);
    ICommAction& operator=(const ICommAction&) = delete;
    ~ICommAction() override;

    /// Carries the action out (tool thread).
    virtual void vExecute() = 0;
    /// False refuses the action, usually after a text in the progress view.
    virtual bool bCanExecute(TQZTool* tool, TProgressView* view) = 0;
    /// A new heap copy of the same dynamic class.
    virtual ICommAction* pClone() const = 0;

    /// The run wrapper: the may-run test, then vExecute. A link that is not
    /// open, a cancelled transfer and a failed send end the run here with a
    /// progress text and an Error line; every other exception passes on.
    void vRun();

    TRunState iGetRunState() const { return m_runState; }
    ICommunicator* pGetCommunicator() const { return m_comm.get(); }
    const std::shared_ptr<ICommunicator>& communicator() const { return m_comm; }
    TProgressView* pGetProgressView() const { return m_view; }
    TQZTool* pGetTool() const { return m_tool; }
    TLogFile* pGetLog() const { return m_log; }

protected:
    TQZTool* m_tool;                       ///< not owned
    TLogFile* m_log;                       ///< the software log, not owned
    std::shared_ptr<ICommunicator> m_comm; ///< shared with the link's owner
    TProgressView* m_view;                 ///< not owned
    TRunState m_runState = rsIdle;
};

/// Base of the actions that address the tool through its model.
class IQZToolCommAction : public ICommAction {
public:
    IQZToolCommAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    IQZToolCommAction(const IQZToolCommAction& other);
    ~IQZToolCommAction() override;

    /// The action's tool; plat::Exception "Cannot convert generic Tool to
    /// Veldrin Tool." when it holds none.
    TQZTool* pGetQZTool() const;
};

/// Owning holder of exactly one action; copying a holder clones its action.
class TQZActor {
public:
    /// Takes ownership of action (which may be null: an empty holder).
    explicit TQZActor(ICommAction* action = nullptr);
    explicit TQZActor(std::unique_ptr<ICommAction> action);
    TQZActor(const TQZActor& other);
    TQZActor& operator=(const TQZActor& other);
    TQZActor(TQZActor&&) noexcept = default;
    TQZActor& operator=(TQZActor&&) noexcept = default;
    ~TQZActor();

    /// Both hold actions of exactly the same dynamic class.
    bool bSameAction(const TQZActor& other) const;
    /// Runs the held action through ICommAction::vRun (nothing when empty).
    void vRun();
    ICommAction* pGetAction() const { return m_action.get(); }

private:
    std::unique_ptr<ICommAction> m_action;
};
