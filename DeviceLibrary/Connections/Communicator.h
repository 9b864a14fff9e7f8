#pragma once
// The byte link to the tool as everything above the transports sees it:
// single-byte and buffer sends, four kinds of read with deadlines, and three
// link flags that change what goes on the wire (terminal, one's-complement
// transmit, command prefix). Driven by one thread at a time; only the cancel
// flag of the connection state is changed by other threads meanwhile.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Connections/Connection.h"
#include "Platform/Mutex.h"

/// Prefix of a command under prefix mode.
enum TCommandKind : uint16_t {
    ckTerminal = 0, ///< prefix '0'
    ckSurvey = 1,   ///< prefix '1'
    ckControl = 2,  ///< the command byte itself: the byte goes out twice
};

/// The three link flags with one saved copy (not a stack). Every access
/// holds the mode's mutex.
class TCommunicatorMode {
public:
    TCommunicatorMode() = default;
    TCommunicatorMode(const TCommunicatorMode&) = delete;
    TCommunicatorMode& operator=(const TCommunicatorMode&) = delete;

    /// All three flags on.
    void vReset();
    int16_t iGetTerminal();
    int16_t iGetOnesComplement();
    int16_t iGetPrefix();
    void vSetTerminal(int16_t v);
    void vSetOnesComplement(int16_t v);
    void vSetPrefix(int16_t v);
    /// Copies the flags into a new saved copy, replacing an earlier one.
    void vSave();
    /// Copies the flags back from the saved copy (nothing when none).
    void vRestore();

private:
    TMutex m_mutex;
    int16_t m_terminal = 1;
    int16_t m_onesComplement = 1;
    int16_t m_prefix = 1;
    std::unique_ptr<TCommunicatorMode> m_pSaved;
};

class ICommunicator : public IConnection {
public:
    ICommunicator(TLogFile* log, TConnectionState* state, std::string kindName);
    ~ICommunicator() override;

    /// Sends one byte (its complement first in one's-complement mode) in one
    /// driver write; a failed write raises ETxConn.
    virtual void vTxChar(uint8_t b) = 0;
    /// All bytes in one driver write; a failed or short write raises ETxConn.
    virtual void vTxChars(const uint8_t* bytes, uint16_t count) = 0;
    /// Takes whatever waits (at most max - 2 bytes), NUL-terminated; no wait,
    /// no deadline. 0 when closed or nothing waits.
    virtual uint32_t iRxInput(uint8_t* buffer, uint32_t max) = 0;
    /// Reads until c has been stored or max - 1 bytes were read; buffer holds
    /// max + 1 bytes. ERxCharNotFound when c did not come.
    virtual void vRxUntilChar(uint8_t c, uint8_t* buffer, uint32_t max, uint32_t ms);
    /// Reads until a byte of the set arrives (no count limit); the bytes
    /// before it are only logged.
    virtual void vRxUntilChar(const std::string& set, uint8_t& found, uint32_t ms);
    virtual void vRxExpectChar(uint8_t c, uint32_t ms);
    /// Reads exactly n bytes; buffer holds n + 1 bytes.
    virtual void vRxNumChars(uint8_t* buffer, uint32_t n, uint32_t ms);
    virtual bool bIsSerial() = 0;
    virtual bool bIsD2XX() = 0;

    bool bFlushRx();
    /// bFlushRx with every EConnException swallowed.
    void vFlushRxQuiet();
    void vExpectChar(uint8_t c, uint16_t units);
    void vReadUntilChar(uint8_t c, uint8_t* buffer, uint32_t max, uint16_t units);
    void vReadUntilAnyChar(const std::string& set, uint8_t& found, uint16_t units);
    void vReadNumChars(uint8_t* buffer, uint32_t n, uint16_t units);
    void vTxCommand(uint8_t b, TCommandKind kind);
    void vTxString(const std::string& bytes);
    void vTxText(const char* text);

    void vPrefixModeOn();
    void vPrefixModeOff();
    /// Switch the tool and the link into or out of one's-complement mode.
    bool bOnesComplementOn();
    bool bOnesComplementOff();
    void vSetOnesComplementFlag();
    void vClearOnesComplementFlag();
    void vTerminalModeOn();
    void vTerminalModeOff();
    bool bIsTerminalMode();
    bool bIsOnesComplementMode();
    bool bIsPrefixMode();
    void vSaveMode();
    void vRestoreMode();
    bool bIdleFor(uint32_t ms);

    /// ms of `units` long time-outs of the current connection type.
    uint32_t iUnitsToMs(uint16_t units);

protected:
    /// One attempt of the driver to deliver a byte, waiting at most its own
    /// short time-out. False when none came; link errors raise ERxConn.
    virtual bool bRxOneByte(uint8_t& b) = 0;
    /// Class name used in the traffic labels ("TD2XXConn").
    virtual std::string sGetLabelClass() const = 0;

    /// The wire bytes (complement first when the flag is set) and the log
    /// segments ("<0x8D r>") of the bytes to send.
    void vFormatTx(const uint8_t* bytes, size_t count, std::vector<uint8_t>& wire, std::string& logText);
    /// Stores the text of a read as the last received text and logs it.
    void vLogReceived(const std::string& text, const char* method);
    void vLogSent(const std::string& logText, const char* method);

private:
    class TByteRead;

    bool bSwitchOnesComplement(bool on);

    std::unique_ptr<TCommunicatorMode> m_pMode;
};

/// Scoped guard of a terminal dialogue: saves the link flags, and on leaving
/// restores them and switches the communication log back on.
class TConnectionStateRestorer {
public:
    explicit TConnectionStateRestorer(ICommunicator* comm);
    ~TConnectionStateRestorer();
    TConnectionStateRestorer(const TConnectionStateRestorer&) = delete;
    TConnectionStateRestorer& operator=(const TConnectionStateRestorer&) = delete;

private:
    ICommunicator* m_pComm;
};
