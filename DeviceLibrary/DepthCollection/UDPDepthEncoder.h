#pragma once
// The branch of the depth encoders that receive their data as UDP datagrams
// on a local port. The listener binds to all interfaces unless the
// encoder's section of the settings file names a local address
// ("ListenAddress"), and takes datagrams from anyone unless it names a
// sender ("SenderAddress"); both are set by hand in the file and are never
// written by the program.
//
// Threads: the listener has its own receiver thread; the collector reads
// under the encoder's read lock; connect, disconnect and the queries come
// from the GUI and tool threads under the server lock, which a read takes
// only for a moment, so a disconnect ends a waiting read at once.

#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "Platform/Mutex.h"

namespace plat {
class UdpReceiver;
}

class TUDPDepthEncoder : public TDepthEncoder {
public:
    static constexpr const char* KEY_LISTEN_ADDRESS = "ListenAddress";
    static constexpr const char* KEY_SENDER_ADDRESS = "SenderAddress";

    TUDPDepthEncoder();
    ~TUDPDepthEncoder() override;

    /// Nothing: the addresses are the operator's, kept as written by hand.
    void vSaveSettings(plat::IniFile&, const std::string&) override {}
    /// Reads the local and the sender address (missing keys keep the values
    /// in memory); they take effect at the next connect.
    void vLoadSettings(const plat::IniFile& ini, const std::string& section) override;
    bool bReadPoint(TDepthPoint& point) override;
    bool bIsOpen() override;
    /// Stops the listener, configures it on the port text (a UDP port
    /// number) and starts it; connected once listening. Raises
    /// plat::EConvertError for a text that is not a port number and
    /// plat::ENetError when the port cannot be bound.
    bool bConnect(const std::string& portText) override;
    bool bDisconnect() override;
    bool bIsConnected() override;
    /// "UDP Server Port: " and the port number.
    std::string sGetDisplayName() override;
    /// Takes the port from the page's "UDPEdit" (an empty edit leaves the
    /// port as it is); raises plat::EConvertError for a text that is not a
    /// port number. GUI thread.
    void vFillSettingsView(plat::IControlPage& page) override;

    /// Sets the listener's port, restarting it when it is listening. Raises
    /// plat::ENetError (the encoder is then not connected) when the restart
    /// fails.
    void vSetPort(uint16_t port);
    uint16_t iGetPort();
    /// The only sender taken (empty: any); numeric IPv4. It takes effect at
    /// the next connect.
    void vSetSenderFilter(const std::string& address);

    /// The port number of a text: a decimal integer from 1 to 65535 with
    /// blanks around; raises plat::EConvertError otherwise.
    static uint16_t iPortFromText(const std::string& text);

protected:
    /// Stops the listener and sets it up for the port text.
    virtual void vConfigurePort(plat::UdpReceiver& server, const std::string& portText) = 0;
    /// Waits for one datagram from the unit and parses it into the point.
    virtual bool bReadReply(plat::UdpReceiver& server, TDepthPoint& point) = 0;

private:
    TMutex m_serverLock; ///< the listener's state and the connected mark
    std::unique_ptr<plat::UdpReceiver> m_server;
    bool m_connected = false;
};
