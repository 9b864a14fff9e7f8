#pragma once
// Little-endian field access of packet and record images through memcpy:
// never a packed struct laid over the bytes.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(sizeof(float) == 4 && sizeof(double) == 8, "IEEE 754 floats expected");

/// Reads a T stored little-endian at p.
template <class T> T leGet(const uint8_t* p) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t raw[sizeof(T)];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(raw, p, sizeof(T));
    } else {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            raw[i] = p[sizeof(T) - 1 - i];
    }
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
}

/// Writes a T little-endian at p.
template <class T> void lePut(uint8_t* p, T v) {
    static_assert(std::is_trivially_copyable_v<T>);
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, raw, sizeof(T));
    } else {
        for (std::size_t i = 0; i < sizeof(T); ++i)
            p[i] = raw[sizeof(T) - 1 - i];
    }
}
