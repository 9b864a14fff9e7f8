#pragma once
// A link whose kind is not known yet (a serial port before the auto-connect decides).

#include "DeviceLibrary/Connections/Types/ConnectionType.h"

class TUnknownType : public IConnectionType {
public:
    std::unique_ptr<IConnectionType> pClone() const override;
    uint32_t iGetTimeout() override;
    uint32_t iGetInterByteTimeout() override;
    void vHandleRxError() override;
    bool bIsDirect() const override { return false; }
    bool bIsModem() const override { return false; }
    bool bIsUnknown() const override { return true; }
    uint8_t iGetModemRevision() override { return 0; }
    std::string sGetName() const override { return "UNKNOWN"; }
};
