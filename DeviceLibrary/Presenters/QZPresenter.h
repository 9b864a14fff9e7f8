#pragma once
// The tool-menu presenter: binds the five tool-menu commands (reset tool,
// clear memory, set tool time, clear temporary flags, get log files) to
// their requests on the tool thread, and offers the cancel of a running
// transfer and the digest request.
//
// The controller owns it and detaches it from the tool thread before that
// thread is freed; from then on every request does nothing. The handlers
// and vDetach run on the GUI thread; vRequestDigest is also called on the
// tool thread (after a survey stops).

#include <atomic>
#include <memory>

#include "DeviceLibrary/Presenters/ActionControl.h"

class TQZThreadPresenter;
class TQZTool;

class TQZPresenter {
public:
    static constexpr const char* RESET_TOOL = "&Reset Tool";
    static constexpr const char* CLEAR_MEMORY = "&Clear Memory";
    static constexpr const char* SET_TOOL_TIME = "Set T&ool Time";
    static constexpr const char* CLEAR_FLAGS = "Clear Temporary &Flags";
    static constexpr const char* GET_LOG_FILES = "Get All &Log Files";

    /// Neither is owned; the tool outlives the presenter, the tool thread
    /// lives until vDetach.
    TQZPresenter(TQZTool& tool, TQZThreadPresenter& toolThread);
    /// Takes its handlers off the bound actions (the actions stay).
    ~TQZPresenter();
    TQZPresenter(const TQZPresenter&) = delete;
    TQZPresenter& operator=(const TQZPresenter&) = delete;

    /// Sets each action's caption and handler (replacing earlier
    /// bindings). None may be null.
    void vSetActions(std::shared_ptr<IActionControl> reset, std::shared_ptr<IActionControl> clearMemory,
                     std::shared_ptr<IActionControl> setTime, std::shared_ptr<IActionControl> clearFlags,
                     std::shared_ptr<IActionControl> logFiles);

    /// Ends the transfer in progress: the pending read or send raises the
    /// cancellation.
    void vCancelAction();
    void vResetTool();
    /// The clear, then a digest (which brings the new memory use).
    void vClearMemory();
    void vSetToolTime();
    void vClearFlags();
    void vRequestToolLog();
    /// Queued only while the tool is not busy.
    void vRequestDigest();

    /// The tool thread is about to be freed (GUI thread).
    void vDetach();

private:
    void vClearHandlers();

    TQZTool& m_tool;
    std::atomic<TQZThreadPresenter*> m_toolThread;
    std::shared_ptr<IActionControl> m_bound[5];
};
