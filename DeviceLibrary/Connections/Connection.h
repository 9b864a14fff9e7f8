#pragma once
// The connection half of the tool link: open, close, device presence, the
// checks made before every transfer and the layout of received bytes in the
// communication log. ICommunicator adds the transfers.

#include <cstdint>
#include <string>

class TConnectionState;
class TLogFile;
class TModemCommunicator;

class IConnection {
public:
    /// log: the communication log (not owned, may be null); state: shared by
    /// every connection one active connection makes (not owned).
    IConnection(TLogFile* log, TConnectionState* state, std::string kindName);
    IConnection(const IConnection&) = delete;
    IConnection& operator=(const IConnection&) = delete;

    /// Driver time-outs for one read call and one write call.
    virtual bool bSetTimeouts(uint32_t readMs, uint32_t writeMs) = 0;
    /// A transport closes its device when destroyed.
    virtual ~IConnection();
    /// True when the link is open (also when it already was).
    virtual bool bOpen() = 0;
    /// Closes and sets the connection type to disconnected.
    virtual bool bClose() = 0;
    virtual bool bIsOpen() = 0;
    /// Bytes waiting; 0 when closed; ERxConn when the driver cannot be asked.
    virtual uint32_t iBytesWaiting() = 0;
    virtual bool bIsDevicePresent() = 0;
    virtual void vPurgeRx() = 0;
    virtual std::string sGetPortName() = 0;

    /// ENotConnected when not open, EConnCancelOverride when cancelled.
    void vCheckRxAllowed();
    void vCheckTxAllowed();
    static uint8_t ucComplement(uint8_t b) { return static_cast<uint8_t>(~b); }
    uint32_t iGetTimeout();
    uint32_t iGetInterByteTimeout();
    /// Appends one received byte to the log text: two hex digits (hex), or
    /// the byte itself when printable and "<0xNN>" otherwise (text).
    static void vLogByte(std::string& text, uint8_t b, bool hex);
    std::string sGetConnectionName() const { return m_sKindName; }
    bool bIsRecoverable();
    TModemCommunicator* pGetModemCommunicator();
    /// "Not Connected", "Direct", "Modem" or "Unknown".
    std::string sGetConnectionType();
    void vDisableLogging();
    void vEnableLogging();

    /// The bytes of the last read that produced text, as logged.
    std::string sGetLastReceived() const { return m_sLastReceived; }
    TConnectionState* pGetState() const { return m_pState; }
    TLogFile* pGetLog() const { return m_pLog; }

protected:
    TLogFile* m_pLog;
    std::string m_sLastReceived;
    std::string m_sKindName;
    TConnectionState* m_pState;
};
