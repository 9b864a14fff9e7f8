/*
 * Forwards settings notices. A question becomes a TUserResponse whose answer is returned once
 * given, and log lines go to the process log manager's software log.
 */
#include "DeviceLibrary/Logging/SettingsNotice.h"

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/UserResponse.h"

namespace settings_notice {

int iAskOperator(const std::string& caption, const std::string& text, unsigned flags) {
    TUserResponse response(caption, text, flags);
    return response.iAnswer;
}

void vLogError(const std::string& text, const char* sourceFile, int sourceLine) {
    // A null software log drops the line instead of failing.
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogError(text, sourceFile, sourceLine);
}

void vLogWarning(const std::string& text, const char* sourceFile, int sourceLine) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogWarning(text, sourceFile, sourceLine);
}

} // namespace settings_notice
