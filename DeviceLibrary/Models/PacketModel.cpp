/*
 * Implements the decoding steps that every packet model shares, plus the reverse conversion from
 * packet hex text to bytes. iDecodeWithLayout checks the buffer, looks up the version's layout
 * slot, copies that version's image and optionally checks its CRC. Only then does it store the
 * image as hex and fill the caller's record. Each failure throws either the model exceptions or
 * plat::EArgumentException, chosen by the caller's style, with the same checks in the same order.
 */
#include "DeviceLibrary/Models/PacketModel.h"

#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Models/PacketLayout.h"
#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Codec/HexText.h"
#include "DeviceLibrary/Codec/LittleEndian.h"
#include "Platform/Text.h"

void TPacketModel::vSetPacketHex(const uint8_t* bytes, std::size_t count) {
    m_packetHex = sBytesToHex(bytes, count);
}

int TPacketModel::iDecodeWithLayout(const uint8_t* buffer, std::size_t size, const TPacketLayout& layout,
                                    uint8_t* record, bool checkCrc, TErrorStyle style,
                                    std::vector<uint8_t>* imageOut) {
    // Both exception families mean the same thing; the flag only decides which one an
    // argument-style model sees, with its own message texts.
    const bool argumentStyle = (style == TErrorStyle::ArgumentException);
    if (buffer == nullptr || size < 2) {
        if (argumentStyle)
            throw plat::EArgumentException("Packet Too Short: " + std::to_string(size) + " bytes");
        throw EPacketModelException("Packet Too Short: " + std::to_string(size) + " bytes");
    }
    // Offset 0 holds the type letter and offset 1 the version, so two bytes is the least that can
    // be looked up; a null buffer or one byte fails above.
    const uint8_t version = buffer[1];
    const int slot = layout.iFindSlot(version);
    if (slot < 0) {
        if (argumentStyle)
            throw plat::EArgumentException("Unknown Version Number: " + plat::intToHex(version, 2));
        throw EUnknownPacketVersion(version);
    }
    const uint16_t imageSize = layout.iImageSize(slot);
    // The required length depends on the version, so a buffer can suit one version and not
    // another: a 12-byte status packet is enough for version 2 but short for version 1, which
    // needs 18.
    if (size < imageSize) {
        const std::string text = "Packet Too Short: " + std::to_string(size) + " of " +
                                 std::to_string(imageSize) + " bytes for version " + std::to_string(version);
        if (argumentStyle)
            throw plat::EArgumentException(text);
        throw EPacketModelException(text);
    }
    // Only the version's image is copied, so any bytes past imageSize are left out of the CRC, the
    // hex and the record.
    std::vector<uint8_t> image(buffer, buffer + imageSize);
    // On failure the argument-style message shows the stored CRC, which is the image's last two
    // bytes read little-endian.
    if (checkCrc && !bCheckPacketCrc(image.data(), imageSize)) {
        if (argumentStyle)
            throw plat::EArgumentException("Invalid Checksum: " +
                                           plat::intToHex(leGet<uint16_t>(image.data() + imageSize - 2), 4));
        throw EInvalidPacketChecksum();
    }
    // The hex and the record are written only after every check has passed, so a throw leaves both
    // unchanged.
    vSetPacketHex(image.data(), imageSize);
    layout.vFill(image.data(), record, slot);
    if (imageOut != nullptr)
        *imageOut = std::move(image);
    return slot;
}

std::vector<uint8_t> pHexTextToBytes(const std::string& text) {
    // Integer division drops an odd last character: "ABC" gives one byte, read from "AB".
    std::vector<uint8_t> bytes(text.size() / 2, 0);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = iReadHexPair(std::string_view(text).substr(2 * k, 2));
    return bytes;
}
