/*
 * Sets one waiting flag on the tool for a scope and clears the flags when it ends.
 */
#include "DeviceLibrary/Actions/SurveyActions/QZWaitingRestore.h"

TQZWaitingRestore::TQZWaitingRestore(TQZWaitingState& tool, TQZWaitKind kind) : m_tool(tool) {
    m_tool.vSetWaiting(kind);
}

TQZWaitingRestore::~TQZWaitingRestore() {
    m_tool.vClear();
}
