/*
 * Base for encoders that listen for UDP datagrams. Listener state and the connected flag change
 * under m_serverLock, while bReadPoint hands the receiver to the model's bReadReply without that
 * lock. The port comes from the settings page or bConnect's text through iPortFromText, and the
 * addresses come from the settings file.
 */
#include "DeviceLibrary/DepthCollection/UDPDepthEncoder.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Controls.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"
#include "Platform/UdpReceiver.h"

TUDPDepthEncoder::TUDPDepthEncoder() : m_server(std::make_unique<plat::UdpReceiver>()) {}

TUDPDepthEncoder::~TUDPDepthEncoder() = default;

void TUDPDepthEncoder::vLoadSettings(const plat::IniFile& ini, const std::string& section) {
    TMXLock lock(m_serverLock);
    // The current values are the defaults, so a missing key leaves that address unchanged; values
    // read from the file are trimmed.
    m_server->setLocalAddress(
        plat::trim(ini.readString(section, KEY_LISTEN_ADDRESS, m_server->localAddress())));
    m_server->setSenderFilter(
        plat::trim(ini.readString(section, KEY_SENDER_ADDRESS, m_server->senderFilter())));
}

bool TUDPDepthEncoder::bReadPoint(TDepthPoint& point) {
    return bReadReply(*m_server, point);
}

bool TUDPDepthEncoder::bIsOpen() {
    return locked(m_serverLock, [&] { return m_server->isActive(); });
}

bool TUDPDepthEncoder::bConnect(const std::string& portText) {
    TMXLock lock(m_serverLock);
    // Cleared first so that a failed configure or start leaves the encoder not connected.
    m_connected = false;
    m_server->stop();
    vConfigurePort(*m_server, portText);
    m_server->start();
    m_connected = true;
    return true;
}

bool TUDPDepthEncoder::bDisconnect() {
    TMXLock lock(m_serverLock);
    m_connected = false;
    m_server->stop();
    return true;
}

bool TUDPDepthEncoder::bIsConnected() {
    return locked(m_serverLock, [&] { return m_connected; });
}

std::string TUDPDepthEncoder::sGetDisplayName() {
    return "UDP Server Port: " + std::to_string(iGetPort());
}

void TUDPDepthEncoder::vFillSettingsView(plat::IControlPage& page) {
    auto edit = page.findTextControl("UDPEdit");
    // An invalid text throws from iPortFromText before vSetPort runs, so the port keeps its old
    // value.
    if (!edit || plat::trim(edit->text()).empty())
        return;
    vSetPort(iPortFromText(edit->text()));
}

void TUDPDepthEncoder::vSetPort(uint16_t port) {
    TMXLock lock(m_serverLock);
    const bool active = m_server->isActive();
    if (active)
        m_server->stop();
    m_server->setPort(port);
    // A stopped listener only gets the new port and is not started here.
    if (!active)
        return;
    try {
        m_server->start();
    } catch (const plat::ENetError&) {
        m_connected = false;
        throw;
    }
}

uint16_t TUDPDepthEncoder::iGetPort() {
    return locked(m_serverLock, [&] { return m_server->port(); });
}

void TUDPDepthEncoder::vSetSenderFilter(const std::string& address) {
    locked(m_serverLock, [&] { m_server->setSenderFilter(address); });
}

uint16_t TUDPDepthEncoder::iPortFromText(const std::string& text) {
    int32_t value = 0;
    const std::string trimmed = plat::trim(text);
    // Decimal only: the hex forms the integer reader also takes are no port.
    const bool decimal = !trimmed.empty() && trimmed.find_first_not_of("0123456789") == std::string::npos;
    if (!decimal || !plat::tryStrToInt(trimmed, value))
        throw plat::EConvertError("'" + text + "' is not a valid integer value");
    // For example, "0" or "70000" parse, but they raise the port range error.
    if (value < 1 || value > 65535)
        throw plat::EConvertError("'" + text + "' is not a UDP port number (1 to 65535)");
    return static_cast<uint16_t>(value);
}
