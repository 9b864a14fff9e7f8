#pragma once
// The pair of wireline modems as last reported: the uphole and downhole
// records, their snapshots, the status-line dispatcher and the tests and
// texts the connect worker, the status window and the tool operations read.
// Lock order: the pair's mutex before a record's.

#include <memory>
#include <string>

#include "DeviceLibrary/Public/DownholeModem.h"
#include "DeviceLibrary/Public/ModemStates.h"
#include "DeviceLibrary/Public/UpholeModem.h"
#include "Platform/Mutex.h"

class TModemState {
public:
    TModemState();
    TModemState(const TModemState&) = delete;
    TModemState& operator=(const TModemState&) = delete;

    void vReset();
    /// Reset, then the uphole line state UNSUPPORTED.
    void vMarkUnsupported();
    /// Downhole status complete := value; true also sets the uphole one.
    void vSetStatusComplete(bool complete);
    /// A "Rev 1.0" line marks both firmwares and raises ERev1Modem; others go
    /// to the uphole and then the downhole dispatcher.
    void vParseStatusLine(const std::string& line);
    /// The line ends its status block (see the firmware rules).
    bool bIsLastStatusLine(const std::string& line);

    bool bUseModemPower();
    void vSetUseModemPower(bool use);
    bool bIsToolPowered();
    bool bIsLowPowerLevel();
    bool bIsLinkOn();
    bool bIsDHModemReset();

    std::string sGetLineState();
    std::string sGetTemperatures(bool celsius);
    std::string sGetVoltageRatio();
    std::string sGetFirmwareVersions();
    std::string sGetHardwareVersions();
    std::string sGetUHSerialNumber();
    std::string sGetDHSerialNumber();
    std::string sGetToolPower();
    std::string sGetModemDetails();

    TUpholeModem* pGetUphole() { return m_pUphole.get(); }
    TDownholeModem* pGetDownhole() { return m_pDownhole.get(); }
    TModemStates* pGetStates() { return m_pStates.get(); }
    /// Stores copies of both records as the newest snapshot.
    void vTakeSnapshot();

private:
    TMutex m_mutex;
    std::unique_ptr<TUpholeModem> m_pUphole;
    std::unique_ptr<TDownholeModem> m_pDownhole;
    std::unique_ptr<TModemStates> m_pStates;
};
