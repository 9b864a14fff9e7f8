#pragma once
// The downhole modem at the tool: the shared modem values plus the tool's
// power as the modem reports it.

#include "DeviceLibrary/Public/Modem.h"

class TDownholeModem : public TModem {
public:
    TDownholeModem() = default;
    TDownholeModem(const TDownholeModem& other);

    void vReset() override;
    /// Hands the line to the first parser whose test matches; ignores others.
    void vParseLine(const std::string& line);
    void vParseMinVoltage(const std::string& line);
    void vParseToolPowered(const std::string& line);
    void vParseToolPowerVoltage(const std::string& line);

    /// "-" while the minimum voltage is unset, else "On" or "Off".
    std::string sGetToolPower();
    bool bIsToolPowered();
    bool bGetUseModemPower();
    void vSetUseModemPower(bool use);
    double dGetToolPowerVoltage();

private:
    mutable TMutex m_downMutex;
    double m_minVoltage = modem::UNSET;
    bool m_bToolPowered = false;
    bool m_bUseModemPower = true;
    double m_toolPowerVoltage = modem::UNSET;
};
