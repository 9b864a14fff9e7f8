#pragma once
// Base of the packet models: a model decodes one packet, of whatever version
// it has, into one fixed record and keeps the packet image as upper-case hex
// so that stations can be saved and rebuilt from it. Immutable after
// construction; may be read from any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TPacketLayout;

class TPacketModel {
public:
    TPacketModel() = default;
    TPacketModel(const TPacketModel&) = default;
    TPacketModel& operator=(const TPacketModel&) = default;

    /// packet hex := the first count bytes as upper-case hex.
    void vSetPacketHex(const uint8_t* bytes, std::size_t count);
    const std::string& sGetPacketHex() const { return m_packetHex; }

protected:
    /// How a model reports the common decoding failures.
    enum class TErrorStyle {
        ModelException,   // EUnknownPacketVersion, EInvalidPacketChecksum, EPacketModelException
        ArgumentException // plat::EArgumentException with the texts of the two argument-style models
    };

    /// The common decoding steps: reads the version at offset 1 of the
    /// size bytes at buffer, finds its slot in the layout, copies the image
    /// of that version, checks its CRC when checkCrc is set, sets the packet
    /// hex and fills the record. Never reads beyond size. Returns the slot.
    int iDecodeWithLayout(const uint8_t* buffer, std::size_t size, const TPacketLayout& layout,
                          uint8_t* record, bool checkCrc, TErrorStyle style,
                          std::vector<uint8_t>* imageOut = nullptr);

private:
    std::string m_packetHex;
};

/// The bytes written in a packet hex text: pair k to byte k, each pair read
/// as "%2x" reads it (a pair without a leading hex digit gives 0). An odd
/// last character is ignored.
std::vector<uint8_t> pHexTextToBytes(const std::string& text);
