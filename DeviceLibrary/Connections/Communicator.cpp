/*
 * Implements the link flags and the reads and command sends shared by the transports.
 * TCommunicatorMode guards the terminal, one's-complement and prefix flags with its mutex and
 * holds one saved copy, which TConnectionStateRestorer saves when it is made and restores when it
 * is destroyed. Every read builds a TByteRead, which refuses a closed or cancelled link and then
 * loops on the transport's bRxOneByte under a TReadTracker's deadlines. The read logs its bytes
 * and marks the tracker complete only after it succeeds. The unit-based wrappers turn time-out
 * units into milliseconds with the state's time-out first.
 */
#include "DeviceLibrary/Connections/Communicator.h"

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/ReadTracker.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Text.h"

// ---------------------------------------------------------------- mode

void TCommunicatorMode::vReset() {
    // Reset leaves every flag at 1, the value the bIs...Mode tests compare against.
    locked(m_mutex, [&] { m_terminal = m_onesComplement = m_prefix = 1; });
}

int16_t TCommunicatorMode::iGetTerminal() {
    return locked(m_mutex, [&] { return m_terminal; });
}

int16_t TCommunicatorMode::iGetOnesComplement() {
    return locked(m_mutex, [&] { return m_onesComplement; });
}

int16_t TCommunicatorMode::iGetPrefix() {
    return locked(m_mutex, [&] { return m_prefix; });
}

void TCommunicatorMode::vSetTerminal(int16_t v) {
    locked(m_mutex, [&] { m_terminal = v; });
}

void TCommunicatorMode::vSetOnesComplement(int16_t v) {
    locked(m_mutex, [&] { m_onesComplement = v; });
}

void TCommunicatorMode::vSetPrefix(int16_t v) {
    locked(m_mutex, [&] { m_prefix = v; });
}

void TCommunicatorMode::vSave() {
    // The lock keeps the three copied flags consistent; the new copy replaces any earlier one, so
    // saves do not nest.
    TMXLock lock(m_mutex);
    auto saved = std::make_unique<TCommunicatorMode>();
    saved->m_terminal = m_terminal;
    saved->m_onesComplement = m_onesComplement;
    saved->m_prefix = m_prefix;
    m_pSaved = std::move(saved);
}

void TCommunicatorMode::vRestore() {
    TMXLock lock(m_mutex);
    if (!m_pSaved)
        return;
    // The saved copy's own mutex is taken after the mode's; the copy stays in place, so a second
    // vRestore brings back the same flags again.
    TMXLock savedLock(m_pSaved->m_mutex);
    m_terminal = m_pSaved->m_terminal;
    m_onesComplement = m_pSaved->m_onesComplement;
    m_prefix = m_pSaved->m_prefix;
}

// ---------------------------------------------------------------- communicator

ICommunicator::ICommunicator(TLogFile* log, TConnectionState* state, std::string kindName)
    : IConnection(log, state, std::move(kindName)), m_pMode(std::make_unique<TCommunicatorMode>()) {
    m_pMode->vReset();
}

ICommunicator::~ICommunicator() = default;

void ICommunicator::vLogReceived(const std::string& text, const char* method) {
    // Stored even when empty, so sGetLastReceived always reflects the latest read; only non-empty
    // text reaches the log.
    m_sLastReceived = text;
    if (!text.empty() && m_pLog)
        m_pLog->vLogLabelled("<<RCV: " + text, sGetLabelClass() + "::" + method);
}

void ICommunicator::vLogSent(const std::string& logText, const char* method) {
    if (m_pLog)
        m_pLog->vLogLabelled("SND>>: " + logText, sGetLabelClass() + "::" + method);
}

void ICommunicator::vFormatTx(const uint8_t* bytes, size_t count, std::vector<uint8_t>& wire,
                              std::string& logText) {
    // In complement mode each byte goes out as its complement and then itself, doubling the wire
    // length: 'A' (0x41) becomes 0xBE 0x41 and logs "<0xBE A>". logText is appended to, not
    // cleared.
    const bool complement = m_pMode->iGetOnesComplement() == 1;
    wire.clear();
    wire.reserve(complement ? 2 * count : count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t b = bytes[i];
        logText += "<";
        if (complement) {
            wire.push_back(ucComplement(b));
            logText += "0x" + plat::intToHex(ucComplement(b), 2) + " ";
        }
        wire.push_back(b);
        // Bytes 32 to 127 are logged as characters, others as 0xNN, each segment closed by '>'.
        if (b >= 32 && b <= 127)
            logText += static_cast<char>(b);
        else
            logText += "0x" + plat::intToHex(b, 2);
        logText += ">";
    }
}

/// One read that waits for the tool: its deadlines and the text of the
/// bytes it got. next() is the byte loop of every read.
class ICommunicator::TByteRead {
public:
    TByteRead(ICommunicator& comm, uint32_t ms)
        : m_comm(comm), m_tracker(comm.m_pState, ms, comm.iGetInterByteTimeout()) {
        m_tracker.vSetLog(comm.m_pLog);
        comm.vCheckRxAllowed();
    }
    TByteRead(const TByteRead&) = delete;
    TByteRead& operator=(const TByteRead&) = delete;

    /// Waits for the next byte, raising the errors of the deadlines and of
    /// the cancel flag, and adds it to the read's text.
    uint8_t next() {
        for (;;) {
            // Checked before every attempt, so a timed-out or cancelled read raises here even
            // while no byte arrives.
            m_tracker.vCheck(m_comm.m_pState->bIsCancelled());
            uint8_t b = 0;
            // No byte in this driver attempt: loop back to recheck the deadlines.
            if (!m_comm.bRxOneByte(b))
                continue;
            m_tracker.vByteReceived();
            // Outside terminal mode received bytes are logged as hex pairs, in terminal mode as
            // text.
            vLogByte(m_text, b, !m_comm.bIsTerminalMode());
            return b;
        }
    }
    /// Logs the bytes read as one received line under method.
    void vLogAs(const char* method) { m_comm.vLogReceived(m_text, method); }
    void vComplete() { m_tracker.vComplete(); }

private:
    ICommunicator& m_comm;
    TReadTracker m_tracker;
    std::string m_text;
};

void ICommunicator::vRxUntilChar(uint8_t c, uint8_t* buffer, uint32_t max, uint32_t ms) {
    TByteRead read(*this, ms);
    // One slot stays for the terminating NUL: with max 8 at most 7 bytes are read and buffer[7]
    // gets 0. With max 0 nothing is read, buffer[0] is still written and ERxCharNotFound follows.
    const uint32_t limit = max > 0 ? max - 1 : 0;
    uint32_t stored = 0;
    bool found = false;
    while (stored < limit && !found) {
        const uint8_t b = read.next();
        buffer[stored++] = b;
        // The loop stops right after c is stored, so c is the last byte before the NUL.
        found = b == c;
    }
    buffer[stored] = 0;
    read.vLogAs("vRxUntilChar");
    // Logged before the check, so a failed search still records what came, and the exception
    // carries that text.
    if (!found)
        throw ERxCharNotFound({c}, m_sLastReceived);
    read.vComplete();
}

// No count limit: only a byte of set or the tracker's deadlines end the loop, so an empty set
// always ends in a time-out.
void ICommunicator::vRxUntilChar(const std::string& set, uint8_t& found, uint32_t ms) {
    TByteRead read(*this, ms);
    uint8_t b;
    do
        b = read.next();
    while (set.find(static_cast<char>(b)) == std::string::npos);
    found = b;
    read.vLogAs("vRxUntilChar");
    read.vComplete();
}

void ICommunicator::vRxExpectChar(uint8_t c, uint32_t ms) {
    uint8_t found = 0;
    // A one-byte set; the found byte is dropped since it can only be c.
    vRxUntilChar(std::string(1, static_cast<char>(c)), found, ms);
}

void ICommunicator::vRxNumChars(uint8_t* buffer, uint32_t n, uint32_t ms) {
    TByteRead read(*this, ms);
    for (uint32_t stored = 0; stored < n; ++stored)
        buffer[stored] = read.next();
    // This NUL is why buffer needs n + 1 bytes.
    buffer[n] = 0;
    read.vLogAs("vRxNumChars");
    read.vComplete();
}

uint32_t ICommunicator::iUnitsToMs(uint16_t units) {
    // E.g. 3 units with a 500 ms time-out give 1500 ms.
    return static_cast<uint32_t>(units) * iGetTimeout();
}

bool ICommunicator::bFlushRx() {
    // One iRxInput call into a 10000-byte scratch; true when anything was discarded. Bytes
    // arriving afterwards stay queued.
    std::vector<uint8_t> scratch(10000);
    return iRxInput(scratch.data(), static_cast<uint32_t>(scratch.size())) > 0;
}

void ICommunicator::vFlushRxQuiet() {
    try {
        bFlushRx();
    } catch (const EConnException&) {
    }
}

void ICommunicator::vExpectChar(uint8_t c, uint16_t units) {
    vRxExpectChar(c, iUnitsToMs(units));
}

void ICommunicator::vReadUntilChar(uint8_t c, uint8_t* buffer, uint32_t max, uint16_t units) {
    vRxUntilChar(c, buffer, max, iUnitsToMs(units));
}

void ICommunicator::vReadUntilAnyChar(const std::string& set, uint8_t& found, uint16_t units) {
    vRxUntilChar(set, found, iUnitsToMs(units));
}

void ICommunicator::vReadNumChars(uint8_t* buffer, uint32_t n, uint16_t units) {
    vRxNumChars(buffer, n, iUnitsToMs(units));
}

void ICommunicator::vTxCommand(uint8_t b, TCommandKind kind) {
    // A cancelled action raises before anything is sent.
    if (m_pState->bIsCancelled())
        throw EConnCancelOverride();
    // Without prefix mode the command byte goes out alone, whatever its kind.
    if (m_pMode->iGetPrefix() != 1) {
        vTxChar(b);
        return;
    }
    uint8_t bytes[2];
    // In prefix mode every command is two bytes: 'S' as ckSurvey sends "1S", as ckTerminal "0S",
    // and as ckControl "SS".
    switch (kind) {
    case ckTerminal:
        bytes[0] = '0';
        break;
    case ckSurvey:
        bytes[0] = '1';
        break;
    default:
        bytes[0] = b;
        break;
    }
    bytes[1] = b;
    vTxChars(bytes, 2);
}

void ICommunicator::vTxString(const std::string& bytes) {
    // The string's bytes are sent as they are, including any NUL bytes inside it.
    vTxChars(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint16_t>(bytes.size()));
}

void ICommunicator::vTxText(const char* text) {
    // A null text is treated as an empty string.
    const std::string s = text ? text : "";
    vTxChars(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size()));
}

void ICommunicator::vPrefixModeOn() {
    m_pMode->vSetPrefix(1);
}
void ICommunicator::vPrefixModeOff() {
    m_pMode->vSetPrefix(0);
}

bool ICommunicator::bSwitchOnesComplement(bool on) {
    // Flushing first keeps a stale byte from being taken as the tool's reply; the second flush
    // clears what the switch left behind.
    bFlushRx();
    // '[' switches on and ']' off; as a control command the byte is doubled in prefix mode.
    vTxCommand(on ? '[' : ']', ckControl);
    // The reply '>' then ']' is awaited only in terminal mode, one time-out unit each; if it does
    // not come, the exception leaves the flag unchanged.
    if (bIsTerminalMode()) {
        vExpectChar('>', 1);
        vExpectChar(']', 1);
    }
    // The local flag follows only after the command was sent and, in terminal mode, acknowledged.
    m_pMode->vSetOnesComplement(on ? 1 : 0);
    bFlushRx();
    // True in every case here; failures come as exceptions.
    return true;
}

bool ICommunicator::bOnesComplementOn() {
    return bSwitchOnesComplement(true);
}
bool ICommunicator::bOnesComplementOff() {
    return bSwitchOnesComplement(false);
}
void ICommunicator::vSetOnesComplementFlag() {
    m_pMode->vSetOnesComplement(1);
}
void ICommunicator::vClearOnesComplementFlag() {
    m_pMode->vSetOnesComplement(0);
}
void ICommunicator::vTerminalModeOn() {
    m_pMode->vSetTerminal(1);
}
void ICommunicator::vTerminalModeOff() {
    m_pMode->vSetTerminal(0);
}
bool ICommunicator::bIsTerminalMode() {
    return m_pMode->iGetTerminal() == 1;
}
bool ICommunicator::bIsOnesComplementMode() {
    return m_pMode->iGetOnesComplement() == 1;
}
bool ICommunicator::bIsPrefixMode() {
    return m_pMode->iGetPrefix() == 1;
}
void ICommunicator::vSaveMode() {
    m_pMode->vSave();
}
void ICommunicator::vRestoreMode() {
    m_pMode->vRestore();
}
bool ICommunicator::bIdleFor(uint32_t ms) {
    // True once at least ms has passed since the last activity the connection state recorded.
    return m_pState->iGetMsSinceActivity() >= ms;
}

// ---------------------------------------------------------------- restorer

TConnectionStateRestorer::TConnectionStateRestorer(ICommunicator* comm) : m_pComm(comm) {
    // Saving replaces any earlier copy, so for two restorers on one link the inner one's save
    // overwrites the outer's.
    m_pComm->vSaveMode();
}

TConnectionStateRestorer::~TConnectionStateRestorer() {
    // Logging is switched back on whether or not it was on when the guard was made.
    m_pComm->vRestoreMode();
    m_pComm->vEnableLogging();
}
