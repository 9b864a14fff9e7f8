#pragma once
// What the serial depth encoders share: the port with its reader thread and
// its lock, opening and closing, the port list of the settings window, the
// traffic log, and the helpers their reads are made of. The models add the
// port settings and the reading and parsing of a reply.
//
// Threads: the collector reads (under the encoder's read lock); connect,
// disconnect and the status queries come from the GUI and tool threads under
// the port lock, which a read takes only for a moment, so a disconnect never
// waits for a read: it closes the port and the read fails. A port whose
// device failed or went away leaves the encoder not connected.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "Platform/Mutex.h"

namespace plat {
class SerialReader;
class IComboBox;
class EComError;
} // namespace plat

class TSerialDepthEncoder : public TDepthEncoder {
public:
    TSerialDepthEncoder();
    ~TSerialDepthEncoder() override;

    /// The serial encoders keep no keys of their own.
    void vSaveSettings(plat::IniFile&, const std::string&) override {}
    void vLoadSettings(const plat::IniFile&, const std::string&) override {}
    bool bReadPoint(TDepthPoint& point) override;
    bool bIsOpen() override;
    /// Closes the port, configures it for the unit and opens it on the port
    /// name ("COM3" or a device path); connected once open. Raises
    /// plat::EComError when the port cannot be opened.
    bool bConnect(const std::string& portName) override;
    bool bDisconnect() override;
    bool bIsConnected() override;
    /// The port's name as the port list shows it: "COMn", or the device path
    /// of a port without a COM name; empty before the first connect.
    std::string sGetDisplayName() override;
    /// Adds the page's "PortsComboBox" to the port boxes and refreshes them.
    /// GUI thread.
    void vFillSettingsView(plat::IControlPage& page) override;

    /// Logs the port traffic to this file (empty: no traffic log).
    void vSetLogFile(const std::string& path);
    /// Bytes received from the unit and not yet read.
    size_t iInputWaiting();
    /// Refills every port box with the serial ports present and selects this
    /// encoder's port. GUI thread (also on port arrival and removal).
    void vRefreshPortBoxes();

protected:
    /// The unit's port settings (the port is closed).
    virtual void vConfigurePort(plat::SerialReader& port) = 0;
    /// The set-up every unit's vConfigurePort starts with: closes the port,
    /// clears its device name, sets the baud rate and the time-outs (total
    /// per read or write call).
    static void vSetUpPort(plat::SerialReader& port, uint32_t baudRate, uint32_t readTimeoutMs,
                           uint32_t writeTimeoutMs);
    /// Gets one reply from the unit and parses it into the point.
    virtual bool bReadReply(plat::SerialReader& port, TDepthPoint& point) = 0;

    /// Throws away the input waiting.
    void vDiscardInput(plat::SerialReader& port);
    /// Sends the one-letter poll.
    void vSendPoll(plat::SerialReader& port, char poll);
    /// The reply up to and including the terminator. Raises
    /// plat::ESerialTimeout when it does not come within the read time-out,
    /// plat::EComError when the port failed (the encoder is then no longer
    /// connected) or was closed.
    std::string sReadLine(plat::SerialReader& port, char terminator);
    /// A number field of a reply: trimmed, read with a decimal point whatever
    /// the user's number format; raises plat::EArgumentException with the
    /// prefix followed by the field as received.
    static double dConvertField(const std::string& field, const std::string& errorPrefix);

private:
    /// session: the port's open count when the failed operation began.
    [[noreturn]] void vPortFailed(plat::SerialReader& port, const plat::EComError& error, uint64_t session);
    void vLogTraffic(const std::string& label, const std::string& bytes);

    TMutex m_portLock; ///< the port's open state, the connected mark, the log path
    std::unique_ptr<plat::SerialReader> m_port;
    bool m_connected = false;
    std::string m_logPath;
    std::vector<std::shared_ptr<plat::IComboBox>> m_portBoxes; ///< GUI thread only
};
