/*
 * Asks the operator through a message box or a file dialog from any thread. Each call first stores
 * its inputs in the public fields. The dialog then runs on the GUI thread through
 * TThread::Synchronize, and the result is copied into the object once that call returns.
 */
#include "DeviceLibrary/Support/UserResponse.h"

#include "Platform/Dialogs.h"
#include "Platform/Thread.h"

TUserResponse::TUserResponse() = default;

TUserResponse::TUserResponse(const std::string& sCaptionText, const std::string& sMessageText,
                             uint32_t uFlagsValue) {
    vAsk(sCaptionText, sMessageText, uFlagsValue);
}

void TUserResponse::vAsk(const std::string& sCaptionText, const std::string& sMessageText,
                         uint32_t uFlagsValue) {
    sCaption = sCaptionText;
    sMessage = sMessageText;
    uFlags = uFlagsValue;
    // An empty message counts as a yes, and no box appears.
    if (sMessage.empty()) {
        iAnswer = plat::IDYES;
        return;
    }
    int answer = 0;
    // The lambda writes into a local captured by reference, which is then copied into iAnswer on
    // the calling thread after Synchronize returns.
    TThread::Synchronize([&] { answer = plat::dialogs().messageBox(sMessage, sCaption, uFlags); });
    iAnswer = answer;
}

bool TUserResponse::bGetOpenFileName(const std::string& sTitle, const std::string& sFilterText) {
    sCaption = sTitle;
    sFilter = sFilterText;
    std::string chosen;
    TThread::Synchronize([&] { chosen = plat::dialogs().getOpenFileName(sCaption, sFilter); });
    sFileName = chosen;
    // A cancelled dialog yields an empty name, so this returns false and sFileName ends up empty.
    return !sFileName.empty();
}

bool TUserResponse::bGetSaveFileName(const std::string& sTitle, const std::string& sFilterText,
                                     const std::string& sDefaultExtension, const std::string& sFolder) {
    sCaption = sTitle;
    sFilter = sFilterText;
    sDefaultExt = sDefaultExtension;
    std::string chosen;
    TThread::Synchronize(
        [&] { chosen = plat::dialogs().getSaveFileName(sCaption, sFilter, sDefaultExt, {}, sFolder); });
    sFileName = chosen;
    return !sFileName.empty();
}
