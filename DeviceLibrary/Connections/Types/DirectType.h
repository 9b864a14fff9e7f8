#pragma once
// The tool on the cable directly (its own USB interface or a serial cable).

#include "DeviceLibrary/Connections/Types/ConnectionType.h"

class TDirectType : public IConnectionType {
public:
    std::unique_ptr<IConnectionType> pClone() const override;
    uint32_t iGetTimeout() override;
    uint32_t iGetInterByteTimeout() override;
    void vHandleRxError() override;
    bool bIsDirect() const override { return true; }
    bool bIsModem() const override { return false; }
    bool bIsUnknown() const override { return false; }
    uint8_t iGetModemRevision() override { return 0; }
    std::string sGetName() const override { return "DIRECT"; }
};
