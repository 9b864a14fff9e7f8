#pragma once
// A decoded packet record: a fixed little-endian byte image (the layout of
// the newest packet version) read and written through memcpy accessors.

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "DeviceLibrary/Codec/LittleEndian.h"

template <std::size_t N> struct TPacketRecord {
    static constexpr std::size_t SIZE = N;
    std::array<uint8_t, N> aBytes{};

    template <class T> T Get(std::size_t offset) const {
        assert(offset + sizeof(T) <= N);
        return leGet<T>(aBytes.data() + offset);
    }
    template <class T> void Set(std::size_t offset, T value) {
        assert(offset + sizeof(T) <= N);
        lePut<T>(aBytes.data() + offset, value);
    }
    const uint8_t* pData() const { return aBytes.data(); }
    uint8_t* pData() { return aBytes.data(); }

    // The common header: type letter, version and packet length.
    char cGetType() const { return static_cast<char>(aBytes[0]); }
    uint8_t iGetVersion() const { return aBytes[1]; }
    uint16_t iGetLength() const { return Get<uint16_t>(2); }
    uint16_t iGetCrc() const { return Get<uint16_t>(N - 2); }

    bool operator==(const TPacketRecord&) const = default;
};
