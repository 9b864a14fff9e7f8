/*
 * Sends the survey parameters and the stop commands to the tool as survey-kind commands on the
 * communicator. Commands that carry a number send their letter first, then open a
 * TConnectionStateRestorer, switch terminal mode on and type the digits with echo, so the flags
 * revert when the function returns. Value checks come before the letter is sent, so a refused
 * value leaves the tool untouched. bStopSurvey is the one function that changes the terminal flag
 * without restoring it.
 */
#include "DeviceLibrary/Public/QZSurveyCommand.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "Platform/Text.h"

namespace {

/// Sends the letter, then types the number with `digits` digits and echo
/// with the terminal flag on for the length of the exchange.
void vSendNumberCommand(ICommunicator* comm, uint8_t letter, int32_t value, int digits) {
    // The letter goes out under the caller's flags; only the digits that follow are typed in
    // terminal mode.
    comm->vTxCommand(letter, ckSurvey);
    TConnectionStateRestorer scope(comm);
    comm->vTerminalModeOn();
    bTxTextEchoed(comm, plat::intToStrPadded(value, digits));
}

} // namespace

bool bSendSurveyValues(ICommunicator* comm, int32_t bin0, int32_t bin1, int32_t bin2, int32_t bin6) {
    return bSendSurveyValue(comm, 0, bin0) && bSendSurveyValue(comm, 1, bin1) &&
           bSendSurveyValue(comm, 2, bin2) && bSendSurveyValue(comm, 6, bin6);
}

bool bSendSurveyValue(ICommunicator* comm, uint32_t index, int32_t value) {
    if (value == 0)
        return true;
    // A negative value has no four-digit form: refused like one too large.
    if (value < 0 || value > 9999)
        return false;
    comm->vTxCommand('b', ckSurvey);
    TConnectionStateRestorer scope(comm);
    comm->vTerminalModeOn();
    // The 'b' has already gone out, so an unknown index is cancelled with '!' rather than left
    // pending, and index 9 takes no value. For example, index 2 with value 35 types "2" and then
    // "0035".
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 6:
        bTxTextEchoed(comm, plat::intToStr(index));
        bTxTextEchoed(comm, plat::intToStrPadded(value, 4));
        return true;
    case 9:
        comm->vTxChar('9');
        return true;
    default:
        comm->vTxChar('!');
        return false;
    }
}

bool bSendFilterCode(ICommunicator* comm, const std::string& text) {
    if (text.empty())
        return false;
    comm->vTxCommand('s', ckSurvey);
    TConnectionStateRestorer scope(comm);
    comm->vTerminalModeOn();
    bTxTextEchoed(comm, text);
    return true;
}

bool bSendSurveyLValue(ICommunicator* comm, int32_t value) {
    if (value < 0 || value > 999)
        return false;
    vSendNumberCommand(comm, 'l', value, 3);
    return true;
}

bool bSendSurveyCValue(ICommunicator* comm, int32_t value) {
    if (value > 999)
        return false;
    if (value < 1)
        return true;
    vSendNumberCommand(comm, 'c', value, 3);
    return true;
}

bool bSendSurveyDPFlag(ICommunicator* comm, bool flag) {
    comm->vTxCommand(flag ? 'd' : 'p', ckSurvey);
    return true;
}

bool bSendSurveyDXFlag(ICommunicator* comm, bool flag) {
    comm->vTxCommand(flag ? 'D' : 'X', ckSurvey);
    return true;
}

bool bSendLastGyroDataRequest(ICommunicator* comm, int32_t number) {
    // The receive side is emptied even when the number is then refused.
    comm->bFlushRx();
    if (number > 99999 || number < 1)
        return false;
    comm->vTxCommand('q', ckSurvey);
    // There is no terminal-mode scope here: the number is echoed under whatever flags the caller
    // left set.
    bTxTextEchoed(comm, plat::intToStrPadded(number, 5));
    return true;
}

bool bRequestLastGyroData(ICommunicator* comm, int32_t number, int32_t tries) {
    // Each try repeats the same request, so a number outside 1 to 99999 fails on every try, and
    // zero or fewer tries send nothing.
    for (int32_t attempt = 0; attempt < tries; ++attempt) {
        if (comm->pGetState()->bIsCancelled())
            return false;
        if (bSendLastGyroDataRequest(comm, number))
            return true;
    }
    return false;
}

bool bStopWirelineMeasurement(ICommunicator* comm) {
    comm->vTxCommand('x', ckSurvey);
    return true;
}

bool bStopSurvey(ICommunicator* comm) {
    comm->vTxCommand('!', ckControl);
    comm->vTerminalModeOn();
    return true;
}
