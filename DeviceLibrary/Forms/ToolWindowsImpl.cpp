/*
 * Opens the device library's windows for the tool operations. The owner is watched through a
 * QPointer, so a freed owner leaves the dialogs without a parent rather than with a dangling one.
 */
#include "DeviceLibrary/Forms/ToolWindowsImpl.h"

#include <QWidget>

#include "DeviceLibrary/Forms/LongProgressForm.h"
#include "Platform/Exceptions.h"

TToolWindows::TToolWindows(QWidget* owner) : m_owner(owner) {}

TToolWindows::~TToolWindows() = default;

int TToolWindows::iShowLongProgress(TLongProgress& operation) {
    // The form lives on this stack frame and iShowModal blocks until it closes, so the window
    // exists only for the length of this call.
    TLongProgressForm form(operation, m_owner.data());
    return form.iShowModal();
}

// ---- connection windows -------------------------------------------------------
// Built on the connection branch; until it is merged they are refused here.

int16_t TToolWindows::iShowConnectionOptions(TConnectionManager&) {
    throw plat::ENotImplemented("The connection options window is not available in this build.");
}

void TToolWindows::vShowAutoConnect(TConnectionManager&, const std::string&) {
    throw plat::ENotImplemented("The auto-connect window is not available in this build.");
}

std::unique_ptr<IToolWindowHandle> TToolWindows::pCreateStatusDisplay(TQZToolThread&) {
    return nullptr;
}
