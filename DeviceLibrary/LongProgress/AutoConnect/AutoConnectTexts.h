/*
 * Holds the window's texts as inline constexpr pointers to literals, so each name has one
 * definition however many files include it. The worker brings them in with a using directive and
 * passes them straight to the form's line methods and to the operator questions. The numbered
 * ErrorMessage names follow the string table, not the order in which the sequence reaches them.
 */
#pragma once
// The lines and questions of the auto-connect window (connection sequence and
// tool setup), under the names the program's string table gives them.

namespace Autoconnectrs {

// The string table's names begin with an underscore.
// NOLINTBEGIN(bugprone-reserved-identifier)

// Connection sequence.
inline constexpr const char* _OpeningConnection = "Opening connection.";
// Added when bReconnect fails to open a closed link; the pass then ends without a restart.
inline constexpr const char* _ConnectionNotFound = "Connection not found.";
// _Connected is told for a link already open at the start of a pass, _ConnectionOpened for one the
// pass opened itself.
inline constexpr const char* _ConnectionOpened = "Connection opened.";
inline constexpr const char* _Connected = "Connected.";
inline constexpr const char* _ConnectedDirect = "Connected directly to tool.";
inline constexpr const char* _ConnectedAndReady = "Connected and ready.";
// _CheckingUHModem is used when the link is already known to be a modem link, _CheckingConnection
// otherwise.
inline constexpr const char* _CheckingUHModem = "Checking UH modem status.";
inline constexpr const char* _CheckingConnection = "Checking connection status.";
inline constexpr const char* _WaitingForResponse = "Waiting for response.";
inline constexpr const char* _UHStatusReceived = "UH modem status received.";
inline constexpr const char* _ModemLineNotLive = "Wireline is not live.";
// The modem pair's line-state text follows directly, which is why this text ends with a space.
inline constexpr const char* _LineDescription = "Line is ";
// _ErrorMessage2 (line open) and _ErrorMessage3 (line disconnected) are checked in that order
// before the downhole modem is asked, and each becomes the message of the EWirelineNotLive that
// ends the pass.
inline constexpr const char* _ErrorMessage2 = "Wireline is open. Please check line continuity.";
inline constexpr const char* _ErrorMessage3 = "Wireline was operational but was disconnected while live. "
                                              "Please check line continuity and review wireline "
                                              "safety procedures.";
inline constexpr const char* _CheckingDHModem = "Checking DH modem status.";
inline constexpr const char* _DHStatusReceived = "DH modem status received.";
inline constexpr const char* _ToolShouldUseBatteries = "Tool should use internal batteries.";
inline constexpr const char* _ToolUsingBatteries = "Tool is using internal batteries.";
inline constexpr const char* _ToolShouldUseModemPower = "Tool should use modem power.";
inline constexpr const char* _ToolUsingModemPower = "Tool is using modem power.";
inline constexpr const char* _ConfirmUsingModemPower = "Tool using modem power. Confirming power setting.";
inline constexpr const char* _ConfirmUsingModemTitle = "Confirm Tool Power Setting";
// Yes turns modem power off and restarts the sequence; No keeps modem power and records it as the
// chosen source. The compiler joins the adjacent literals into one text with \r\n line breaks.
inline constexpr const char* _ConfirmUsingModemMessage =
    "The modem is currently powering the tool. Do you want to switch to using the tools internal batteries "
    "for "
    "power?\r\n\r\nClick \"Yes\" to use the tools internal batteries.\r\nClick \"No\" to continue using the "
    "modem "
    "to power the tool.";
inline constexpr const char* _ContinuingUsingModemPower = "Continuing with tool using modem power.";
inline constexpr const char* _TurningOffModemPower = "Turning off modem power to tool.";
inline constexpr const char* _ConfirmModemPowerOff = "Modem power to tool disabled. Will now confirm.";
inline constexpr const char* _TurningOnModemPower = "Turning on power from modem to tool.";
inline constexpr const char* _DHModemReset = "DH modem reset detected.";
inline constexpr const char* _DHModemResetTitle = "DH Modem Reset Detected.";
// Yes resets the modem and tries powering again, No switches the tool to batteries, and any other
// answer aborts with _ModemResetAbort and _ErrorMessage6.
inline constexpr const char* _DHModemResetMessage =
    "The DH modem appears to have reset. Keep trying to power the tool?\r\n\r\nClick Yes to retry powering "
    "the "
    "tool with the modem.\r\nClick No to switch to using the tools internal batteries.\r\nCancel to abort "
    "connecting.";
inline constexpr const char* _ResettingModem = "Resetting modem.";
inline constexpr const char* _ModemResetAbort = "Modem reset detected. Aborting connection.";
inline constexpr const char* _ErrorMessage6 = "Downhole interface is unable to provide enough power to the "
                                              "tool. Resistance in wireline is too high. Please "
                                              "check and clean wireline connections and collector/slipring.";
// Told on a restarted pass when no downhole modem reset is seen; on the first pass, before any
// restart, _TurnOnModemPowerFirst is told instead.
inline constexpr const char* _NoModemReset = "No DH modem reset detected.";
inline constexpr const char* _TurnOnModemPowerRetry = "Trying again to enable modem power to tool.";
inline constexpr const char* _TurnOnModemPowerFirst = "First attempt at powering tool.";
inline constexpr const char* _ModemPowerTurnedOn = "Modem power to tool enabled. Will now confirm.";
// Told on a D2XX link whose uphole modem gave no reply and whose modem revision is 0; the tool is
// then set up as behind a modem.
inline constexpr const char* _ConnectedModemOld = "Connected with modem using older firmware.";
// Used for the same case with a nonzero revision; the run is aborted with this text.
inline constexpr const char* _ErrorMessage1 =
    "Uphole interface was found but was not powered. Please turn on.";
inline constexpr const char* _EstablishCommunication = "Establishing communication with tool.";
// Ends the run when the tool, woken on a serial link, sends no status packet.
inline constexpr const char* _ErrorMessage5 =
    "Unable to communicate with the tool directly or through a wireline interface. Please check:\r\n-Cable "
    "connections\r\n-Computer drivers\r\n-Tool batteries";
inline constexpr const char* _AskUserConnectionTitle = "Unable to determine how tool is connected.";
// Yes marks the link as a modem link with revision 0, No marks it as direct.
inline constexpr const char* _AskUserConnectionMessage =
    "Unable to determine whether the tool is connected directly to the computer. This is caused by a modem "
    "running "
    "older firmware or a tool connected directly using a usb to serial connection.\r\nIs the tool connected "
    "using "
    "the wireline modem?\r\n\r\nClick Yes to confirm the tool is connected using the wireline "
    "modem.\r\nClick No if "
    "the tool is connected directly, without a wireline modem.";
inline constexpr const char* _ToolConnectedModem = "Tool connected through modem.";
inline constexpr const char* _ToolConnectedDirect = "Tool connected directly to PC.";
// Shown under the caption "Error Message 11", with a Yes/No continuation added, when the downhole
// modem does not reply; Yes retries the sequence.
inline constexpr const char* _ErrorMessage11 =
    "Downhole unit is connected, but unable to communicate. Use the Modem Utility to troubleshoot. Check "
    "attenuation levels are as expeceted.";

// Tool setup.
inline constexpr const char* _SettingUpTool = "Setting up tool.";
inline constexpr const char* _WakingTool = "Waking up tool.";
inline constexpr const char* _ToolAwake = "Tool awake.";
inline constexpr const char* _ToolNotAwake = "No response. Tool may be unsychronized.";
inline constexpr const char* _GettingToolStatus = "Getting tool status.";
inline constexpr const char* _GotToolStatus = "Status received.";
inline constexpr const char* _NoToolStatus = "Status not received. Cannot talk to tool.";
inline constexpr const char* _TalkingToTool = "Talking to tool";
inline constexpr const char* _SynchronizingCommunication = "Synchronizing communication.";
inline constexpr const char* _FailedSynchronize = "Could not synchronize";
inline constexpr const char* _CommunicationSynchronized = "Communication synchronized.";
/// Shown when the connect ended the survey the tool was running.
inline constexpr const char* _SurveyEndedByConnect =
    "The tool has left its survey: the survey has ended. Start a new survey to take measurements.";
inline constexpr const char* _ErrorMessage7 = "Unable to synchronize software with tool. Please cycle power "
                                              "to the tool and restart connection attempt.";
inline constexpr const char* _GettingToolDigest = "Getting tool digest";
inline constexpr const char* _NoToolDigest = "Could not get tool digest";
inline constexpr const char* _ErrorMessage8 =
    "Unable to get tool digest. Please cycle power to the tool and restart connection attempt.";
inline constexpr const char* _GotToolDigest = "Tool digest received and processed.";
inline constexpr const char* _SystemInfoUpdate = "Updating tool system info.";
inline constexpr const char* _FailedSystemInfo = "Could not update system info.";
inline constexpr const char* _ErrorMessage14 = "Error Message 14";
inline constexpr const char* _UpdatedSystemInfo = "System info updated.";
inline constexpr const char* _ToolSystemFlagsClear = "Clearing tool system flags.";
inline constexpr const char* _FailedClearSystemFlags = "Could not clear system flags.";
inline constexpr const char* _ErrorMessage9 =
    "Unable to clear system flags. Please cycle power to the tool and restart connection attempt.";

// NOLINTEND(bugprone-reserved-identifier)
} // namespace Autoconnectrs
