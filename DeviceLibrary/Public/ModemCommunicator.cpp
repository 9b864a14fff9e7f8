#include "DeviceLibrary/Public/ModemCommunicator.h"

#include <cmath>
#include <vector>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Clock.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Process.h"

namespace {

constexpr uint8_t ACK = '*';
/// The tool's own prompt character: the tool answered, no modem did.
constexpr uint8_t TOOL_ANSWER = '>';
constexpr uint32_t IDLE_POLL_MS = 20;
constexpr uint32_t SLEEP_SETTLE_MS = 3000;
constexpr uint32_t WAKE_SETTLE_MS = 4000;

bool bIsRev1(double firmware) {
    return std::fabs(firmware - modem::REV1_FIRMWARE) < 0.00001;
}

void vShow(TProgressView* view, const std::string& text) {
    if (view)
        view->vShowMessage(text);
}

void vStep(TProgressView* view, int32_t position, const std::string& text) {
    if (view)
        view->vUpdateProgress(position, text);
}

TModemCommunicator* pModemsOf(ICommunicator* comm) {
    return comm->pGetModemCommunicator();
}

void vExpectStars(ICommunicator* comm, int count) {
    for (int i = 0; i < count; ++i)
        comm->vExpectChar(ACK, 1);
}

TLogFile* pSoftwareLog() {
    return TLogManager::pGetInstance()->pGetSoftwareLog();
}

} // namespace

// ---------------------------------------------------------------- settings

void TModemDiagnosticsSettings::vLoadIni(const plat::IniFile& ini) {
    folder = ini.readString(SECTION, "Folder", folder);
    fileName = ini.readString(SECTION, "FileName", fileName);
}

void TModemDiagnosticsSettings::vSaveIni(plat::IniFile& ini) const {
    ini.writeString(SECTION, "Folder", folder);
    ini.writeString(SECTION, "FileName", fileName);
}

std::string TModemDiagnosticsSettings::sGetFolder() const {
    return folder.empty() ? plat::path::extractFilePath(plat::exePath()) : folder;
}

// ---------------------------------------------------------------- commands

void TModemCommunicator::vSendModemCommand(ICommunicator* comm, uint8_t letter) {
    // The modem takes "+++" as an escape only after a pause in the traffic;
    // nobody else sends on the link meanwhile (one thread drives it).
    for (;;) {
        comm->vCheckTxAllowed();
        if (comm->bIdleFor(GUARD_MS))
            break;
        plat::Sleep(IDLE_POLL_MS);
    }
    // Whatever waits now is older than the command and cannot be its answer
    // (the tool's prompt after a wake-up, say); left there, a '>' would be
    // read as the tool answering in place of a modem.
    comm->bFlushRx();
    TConnectionStateRestorer restorer(comm);
    comm->vClearOnesComplementFlag();
    comm->vTxChars(reinterpret_cast<const uint8_t*>("+++"), 3);
    comm->vTxChar(letter);
}

void TModemCommunicator::vRequestModemStatus(ICommunicator* comm) {
    vSendModemCommand(comm, 'S');
}

void TModemCommunicator::vToolPowerOn(ICommunicator* comm) {
    vSendModemCommand(comm, 'O');
    plat::Sleep(POWER_ON_PAUSE_MS);
}

void TModemCommunicator::vToolPowerOff(ICommunicator* comm) {
    vSendModemCommand(comm, 'o');
}

void TModemCommunicator::vSetHighPowerLevel(ICommunicator* comm) {
    vSendModemCommand(comm, 'G');
}

void TModemCommunicator::vSetLowPowerLevel(ICommunicator* comm) {
    vSendModemCommand(comm, 'g');
}

// ---------------------------------------------------------------- status

bool TModemCommunicator::bUpdateModemStatus(ICommunicator* comm, TProgressView* view) {
    // The steps told in the progress view (none without one).
    class TViewSteps : public TModemStatusSteps {
    public:
        explicit TViewSteps(TProgressView* view) : m_view(view) {}
        void vWaitingForUphole() override { vShow(m_view, "Waiting for UH status."); }
        void vUpholeReceived() override { vShow(m_view, "UH status received."); }
        void vWaitingForDownhole() override { vShow(m_view, "Waiting for DH status."); }
        void vDownholeReceived() override { vShow(m_view, "DH status received."); }

    private:
        TProgressView* m_view;
    } steps(view);
    return bUpdateModemStatus(comm, steps);
}

bool TModemCommunicator::bUpdateModemStatus(ICommunicator* comm, TModemStatusSteps& steps) {
    TModemCommunicator* modems = pModemsOf(comm);
    modems->vRequestModemStatus(comm);
    steps.vWaitingForUphole();
    modems->vReadUHStatus(comm);
    steps.vUpholeReceived();
    // A modem answered: whatever the open made of the link, it is a modem link.
    comm->pGetState()->vSetModem();
    steps.vWaitingForDownhole();
    modems->vReadDHStatus(comm);
    steps.vDownholeReceived();
    comm->pGetState()->vNotifyObserver();
    return true;
}

void TModemCommunicator::vReadUHStatus(ICommunicator* comm) {
    TConnectionStateRestorer restorer(comm);
    comm->vTerminalModeOn();
    uint8_t found = 0;
    try {
        comm->vRxUntilChar(std::string{char(ACK), char(TOOL_ANSWER)}, found, UH_ANSWER_MS);
    } catch (const EConnException& e) {
        throw EUHModemNoReply("UH Status Not Received: " + e.message());
    }
    if (found == TOOL_ANSWER) {
        // The tool took the escape for typing at its prompt: let it finish
        // that dialogue so it is back at its prompt, then report.
        vMarkUnsupported();
        comm->vExpectChar('S', 2);
        comm->vRxExpectChar('=', 1000);
        comm->vTxChar('!');
        comm->vExpectChar(']', 1);
        throw EModemUnsupported("Incorrect Response For Modem Status");
    }
    try {
        pGetUphole()->vSetStatusComplete(false);
        try {
            vReadStatusBlock(comm);
        } catch (const ERev1Modem&) {
            // The first modems send a short block of their own after the
            // revision line.
            vExpectStars(comm, 6);
        }
        pGetUphole()->vSetStatusComplete(true);
    } catch (const EConnException& e) {
        throw EUHModemNoReply("UH Status Not Received: " + e.message());
    }
}

void TModemCommunicator::vReadDHStatus(ICommunicator* comm) {
    try {
        if (bIsRev1(pGetUphole()->dGetFirmware())) {
            // Such modems send no downhole block, only its framing.
            vExpectStars(comm, 4);
            return;
        }
    } catch (const EConnException& e) {
        throw EDHModemNoReply("DH Status Not Received: " + e.message());
    }
    if (!bIsLinkOn())
        throw EWirelineLinkOff("Waiting For UH-DH Link To Establish");
    if (!pGetUphole()->bIsLineLive())
        throw EWirelineNotLive(sGetLineState());

    TConnectionStateRestorer restorer(comm);
    comm->vTerminalModeOn();
    try {
        comm->vExpectChar(ACK, 1);
        vSetStatusComplete(false);
        try {
            vReadStatusBlock(comm);
        } catch (const ERev1Modem&) {
            for (int i = 0; i < 3; ++i)
                comm->vExpectChar(10, 1);
            return;
        }
        vSetStatusComplete(true);
    } catch (const EConnException& e) {
        throw EDHModemNoReply("DH Status Not Received: " + e.message());
    }
}

void TModemCommunicator::vReadStatusBlock(ICommunicator* comm) {
    // One line buffer per call: two links on two threads never share it.
    std::vector<uint8_t> buffer(STATUS_LINE_MAX + 2, 0);
    for (;;) {
        std::fill(buffer.begin(), buffer.end(), 0);
        comm->vReadUntilChar(ACK, buffer.data(), STATUS_LINE_MAX + 1, 1);
        const std::string line(reinterpret_cast<const char*>(buffer.data()));
        vParseStatusLine(line);
        if (bIsLastStatusLine(line))
            return;
        comm->vExpectChar(ACK, 1);
    }
}

// ---------------------------------------------------------------- resets

bool TModemCommunicator::bSleepAcknowledged(ICommunicator* comm) {
    uint8_t found = 0;
    comm->vReadUntilAnyChar(std::string{char(ACK), char(TOOL_ANSWER), '?'}, found, 1);
    return found != TOOL_ANSWER;
}

bool TModemCommunicator::bResetModemAndUpdate(ICommunicator* comm, TProgressView* view) {
    if (view)
        view->vStartProgress("Putting modem to sleep");
    vSendModemCommand(comm, 'Z');
    vStep(view, 25, "Waiting for response.");
    if (!bSleepAcknowledged(comm))
        return false;
    vStep(view, 50, "Modem sleeping.");
    comm->vExpectChar(ACK, 1);
    vStep(view, 60, "Waiting for modem to turn off.");
    plat::Sleep(SLEEP_SETTLE_MS);
    vStep(view, 80, "Sending wakeup command.");
    vSendModemCommand(comm, 'R');
    vStep(view, 85, "Waiting for modem to turn on.");
    plat::Sleep(WAKE_SETTLE_MS);
    comm->vExpectChar(TOOL_ANSWER, 3);
    return bUpdateModemStatus(comm, view);
}

bool TModemCommunicator::bResetModem(ICommunicator* comm) {
    vSendModemCommand(comm, 'Z');
    if (!bSleepAcknowledged(comm))
        return false;
    comm->vExpectChar(ACK, 1);
    plat::Sleep(SLEEP_SETTLE_MS);
    vSendModemCommand(comm, 'R');
    comm->vExpectChar(ACK, 3);
    return comm->bFlushRx();
}

// ---------------------------------------------------------------- diagnostics

bool TModemCommunicator::bRunModemDiagnostics(const TModemDiagnosticsSettings& settings,
                                              TActiveConnection& connection) {
    return bRunModemDiagnostics(settings.sGetFolder(), connection, settings.fileName);
}

bool TModemCommunicator::bRunModemDiagnostics(const std::string& folder, TActiveConnection& connection,
                                              const std::string& fileName) {
    TLogFile* log = pSoftwareLog();
    const std::string program = plat::path::combine(folder, fileName);
    if (!plat::fileExists(program)) {
        log->vLogError("Utility Not Found", __FILE__, __LINE__);
        return false;
    }
    std::vector<std::string> args;
    std::string commandLine = "\"" + program + "\"";
    if (connection.bIsSerial()) {
        // The port name is only known while the port is open; a closed link
        // passes none rather than an empty argument.
        const std::string port = connection.sharedCommunicator()->sGetPortName();
        if (!port.empty()) {
            args.push_back(port);
            commandLine += " " + port;
        }
    }
    log->vLogInfo(commandLine, __FILE__, __LINE__);
    // The utility opens the port itself.
    connection.bClose();
    const int error = plat::spawnDetached(program, args);
    if (error != 0) {
        log->vLogError("Process Not Started: " + commandLine, __FILE__, __LINE__);
        log->vLogError(std::to_string(error) + " (" + plat::errorText(error) + ")", __FILE__, __LINE__);
        return false;
    }
    return true;
}
