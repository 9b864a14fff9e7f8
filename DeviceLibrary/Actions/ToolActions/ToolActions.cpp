/*
 * Implements the seven tool-menu actions on a shared base. TToolMenuBase stores the log source
 * name each action logs under. Its qzTool turns the tool pointer into a reference and throws on
 * null, and bRefuseWhen gives bCanExecute a common refusal. Each vExecute follows one path: an
 * optional question, a progress text, one command or packet read over m_comm, then the tool-state
 * update and a result message. Digest, set time and system info are refused only while measuring;
 * clear flags, clear memory and log only while surveying; reset allows any non-null tool.
 */
#include "DeviceLibrary/Actions/ToolActions/ToolActions.h"

#include <vector>

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"
#include "DeviceLibrary/Packets/SystemInfoPacket.h"
#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/QZCommunicators/ToolCommands.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/DateTime.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"

namespace {
// This text is used by the digest refusal and also by the set time refusal.
constexpr const char* MEASURING_TEXT = "Tool digest not available during a measurement.";
} // namespace

// ---------------------------------------------------------------- base

TToolMenuBase::TToolMenuBase(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool,
                             const char* source)
    : ICommAction(std::move(comm), view, tool), m_source(source) {}

TToolMenuBase::TToolMenuBase(const TToolMenuBase& other) = default;

TToolMenuBase::~TToolMenuBase() = default;

// m_source stands in for __FILE__, so each action logs under its own name, while the line comes
// from the caller's __LINE__.
void TToolMenuBase::vInfo(const std::string& text, int line) {
    m_log->vLogInfo(text, m_source, line);
}

void TToolMenuBase::vError(const std::string& text, int line) {
    m_log->vLogError(text, m_source, line);
}

// Both bCanExecute and vExecute go through this, so a null tool ends in a plat::Exception instead
// of a null dereference.
TQZTool& TToolMenuBase::qzTool(TQZTool* tool) const {
    if (!tool)
        throw plat::Exception("Cannot convert generic Tool to Veldrin Tool.");
    return *tool;
}

// Returns true to allow the action. For example, bRefuseWhen(true, view, "") returns false without
// showing anything, because the text is empty; bRefuseWhen(false, ...) returns true whatever the
// text.
bool TToolMenuBase::bRefuseWhen(bool refuse, TProgressView* view, const char* text) {
    if (!refuse)
        return true;
    if (view && text && *text)
        view->vShowMessage(text);
    return false;
}

// ---------------------------------------------------------------- clear flags

TToolClearFlagsAction::TToolClearFlagsAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                             TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolClearFlagsAction") {}

TToolClearFlagsAction::TToolClearFlagsAction(const TToolClearFlagsAction& other) = default;

bool TToolClearFlagsAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // The action is refused while the tool is surveying.
    return bRefuseWhen(!qzTool(tool).bIsNotSurveying(), view, "Can't clear flags during a survey.");
}

ICommAction* TToolClearFlagsAction::pClone() const {
    return new TToolClearFlagsAction(*this);
}

void TToolClearFlagsAction::vExecute() {
    TQZTool& tool = qzTool(m_tool);
    // Checked before asking, so the operator is not asked when there is nothing to clear.
    if (!tool.bHasTransientFlags()) {
        vInfo("No Flags To Clear", __LINE__);
        m_view->vShowMessage("No flags need to be cleared.");
        return;
    }
    // When the tool's question is declined, no command is sent.
    if (!tool.bAskClearTransientFlags()) {
        vInfo("User Cancelled Flag Clear", __LINE__);
        m_view->vShowMessage("Failed to clear transient flags.");
        return;
    }
    m_view->vStartProgress("Clearing Flags.");
    vInfo("Clearing Flags", __LINE__);
    // m_comm keeps ownership; only the raw pointer is lent for the call.
    if (bClearToolFlags(m_comm.get())) {
        vInfo("Flags Cleared", __LINE__);
        m_view->vShowMessage("Transient tool flags cleared.");
    } else {
        vError("No Response", __LINE__);
        m_view->vShowMessage("Could not clear transient tool flags.");
    }
}

// ---------------------------------------------------------------- clear memory

TToolClearMemoryAction::TToolClearMemoryAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                               TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolClearMemoryAction") {}

TToolClearMemoryAction::TToolClearMemoryAction(const TToolClearMemoryAction& other) = default;

bool TToolClearMemoryAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    return bRefuseWhen(!qzTool(tool).bIsNotSurveying(), view, "Can't clear tool memory during a survey.");
}

ICommAction* TToolClearMemoryAction::pClone() const {
    return new TToolClearMemoryAction(*this);
}

void TToolClearMemoryAction::vExecute() {
    // Nothing is sent unless the operator answered Yes.
    if (!bConfirm()) {
        vInfo("Memory Clear Stopped", __LINE__);
        m_view->vShowMessage("Memory not cleared.");
        return;
    }
    if (bClear())
        m_view->vShowMessage("Tool memory cleared.");
    else
        m_view->vShowMessage("Could not clear tool memory.");
}

bool TToolClearMemoryAction::bConfirm() {
    // The tool's memory-used string is placed before the percent sign, so "42" reads "Currently
    // using 42% of ...".
    const TUserResponse answer(
        "Clear Tool Memory?",
        "Currently using " + qzTool(m_tool).sGetMemoryUsed() +
            "% of  memory. Are you sure you want to clear the tool's memory? This cannot be undone.\r\n\r\n"
            "Click 'Yes' to erase the tool's memory.\r\nClick 'No' to continue without erasing.",
        plat::MB_YESNO | plat::MB_ICONQUESTION);
    return answer.iAnswer == plat::IDYES;
}

// Shows the progress text and reports whether the command got an answer, leaving the result
// message to vExecute.
bool TToolClearMemoryAction::bClear() {
    vInfo("Clearing memory", __LINE__);
    m_view->vStartProgress("Clearing memory.");
    if (bClearToolMemory(m_comm.get())) {
        vInfo("Memory Cleared", __LINE__);
        return true;
    }
    vError("No Response", __LINE__);
    return false;
}

// ---------------------------------------------------------------- digest

TToolDigestAction::TToolDigestAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolDigestAction") {}

TToolDigestAction::TToolDigestAction(const TToolDigestAction& other) = default;

bool TToolDigestAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    return bRefuseWhen(qzTool(tool).bIsMeasuring(), view, MEASURING_TEXT);
}

ICommAction* TToolDigestAction::pClone() const {
    return new TToolDigestAction(*this);
}

void TToolDigestAction::vExecute() {
    m_view->vStartProgress("Getting tool digest update.");
    vInfo("Getting Tool Digest", __LINE__);
    TDigestHeaderPacket digest;
    // A failed read returns before vSetDigest, so the tool keeps its previous digest.
    if (!digest.bGetPacket(m_comm.get(), m_tries)) {
        vError("Tool Digest Not Received", __LINE__);
        m_view->vShowMessage("Could not get tool digest.");
        return;
    }
    // All seven fields come from this one packet in a single call, so the stored digest does not
    // mix fields from two reads.
    qzTool(m_tool).vSetDigest(digest.sGetSerialNumber(), digest.dGetFirmwareVersion(),
                              digest.dGetHardwareVersion(), digest.dGetMemoryUsed(),
                              digest.iGetCalibrationChecksum(), digest.iGetSystemFlags(),
                              digest.iGetTimeOffset());
    m_view->vShowMessage("Tool digest updated.");
}

// ---------------------------------------------------------------- tool log

TToolLogAction::TToolLogAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolLogAction") {}

TToolLogAction::TToolLogAction(const TToolLogAction& other) = default;

bool TToolLogAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    return bRefuseWhen(!qzTool(tool).bIsNotSurveying(), view, "Log not available during a survey.");
}

ICommAction* TToolLogAction::pClone() const {
    return new TToolLogAction(*this);
}

void TToolLogAction::vExecute() {
    if (bGetLog())
        m_view->vShowMessage("Got tool log.");
    else
        m_view->vShowMessage("Failed to get tool log.");
}

bool TToolLogAction::bGetLog() {
    TUserResponse save;
    // A cancelled save dialog returns false before anything is read or archived.
    if (!save.bGetSaveFileName("Tool Log", "Text File (*.txt)|*.txt", ".txt"))
        return false;
    const std::string file = save.sFileName;
    const bool read = bSaveToolLog(m_comm.get(), file);
    // The archive goes into the folder of the saved log. For example, D:\out\tool.txt gives
    // D:\out\AllLogs#<today as yy-mm-dd>.zip.
    const std::string archive =
        plat::path::combine(plat::path::extractFilePath(file),
                            "AllLogs#" + plat::formatDateTime("yy-mm-dd", plat::now()) + ".zip");
    // The day logs are bundled whatever the read gave; the tool log only
    // when there is one (a failed read writes no file).
    std::vector<std::string> files;
    if (read && plat::fileExists(file))
        files.push_back(file);
    // An archiving failure is only logged, and it does not change the result.
    try {
        TLogManager::pGetInstance()->vArchiveLogs(files, archive);
    } catch (const plat::Exception& e) {
        // The tool log stays where it was saved.
        vError("Logs Not Archived: " + e.message(), __LINE__);
    }
    // The result reflects only the log read, not the archiving.
    return read;
}

// ---------------------------------------------------------------- reset

TToolResetAction::TToolResetAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolResetAction") {}

TToolResetAction::TToolResetAction(const TToolResetAction& other) = default;

bool TToolResetAction::bCanExecute(TQZTool* tool, TProgressView*) {
    // This call serves only as the null check; nothing is refused after it.
    qzTool(tool);
    return true;
}

ICommAction* TToolResetAction::pClone() const {
    return new TToolResetAction(*this);
}

void TToolResetAction::vExecute() {
    vInfo("Reset To Terminal Mode", __LINE__);
    // This runs whether or not a survey or measurement is on, because bCanExecute refuses nothing
    // for a non-null tool.
    vResetToolAndState(m_comm.get(), qzTool(m_tool), m_view);
}

// ---------------------------------------------------------------- set time

TToolSetTimeAction::TToolSetTimeAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                       TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolSetTimeAction") {}

TToolSetTimeAction::TToolSetTimeAction(const TToolSetTimeAction& other) = default;

bool TToolSetTimeAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    return bRefuseWhen(qzTool(tool).bIsMeasuring(), view, MEASURING_TEXT);
}

ICommAction* TToolSetTimeAction::pClone() const {
    return new TToolSetTimeAction(*this);
}

void TToolSetTimeAction::vExecute() {
    m_view->vStartProgress("Setting tool time.");
    vInfo("Setting Tool Time", __LINE__);
    // A failure is logged as an error and shown to the operator; nothing else changes.
    if (bSetToolTimeOnce(m_comm.get())) {
        m_view->vShowMessage("Tool time updated.");
    } else {
        vError("Failed To Update Tool Time", __LINE__);
        m_view->vShowMessage("Could not set tool time.");
    }
}

// ---------------------------------------------------------------- system info

TToolSystemInfoAction::TToolSystemInfoAction(std::shared_ptr<ICommunicator> comm, TProgressView* view,
                                             TQZTool* tool)
    : TToolMenuBase(std::move(comm), view, tool, "Actions\\ToolActions\\ToolSystemInfoAction") {}

TToolSystemInfoAction::TToolSystemInfoAction(const TToolSystemInfoAction& other) = default;

bool TToolSystemInfoAction::bCanExecute(TQZTool* tool, TProgressView* view) {
    // The empty text means the refusal during a measurement shows no message.
    return bRefuseWhen(qzTool(tool).bIsMeasuring(), view, "");
}

ICommAction* TToolSystemInfoAction::pClone() const {
    return new TToolSystemInfoAction(*this);
}

void TToolSystemInfoAction::vExecute() {
    m_view->vStartProgress("Getting tool system info update.");
    vInfo("Getting Tool System Info", __LINE__);
    TSystemInfoPacket info;
    // A failed read returns before vSetSystemInfo, so the tool keeps its last voltages, current
    // and temperature.
    if (!info.bGetPacket(m_comm.get(), m_tries)) {
        vError("System Info Not Received", __LINE__);
        m_view->vShowMessage("Could not update tool info.");
        return;
    }
    vInfo("System Info Received", __LINE__);
    // The four values come from the same packet and are stored in one call.
    qzTool(m_tool).vSetSystemInfo(info.dGetExternalVoltage(), info.dGetBatteryVoltage(), info.dGetCurrent(),
                                  info.dGetTemperature());
    vInfo("Tool System Info Updated", __LINE__);
    m_view->vShowMessage("Tool system information updated.");
}
