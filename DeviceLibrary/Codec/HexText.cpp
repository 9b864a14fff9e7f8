/*
 * Converts between bytes and hex text: the value of one digit, an upper-case image of a byte run,
 * and two ways to read a character pair, one lenient in the manner of "%2x", one strict.
 */
#include "DeviceLibrary/Codec/HexText.h"

int iHexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string sBytesToHex(const uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first, so 0x3C gives "3C".
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

uint8_t iReadHexPair(std::string_view pair) {
    std::size_t i = 0;
    while (i < pair.size() && (pair[i] == ' ' || pair[i] == '\t' || pair[i] == '\r' || pair[i] == '\n' ||
                               pair[i] == '\v' || pair[i] == '\f'))
        ++i;
    unsigned value = 0;
    // Digits accumulate until the first non-digit, so " 7x" gives 7 and "G1" gives 0.
    for (; i < pair.size(); ++i) {
        const int d = iHexDigit(pair[i]);
        if (d < 0)
            break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return static_cast<uint8_t>(value);
}

bool bTryReadHexPairStrict(std::string_view pair, uint8_t& value) {
    // Only exactly two characters qualify: "A" or "0A " fail and leave value untouched.
    if (pair.size() != 2)
        return false;
    const int hi = iHexDigit(pair[0]);
    const int lo = iHexDigit(pair[1]);
    if (hi < 0 || lo < 0)
        return false;
    value = static_cast<uint8_t>(hi * 16 + lo);
    return true;
}
