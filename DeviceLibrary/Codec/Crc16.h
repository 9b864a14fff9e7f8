#pragma once
// CRC-16/CCITT-FALSE of the tool's packets and the packet check that every
// reader and every model applies before trusting a packet.

#include <cstdint>

/// CRC-16/CCITT-FALSE (polynomial 0x1021, initial 0xFFFF, no reflection, no
/// final XOR) over count bytes. "123456789" gives 0x29B1.
uint16_t iCrc16(const uint8_t* bytes, uint16_t count);

/// True when the packet of count bytes (its CRC in the last two) checks.
/// The CRC is accepted stored high byte first or low byte first; in the
/// second case the two CRC bytes are swapped in place and stay swapped (a
/// failing packet is left swapped as well). count below 2 never checks.
bool bCheckPacketCrc(uint8_t* bytes, uint16_t count);
