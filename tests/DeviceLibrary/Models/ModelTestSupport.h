#pragma once
// Packet images written out byte by byte for the model tests: a recognisable
// pattern in every byte, the common header, and the CRC in either byte order.
// Field rows give, per record field, its offset in each version's image.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Codec/Crc16.h"
#include "DeviceLibrary/Codec/HexText.h"

namespace kvtest {

/// Byte i of a pattern image: never 0, so a field that is not copied shows.
inline uint8_t patternByte(std::size_t i, int seed) {
    return static_cast<uint8_t>((i * 29 + static_cast<std::size_t>(seed) * 13 + 7) % 251 + 1);
}

inline void setLength(std::vector<uint8_t>& img, uint16_t length) {
    img[2] = static_cast<uint8_t>(length & 0xFF);
    img[3] = static_cast<uint8_t>(length >> 8);
}

/// Writes the CRC of bytes 0 to size - 3 into the last two bytes.
inline void sealCrc(std::vector<uint8_t>& img, bool lowFirst = false) {
    const std::size_t n = img.size();
    const uint16_t crc = iCrc16(img.data(), static_cast<uint16_t>(n - 2));
    const uint8_t hi = static_cast<uint8_t>(crc >> 8), lo = static_cast<uint8_t>(crc & 0xFF);
    img[n - 2] = lowFirst ? lo : hi;
    img[n - 1] = lowFirst ? hi : lo;
}

/// A pattern image of the given size with its header and a high-first CRC.
inline std::vector<uint8_t> patternImage(char type, uint8_t version, std::size_t size, int seed = 0) {
    std::vector<uint8_t> img(size);
    for (std::size_t i = 0; i < size; ++i)
        img[i] = patternByte(i, seed);
    img[0] = static_cast<uint8_t>(type);
    img[1] = version;
    setLength(img, static_cast<uint16_t>(size));
    sealCrc(img);
    return img;
}

/// A zero image with the header; the caller fills fields and seals it.
inline std::vector<uint8_t> zeroImage(char type, uint8_t version, std::size_t size) {
    std::vector<uint8_t> img(size, 0);
    img[0] = static_cast<uint8_t>(type);
    img[1] = version;
    setLength(img, static_cast<uint16_t>(size));
    return img;
}

template <class T> void put(std::vector<uint8_t>& img, std::size_t offset, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i)
        img[offset + i] = static_cast<uint8_t>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
}

inline void putFloat(std::vector<uint8_t>& img, std::size_t offset, float value) {
    uint32_t bits;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, 4);
    put<uint32_t>(img, offset, bits);
}

inline std::string hexOf(const std::vector<uint8_t>& bytes) {
    return sBytesToHex(bytes.data(), bytes.size());
}

inline std::string lowerHex(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct FieldRow {
    const char* name;
    std::size_t record;
    std::size_t width;
    std::vector<int> source; // per version slot; -1 = not carried
};

/// Every field a version carries holds the image's bytes; every record byte
/// no field fills holds its default (0 unless given in defaults; a default
/// of -1 leaves the byte to the caller).
template <std::size_t N>
void expectRecordFromImage(const std::array<uint8_t, N>& record, const std::vector<uint8_t>& image,
                           const std::vector<FieldRow>& rows, std::size_t slot,
                           const std::map<std::size_t, int>& defaults, const std::string& context) {
    std::vector<bool> covered(N, false);
    for (const FieldRow& row : rows) {
        ASSERT_LT(slot, row.source.size()) << context << " " << row.name;
        const int src = row.source[slot];
        if (src < 0)
            continue;
        for (std::size_t k = 0; k < row.width; ++k) {
            covered[row.record + k] = true;
            EXPECT_EQ(record[row.record + k], image[static_cast<std::size_t>(src) + k])
                << context << ": field " << row.name << " byte " << k;
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (covered[i])
            continue;
        const auto it = defaults.find(i);
        const int expected = it == defaults.end() ? 0 : it->second;
        if (expected >= 0) {
            EXPECT_EQ(record[i], expected) << context << ": record byte " << i;
        }
    }
}

// Runs the common table cases of one model: every version from a pattern
// image with the CRC either way round, a bad CRC, an unknown version and a
// buffer shorter than the image.
template <class Model>
void checkCommonCases(char type, const std::vector<std::pair<uint8_t, std::size_t>>& versions,
                      const std::vector<FieldRow>& rows) {
    for (std::size_t slot = 0; slot < versions.size(); ++slot) {
        const auto [version, size] = versions[slot];
        const std::string ctx = std::string(1, type) + " version " + std::to_string(version);
        const auto img = patternImage(type, version, size, static_cast<int>(slot) + 1);
        auto lowFirst = img;
        sealCrc(lowFirst, true);
        const std::vector<uint8_t>* packets[] = {&img, &lowFirst};
        for (const std::vector<uint8_t>* packet : packets) {
            const Model m(packet->data(), packet->size());
            expectRecordFromImage(m.GetRecord().aBytes, img, rows, slot, {}, ctx);
            EXPECT_EQ(m.sGetPacketHex(), hexOf(img)) << ctx;
        }
        auto bad = img;
        bad[size / 2] ^= 0x40;
        EXPECT_THROW(Model(bad.data(), bad.size()), EInvalidPacketChecksum) << ctx;
        EXPECT_THROW(Model(img.data(), size - 1), EPacketModelException) << ctx;
    }
    const auto unknown = patternImage(type, 9, 80);
    try {
        Model m(unknown.data(), unknown.size());
        ADD_FAILURE() << type << ": version 9 accepted";
    } catch (const EUnknownPacketVersion& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown Packet Version: 9");
    }
    EXPECT_THROW(Model(unknown.data(), 1), EPacketModelException);
}

} // namespace kvtest
