#pragma once
// Reader of the tool's status packet ('s', always hex text): asked with ESC,
// sent with its one's complement before it whatever the link's mode. The
// terminal protocol compares it with the link's own modes.

#include <memory>

#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

class TStatusModel;

class TStatusPacket : public TNorthSeekerPacket {
public:
    static constexpr uint16_t BUFFER_SIZE = 50;

    TStatusPacket();
    /// Its own copy of the source's model (none when the source has none).
    TStatusPacket(const TStatusPacket& other);
    TStatusPacket& operator=(const TStatusPacket&) = delete;
    ~TStatusPacket();

    bool bGetPacket(ICommunicator* comm, int tries);
    /// One read without a request.
    bool bRxPacket(ICommunicator* comm);

    bool bIsPrefixMode() const;
    bool bIsOnesComplementMode() const;
    bool bIsTerminalMode() const;
    uint16_t iGetMeasurementCount() const;
    /// Prefix mode and one's-complement mode both on.
    bool bIsSynchronized() const;
    /// The model's packet hex, or "No Data".
    std::string sGetPacketText() const;
    const TStatusModel* pGetModel() const { return m_pModel.get(); }

private:
    std::unique_ptr<TStatusModel> m_pModel;
};
