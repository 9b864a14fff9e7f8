#pragma once
// Hex text of packets: the upper-case image kept by the models and the
// packets log, and the C library's way of reading one pair of characters.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

/// The value of one hex digit (either case); -1 for any other character.
int iHexDigit(char c);

/// The bytes as upper-case hex, two digits per byte, nothing between.
std::string sBytesToHex(const uint8_t* bytes, std::size_t count);

/// Reads up to two characters as a hexadecimal number the way "%2x" does:
/// leading blanks skipped, reading stops at the first character that is not
/// a hex digit; a pair without a leading hex digit gives 0.
uint8_t iReadHexPair(std::string_view pair);

/// True when both characters are hex digits; value then holds the byte.
bool bTryReadHexPairStrict(std::string_view pair, uint8_t& value);
