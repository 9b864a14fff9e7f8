/*
 * Routes the five tool-menu actions, the cancel and the digest request to the tool thread through
 * an atomic pointer that vDetach clears. vSetActions installs handlers that call this object's
 * request methods, and m_bound keeps the actions so the destructor or a later vSetActions can take
 * those handlers off again. Each request loads the pointer once and does nothing once it is null.
 */
#include "DeviceLibrary/Presenters/QZPresenter.h"

#include <stdexcept>

#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"

TQZPresenter::TQZPresenter(TQZTool& tool, TQZThreadPresenter& toolThread)
    : m_tool(tool), m_toolThread(&toolThread) {}

TQZPresenter::~TQZPresenter() {
    // The handlers capture this, so they must be removed before the object goes away, or a later
    // click would call into a destroyed presenter.
    vClearHandlers();
}

void TQZPresenter::vClearHandlers() {
    for (auto& action : m_bound)
        if (action)
            action->setHandler({});
}

void TQZPresenter::vSetActions(std::shared_ptr<IActionControl> reset,
                               std::shared_ptr<IActionControl> clearMemory,
                               std::shared_ptr<IActionControl> setTime,
                               std::shared_ptr<IActionControl> clearFlags,
                               std::shared_ptr<IActionControl> logFiles) {
    // All five are checked before any binding changes, so a throw leaves the earlier bindings in
    // place.
    if (!reset || !clearMemory || !setTime || !clearFlags || !logFiles)
        throw std::invalid_argument("TQZPresenter::vSetActions: an action is missing");
    vClearHandlers();
    struct Binding {
        // A reference to the parameter, valid only during this call; m_bound takes its own copy of
        // the pointer below.
        std::shared_ptr<IActionControl>& action;
        const char* caption;
        void (TQZPresenter::*request)();
    };
    const Binding bindings[] = {
        {reset, RESET_TOOL, &TQZPresenter::vResetTool},
        {clearMemory, CLEAR_MEMORY, &TQZPresenter::vClearMemory},
        {setTime, SET_TOOL_TIME, &TQZPresenter::vSetToolTime},
        {clearFlags, CLEAR_FLAGS, &TQZPresenter::vClearFlags},
        {logFiles, GET_LOG_FILES, &TQZPresenter::vRequestToolLog},
    };
    int i = 0;
    for (const Binding& binding : bindings) {
        binding.action->setCaption(binding.caption);
        // The lambda copies the member-function pointer rather than the Binding, so it stays valid
        // after this loop ends.
        binding.action->setHandler([this, request = binding.request] { (this->*request)(); });
        m_bound[i++] = binding.action;
    }
}

void TQZPresenter::vDetach() {
    m_toolThread.store(nullptr);
}

void TQZPresenter::vCancelAction() {
    if (TQZThreadPresenter* thread = m_toolThread.load())
        thread->vCancelAction();
}

void TQZPresenter::vResetTool() {
    if (TQZThreadPresenter* thread = m_toolThread.load())
        thread->vResetTool();
}

void TQZPresenter::vClearMemory() {
    // The pointer is loaded once, so the null test and both calls use the same value even if
    // vDetach runs meanwhile.
    if (TQZThreadPresenter* thread = m_toolThread.load()) {
        thread->vClearMemory();
        vRequestDigest();
    }
}

void TQZPresenter::vSetToolTime() {
    if (TQZThreadPresenter* thread = m_toolThread.load())
        thread->vSetToolTime();
}

void TQZPresenter::vClearFlags() {
    if (TQZThreadPresenter* thread = m_toolThread.load())
        thread->vClearFlags();
}

void TQZPresenter::vRequestToolLog() {
    if (TQZThreadPresenter* thread = m_toolThread.load())
        thread->vRequestToolLog();
}

void TQZPresenter::vRequestDigest() {
    if (TQZThreadPresenter* thread = m_toolThread.load())
        thread->vRequestDigest();
}
