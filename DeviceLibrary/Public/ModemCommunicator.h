#pragma once
// The wireline modems' command mode. Normally the uphole and downhole modems
// pass bytes through; after 2.5 s of silence on the link, "+++" and a letter
// put the uphole modem into command mode for that one letter. This class
// sends those commands over the current link and reads the two status
// blocks into the modem records it is made of (its TModemState part).
//
// The connection state owns one for its whole life. The operations run on
// the thread that holds the link (the tool thread or a connect worker), one
// at a time; the records have their own mutexes, so the status window may
// read them at any time.

#include <cstdint>
#include <string>

#include "DeviceLibrary/Public/ModemState.h"

class ICommunicator;
class TActiveConnection;
class TProgressView;
namespace plat {
class IniFile;
}

/// Where the modem diagnostics utility lives: a folder (empty: the folder of
/// this program's own file) and the program's file name. Kept in the
/// settings ini, section "ModemDiagnostics", keys "Folder" and "FileName".
struct TModemDiagnosticsSettings {
    static constexpr const char* SECTION = "ModemDiagnostics";
    static constexpr const char* DEFAULT_FILE_NAME = "ModemDiagnostics.exe";

    std::string folder;
    std::string fileName = DEFAULT_FILE_NAME;

    /// Missing keys keep the defaults.
    void vLoadIni(const plat::IniFile& ini);
    void vSaveIni(plat::IniFile& ini) const;
    /// The folder, or the program's own folder when none is set.
    std::string sGetFolder() const;
};

/// What a caller of the status update shows, or checks, between its steps.
/// The hooks run on the update's thread; one that raises ends the update
/// there, and the exception passes to the update's caller.
class TModemStatusSteps {
public:
    virtual ~TModemStatusSteps() = default;
    /// The status request went out; the uphole block is awaited.
    virtual void vWaitingForUphole() {}
    /// The uphole block is in (the link is not MODEM yet).
    virtual void vUpholeReceived() {}
    /// The link is MODEM; the downhole block is awaited.
    virtual void vWaitingForDownhole() {}
    virtual void vDownholeReceived() {}
};

class TModemCommunicator : public TModemState {
public:
    /// How long the link must have been quiet before "+++" (ms).
    static constexpr uint32_t GUARD_MS = 2500;
    /// Pause after switching the tool power on (ms).
    static constexpr uint32_t POWER_ON_PAUSE_MS = 1000;
    /// Wait for the uphole modem's first answer to a status request (ms).
    static constexpr uint32_t UH_ANSWER_MS = 3000;
    /// A status line with its closing '*' holds at most this many characters.
    static constexpr uint32_t STATUS_LINE_MAX = 29;

    TModemCommunicator() = default;

    /// The modem records; the connection state hands them to the modem type.
    TModemState* pGetModemState() { return this; }

    /// Waits until the link has been quiet for GUARD_MS, discards the input
    /// waiting by then, and sends "+++" and the letter as four plain bytes
    /// (the one's-complement form is off for them and back afterwards).
    /// ENotConnected or EConnCancelOverride end the wait.
    static void vSendModemCommand(ICommunicator* comm, uint8_t letter);
    /// Both modems send their status blocks, uphole first ('S').
    void vRequestModemStatus(ICommunicator* comm);
    /// Asks for the status and reads both blocks into the modem communicator
    /// of comm's link; the link becomes MODEM once the uphole block is in.
    /// True, or an exception (EModemException family or a link error).
    /// view may be null.
    static bool bUpdateModemStatus(ICommunicator* comm, TProgressView* view);
    /// The same update, telling each step to the caller's hooks.
    static bool bUpdateModemStatus(ICommunicator* comm, TModemStatusSteps& steps);
    /// The uphole block: EUHModemNoReply when it does not come, and
    /// EModemUnsupported when the tool answers in place of a modem.
    void vReadUHStatus(ICommunicator* comm);
    /// The downhole block: skipped for a modem of revision 1.0; refused with
    /// EWirelineLinkOff or EWirelineNotLive when the uphole modem reports no
    /// usable line; EDHModemNoReply when it does not come.
    void vReadDHStatus(ICommunicator* comm);
    /// Reads status lines until the last one of the block.
    void vReadStatusBlock(ICommunicator* comm);
    /// Sleep, wake, then the status update. False when the tool answered the
    /// sleep command (no modem on the link). view may be null.
    static bool bResetModemAndUpdate(ICommunicator* comm, TProgressView* view);
    /// Sleep and wake; false when the tool answered the sleep command, else
    /// whether anything more was waiting after the wake-up answer.
    static bool bResetModem(ICommunicator* comm);
    /// The downhole modem powers the tool ('O'), then a pause of 1000 ms.
    void vToolPowerOn(ICommunicator* comm);
    /// The downhole modem stops powering the tool ('o').
    void vToolPowerOff(ICommunicator* comm);
    /// Tool power level 26.5 V ('G').
    void vSetHighPowerLevel(ICommunicator* comm);
    /// Tool power level 12 V ('g').
    void vSetLowPowerLevel(ICommunicator* comm);

    /// Closes the link and starts the diagnostics utility `fileName` in
    /// `folder` without waiting for it; a serial link passes its port name
    /// as the only argument. A missing utility logs "Utility Not Found" and
    /// leaves the link open. False when the utility was not started.
    static bool
    bRunModemDiagnostics(const std::string& folder, TActiveConnection& connection,
                         const std::string& fileName = TModemDiagnosticsSettings::DEFAULT_FILE_NAME);
    static bool bRunModemDiagnostics(const TModemDiagnosticsSettings& settings,
                                     TActiveConnection& connection);

private:
    /// The reads after a sleep command: false when the tool answered ('>').
    static bool bSleepAcknowledged(ICommunicator* comm);
};
