#pragma once
// Unpacking of a compressed ('c') packet in its packet buffer: the LZW stream
// at offset 6 decodes to one complete inner packet that replaces it.

#include <cstddef>
#include <cstdint>

/// Replaces the 'c' packet of length bytes at the start of buffer (bufferSize
/// bytes writable) by the packet it carries, and sets length to the inner
/// packet's own length field. False when the stream does not decode, when
/// fewer than 4 bytes come out, or when the inner length is below 6, above
/// the bytes decoded or above the buffer size; the buffer may then be partly
/// overwritten and length is unchanged. The CRCs are the caller's to check.
bool bDecompressPacket(uint8_t* buffer, std::size_t bufferSize, uint16_t& length);
