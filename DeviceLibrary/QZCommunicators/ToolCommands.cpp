#include "DeviceLibrary/QZCommunicators/ToolCommands.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolState/QZState.h"

void vSendStartSurvey(ICommunicator* comm, bool wireline) {
    comm->vTxCommand(wireline ? 0x01 : static_cast<uint8_t>('U'), ckTerminal);
}

void vResetToolAndState(ICommunicator* comm, TQZState& tool, TProgressView* view) {
    view->vStartProgress("Requesting reset and waiting for tool response.");
    tool.vReset();
    if (bResetToTerminalMode(comm))
        view->vShowMessage("Tool and software have been reset.");
    else
        view->vShowMessage("No reply from tool for reset request. Software has reset.");
}
