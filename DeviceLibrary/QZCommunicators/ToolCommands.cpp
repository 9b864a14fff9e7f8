#include "DeviceLibrary/QZCommunicators/ToolCommands.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolState/QZState.h"

void vSendStartSurvey(ICommunicator* comm, bool wireline) {
    comm->vTxCommand(wireline ? 0x01 : static_cast<uint8_t>('U'), ckTerminal);
}

void vResetToolAndState(ICommunicator* comm, TQZState& tool, TProgressView* view) {
    view->vStartProgress("Requesting reset and waiting for tool response.");
    tool.vReset();
    bool answered = false;
    try {
        answered = bResetToTerminalMode(comm);
    } catch (const ERxConn&) {
        // A silent tool is this routine's second outcome; a cancel or a
        // closed link passes on to the action's run wrapper.
    }
    if (answered)
        view->vShowMessage("Tool and software have been reset.");
    else
        view->vShowMessage("No reply from tool for reset request. Software has reset.");
}
