#pragma once
// The uphole modem at the computer: the shared modem values plus the state
// of the line and of the link to the downhole modem.

#include "DeviceLibrary/Public/Modem.h"

/// Line state reported by the uphole modem.
enum TLineState : int32_t {
    lsUndefined = 0,
    lsLive = 1,
    lsOpen = 2,
    lsShorted = 3,
    lsDisconnected = 4,
    lsNoResponse = 5,
    lsUnsupported = 6,
    lsUnknown = 7,
    lsNotReported = 8,
};

/// Link state between the modems.
enum TLinkState : int32_t { lkOn = 0, lkOff = 1, lkNotRead = 2 };

class TUpholeModem : public TModem {
public:
    TUpholeModem() = default;
    TUpholeModem(const TUpholeModem& other);

    void vReset() override;
    /// Hands the line to the first parser whose test matches; ignores others.
    void vParseLine(const std::string& line);
    void vParseState(const std::string& line);
    void vParseLinkState(const std::string& line);
    void vParseModType(const std::string& line);

    /// Downhole voltage over uphole voltage in percent, 1 decimal; "-" unknown.
    std::string sGetVoltageRatio(double downholeVoltage);
    static std::string sGetLineStateName(int32_t state);
    std::string sGetLineState();

    bool bIsLineLive();
    bool bIsLineOpen();
    bool bIsLineDisconnected();
    bool bIsLinkOn();
    int32_t iGetLineState();
    int32_t iGetLinkState();
    std::string sGetModType();
    void vSetLineState(int32_t state);

private:
    mutable TMutex m_upMutex;
    int32_t m_lineState = lsNotReported;
    int32_t m_linkState = lkNotRead;
    std::string m_modType;
};
