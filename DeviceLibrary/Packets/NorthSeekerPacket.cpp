/*
 * Receives one tool packet into a caller's buffer of size + 1 bytes, as raw binary or as hex text,
 * and leaves the received text in m_sCommText and the frame's byte count in m_frameLength.
 * vReceive picks the path. In binary it waits for a raw type letter and calls vRxBinaryPacket,
 * which reads header and body through vRxBinaryHeader. In hex text it first finds the letter with
 * vFindStartByte, and vRxHexPacket then decodes digit pairs into the same byte layout. Both paths
 * check the CRC over the whole length and, for a 'c' packet, unpack it with bDecompress and check
 * the CRC again.
 */
#include "DeviceLibrary/Packets/NorthSeekerPacket.h"

#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Codec/HexText.h"
#include "DeviceLibrary/Codec/LittleEndian.h"
#include "DeviceLibrary/Codec/PacketDecompressor.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"
#include "Platform/Text.h"

namespace {
/// Smallest packet: letter, version, length and CRC.
constexpr uint16_t kMinPacketLength = 6;
} // namespace

TNorthSeekerPacket::TNorthSeekerPacket() : m_pSoftwareLog(TLogManager::pGetInstance()->pGetSoftwareLog()) {}

// Lays the packet out as letter, version, little-endian length and body from buffer[4], with the
// length counting all of these bytes. A length of 10, for example, passes the bound check, and
// then 6 more bytes are read into buffer[4] to buffer[9]. The check against size keeps this body
// read inside the buffer.
void TNorthSeekerPacket::vRxBinaryHeader(ICommunicator* comm, uint8_t* buffer, uint16_t size,
                                         uint8_t typeLetter) {
    m_sCommText = plat::intToHex(typeLetter, 2);
    uint8_t version[2] = {};
    comm->vRxNumChars(version, 1, 3000);
    m_sCommText += comm->sGetLastReceived();
    uint8_t lengthBytes[3] = {};
    comm->vReadNumChars(lengthBytes, 2, 1);
    m_sCommText += comm->sGetLastReceived();
    buffer[0] = typeLetter;
    buffer[1] = version[0];
    buffer[2] = lengthBytes[0];
    buffer[3] = lengthBytes[1];
    const uint16_t length = leGet<uint16_t>(lengthBytes);
    // A length that cannot hold header and CRC never reaches the receive.
    if (length > size || length < kMinPacketLength)
        throw ECorruptedPacket("Packet Size Impossible");
    comm->vReadNumChars(buffer + 4, length - 4u, 1);
    m_sCommText += comm->sGetLastReceived();
}

void TNorthSeekerPacket::vRxBinaryPacket(uint8_t typeLetter, ICommunicator* comm, uint8_t* buffer,
                                         uint16_t size) {
    // Zeroed first so that any throw below leaves frameLength() at 0.
    m_frameLength = 0;
    vRxBinaryHeader(comm, buffer, size, typeLetter);
    uint16_t length = leGet<uint16_t>(buffer + 2);
    if (!bCheckPacketCrc(buffer, length)) {
        m_pSoftwareLog->vLogError("Corrupted Data Packet", __FILE__, __LINE__);
        throw ECorruptedPacket("Invalid CRC");
    }
    if (typeLetter != 'c') {
        m_frameLength = length;
        return;
    }
    // On success the buffer and length describe the carried packet, whose own CRC is checked next.
    if (!bDecompress(buffer, size, length)) {
        m_pSoftwareLog->vLogError("Failed To Decompress", __FILE__, __LINE__);
        throw ECorruptedPacket("Failed To Decompress");
    }
    if (!bCheckPacketCrc(buffer, length)) {
        m_pSoftwareLog->vLogError("Corrupted Data Packet", __FILE__, __LINE__);
        throw ECorruptedPacket("Decompresed Data Corrupt");
    }
    m_frameLength = length;
}

bool TNorthSeekerPacket::bDecompress(uint8_t* buffer, uint16_t size, uint16_t& length) {
    if (!bDecompressPacket(buffer, size, length))
        return false;
    // m_sCommText now shows the unpacked bytes instead of the received ones.
    m_sCommText = sBytesToHex(buffer, length);
    return true;
}

// Collects the distinct first hex digits of the letters' codes and skips input up to one of them,
// then reads the next digit and parses the pair. For example, the letters "ic" (codes 69 and 63)
// give the single lead digit '6'. A pair whose value is 0 or is not one of the letters starts a
// new search, up to four in all. After the fourth, EStartingByteNotFound lists the accepted codes.
void TNorthSeekerPacket::vFindStartByte(ICommunicator* comm, const std::string& letters, uint8_t& found) {
    std::string leads;
    for (char l : letters) {
        const char lead = plat::intToHex(static_cast<uint8_t>(l), 2)[0];
        if (leads.find(lead) == std::string::npos)
            leads += lead;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        uint8_t first = 0;
        comm->vReadUntilAnyChar(leads, first, 1);
        uint8_t second[2] = {};
        comm->vReadNumChars(second, 1, 1);
        const char pair[2] = {static_cast<char>(first), static_cast<char>(second[0])};
        const uint8_t value = iReadHexPair(std::string_view(pair, 2));
        if (value != 0 && letters.find(static_cast<char>(value)) != std::string::npos) {
            found = value;
            return;
        }
    }
    m_pSoftwareLog->vLogError("Byte Not Found", __FILE__, __LINE__);
    std::string codes;
    for (char l : letters)
        codes += plat::intToHex(static_cast<uint8_t>(l), 2);
    throw EStartingByteNotFound(codes);
}

void TNorthSeekerPacket::vRxHexPacket(uint8_t typeLetter, ICommunicator* comm, uint8_t* buffer,
                                      uint16_t size) {
    m_frameLength = 0;
    buffer[0] = typeLetter;
    // The letter itself was consumed by vFindStartByte, so its hex is rebuilt here to begin the
    // text.
    m_sCommText = plat::lowerAscii(plat::intToHex(typeLetter, 2));
    uint8_t header[7] = {};
    comm->vReadNumChars(header, 6, 1);
    m_sCommText += comm->sGetLastReceived();
    // The six header digits give the version and the two length bytes, parsed strictly into
    // buffer[1] to buffer[3].
    for (size_t i = 0; i < 3; ++i) {
        const std::string pair(reinterpret_cast<const char*>(header) + 2 * i, 2);
        uint8_t value = 0;
        if (!bTryReadHexPairStrict(pair, value))
            throw ECorruptedPacket("Could Not Convert To Integer: $" + pair);
        buffer[1 + i] = value;
    }
    uint16_t length = leGet<uint16_t>(buffer + 2);
    if (length > size || length < kMinPacketLength)
        throw ESizeIncorrectPacket("Invalid Size: " + std::to_string(length));
    // Two digits per byte for the length - 4 bytes after the header. A length of 6 gives 4 digits,
    // which are the two CRC bytes.
    const uint32_t chars = length * 2u - 8u;
    std::vector<uint8_t> text(chars + 1);
    comm->vRxNumChars(text.data(), chars, 3000);
    m_sCommText += comm->sGetLastReceived();
    for (size_t i = 0; i < chars / 2; ++i)
        buffer[4 + i] = iReadHexPair(std::string_view(reinterpret_cast<const char*>(text.data()) + 2 * i, 2));
    if (!bCheckPacketCrc(buffer, length)) {
        m_pSoftwareLog->vLogError("Corrupted Data Packet", __FILE__, __LINE__);
        throw ECorruptedPacket("CRC Invalid");
    }
    if (typeLetter != 'c') {
        m_frameLength = length;
        return;
    }
    if (!bDecompress(buffer, size, length)) {
        m_pSoftwareLog->vLogError("Could Not Decompress Packet", __FILE__, __LINE__);
        throw ECorruptedPacket("Failed To Decompress Packet");
    }
    if (!bCheckPacketCrc(buffer, length)) {
        m_pSoftwareLog->vLogError("Corrupted Decompressed Data Packet", __FILE__, __LINE__);
        throw ECorruptedPacket("Decompressed Packet Failed CRC");
    }
    m_frameLength = length;
}

void TNorthSeekerPacket::vReceive(ICommunicator* comm, const std::string& letters, bool hexText,
                                  uint8_t* buffer, uint16_t size) {
    uint8_t letter = 0;
    if (hexText) {
        vFindStartByte(comm, letters, letter);
        vRxHexPacket(letter, comm, buffer, size);
    } else {
        comm->vReadUntilAnyChar(letters, letter, 1);
        vRxBinaryPacket(letter, comm, buffer, size);
    }
}
