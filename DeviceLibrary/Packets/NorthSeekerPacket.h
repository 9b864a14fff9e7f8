#pragma once
// Receiving one tool packet over the link: binary framing (type letter,
// version, 16-bit length, body, CRC) or hex-text framing (the same bytes as
// hex digits, used while the link is in the tool's terminal dialogue), the
// CRC check and the unpacking of compressed ('c') packets. Base of the packet
// readers. Link errors pass through unchanged; framing errors raise the
// ERxPacketException family.

#include <cstdint>
#include <string>

class ICommunicator;
class TLogFile;

class TNorthSeekerPacket {
public:
    TNorthSeekerPacket();
    TNorthSeekerPacket(const TNorthSeekerPacket&) = default;
    TNorthSeekerPacket& operator=(const TNorthSeekerPacket&) = default;

    /// Reads version, length and the rest of a binary packet whose type
    /// letter was already read. buffer holds size + 1 bytes.
    void vRxBinaryHeader(ICommunicator* comm, uint8_t* buffer, uint16_t size, uint8_t typeLetter);
    /// Binary framing: header, CRC check, decompression of a 'c' packet.
    void vRxBinaryPacket(uint8_t typeLetter, ICommunicator* comm, uint8_t* buffer, uint16_t size);
    /// Finds the start of a hex-text packet of one of the letters.
    void vFindStartByte(ICommunicator* comm, const std::string& letters, uint8_t& found);
    /// Hex-text framing after the start search.
    void vRxHexPacket(uint8_t typeLetter, ICommunicator* comm, uint8_t* buffer, uint16_t size);
    /// Replaces a 'c' packet of length bytes by the packet it carries.
    bool bDecompress(uint8_t* buffer, uint16_t size, uint16_t& length);

    /// The packet as received, in hex.
    const std::string& sGetCommText() const { return m_sCommText; }
    /// Bytes of the last packet received (after unpacking a 'c' packet);
    /// 0 after a failed receive. A model is given only these bytes, so a
    /// frame shorter than its version's image is refused, never padded.
    uint16_t frameLength() const { return m_frameLength; }

protected:
    /// Waits for one of the letters and receives the packet in the given
    /// framing into buffer (size + 1 bytes).
    void vReceive(ICommunicator* comm, const std::string& letters, bool hexText, uint8_t* buffer,
                  uint16_t size);

    TLogFile* m_pSoftwareLog; ///< not owned
    std::string m_sCommText;
    uint16_t m_frameLength = 0;
};
