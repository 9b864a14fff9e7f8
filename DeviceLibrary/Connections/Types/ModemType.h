#pragma once
// The tool behind the wireline modems. Keeps the modem revision of the
// uphole interface (0 old "R0", 1 new) and points at the modem state.

#include "DeviceLibrary/Connections/Types/ConnectionType.h"

class TModemState;

class TModemType : public IConnectionType {
public:
    /// Revision of a modem type nobody has told one yet.
    static constexpr uint8_t DEFAULT_REVISION = 0;

    explicit TModemType(TModemState* modemState);

    std::unique_ptr<IConnectionType> pClone() const override;
    uint32_t iGetTimeout() override;
    uint32_t iGetInterByteTimeout() override;
    void vHandleRxError() override {}
    bool bIsDirect() const override { return false; }
    bool bIsModem() const override { return true; }
    bool bIsUnknown() const override { return false; }
    uint8_t iGetModemRevision() override;
    std::string sGetName() const override { return "MODEM"; }

    void vSetModemRevision(uint8_t revision);
    TModemState* pGetModemState() const { return m_pModemState; }

private:
    TModemState* m_pModemState; ///< not owned
    uint8_t m_revision = DEFAULT_REVISION;
};
