#pragma once
// The wireline modems' command mode. This holds the modem pair's state that
// the connection state and the modem connection type share; the modem
// commands themselves build on it.

#include <memory>

#include "DeviceLibrary/Public/ModemState.h"

class TModemCommunicator {
public:
    TModemCommunicator() : m_pModemState(std::make_unique<TModemState>()) {}
    virtual ~TModemCommunicator() = default;
    TModemCommunicator(const TModemCommunicator&) = delete;
    TModemCommunicator& operator=(const TModemCommunicator&) = delete;

    TModemState* pGetModemState() { return m_pModemState.get(); }

private:
    std::unique_ptr<TModemState> m_pModemState;
};
