#include "DeviceLibrary/Codec/LwzAbCompressor.h"

#include <new>
#include <vector>

namespace {
constexpr uint32_t CLEAR_CODE = 256;
constexpr uint32_t FIRST_FREE = 257;
} // namespace

TLwzAbCompressor::TLwzAbCompressor(uint16_t inputSize, const uint8_t* input, uint8_t* output,
                                   uint16_t outputLimit)
    : m_input(input), m_output(output), m_inputSize(inputSize), m_outputLimit(outputLimit) {}

TLwzAbCompressor::~TLwzAbCompressor() {
    m_input = nullptr;
    m_output = nullptr;
}

int32_t TLwzAbCompressor::iReadByte() {
    if (m_input == nullptr || m_readPos >= m_inputSize)
        return -1;
    return m_input[m_readPos++];
}

void TLwzAbCompressor::vWriteByte(uint8_t byte) {
    if (m_output == nullptr || m_writePos >= m_outputLimit) {
        m_outputOverflow = true;
        return;
    }
    m_output[m_writePos++] = byte;
    ++m_outputCount;
}

bool TLwzAbCompressor::bDecode() {
    const int32_t header = iReadByte();
    if (header < 0 || (header & ~0x03) != 0)
        return false;
    const uint32_t dictSize = 512u << (header & 0x03);
    const std::size_t entries = dictSize - 256;

    // Entry i describes code 256 + i. Zero-filled, so an entry that was never
    // defined reads as a plain byte and never as stale memory.
    std::vector<uint16_t> prefixes;
    std::vector<uint8_t> terminators;
    std::vector<uint8_t> reversal;
    try {
        prefixes.assign(entries, 0);
        terminators.assign(entries, 0);
        reversal.assign(entries, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }

    uint32_t next = FIRST_FREE;
    uint32_t prefix = CLEAR_CODE;
    uint32_t holder = 0;
    int bits = 0;

    for (;;) {
        const int width = next < 512 ? 8 : next < 1024 ? 9 : next < 2048 ? 10 : 11;
        const uint32_t extras = (1u << (width + 1)) - next - 1;

        while (bits < width) {
            const int32_t byte = iReadByte();
            if (byte < 0)
                return false;
            holder |= static_cast<uint32_t>(byte) << bits;
            bits += 8;
        }
        uint32_t code = holder & ((1u << width) - 1);
        holder >>= width;
        bits -= width;

        if (code >= extras) {
            if (bits == 0) {
                const int32_t byte = iReadByte();
                if (byte < 0)
                    return false;
                holder = static_cast<uint32_t>(byte);
                bits = 8;
            }
            const uint32_t bit = holder & 1u;
            holder >>= 1;
            --bits;
            code = 2 * code - extras + bit;
        }

        if (code == next)
            return !m_outputOverflow;
        if (code > next)
            return false; // cannot come out of the adjusted-binary reading; kept as a guard

        if (code == CLEAR_CODE) {
            next = FIRST_FREE;
        } else if (prefix == CLEAR_CODE) {
            if (code > 255)
                return false; // names a string while there is no dictionary yet
            vWriteByte(static_cast<uint8_t>(code));
            ++next;
        } else {
            // The string being defined right now (code = next - 1) is the
            // previous string followed by its own first byte.
            const bool defining = (code == next - 1);
            uint32_t current = defining ? prefix : code;
            std::size_t count = 0;
            while (current >= CLEAR_CODE) {
                // A chain longer than the table can only be a loop left by a
                // corrupt stream.
                if (count >= entries - 1 || current - 256 >= entries)
                    return false;
                reversal[count++] = terminators[current - 256];
                current = prefixes[current - 256];
            }
            reversal[count++] = static_cast<uint8_t>(current);
            const uint8_t first = static_cast<uint8_t>(current);
            for (std::size_t i = count; i > 0; --i)
                vWriteByte(reversal[i - 1]);
            if (defining)
                vWriteByte(first);
            if (m_outputOverflow)
                return false;

            prefixes[next - 1 - 256] = static_cast<uint16_t>(prefix);
            terminators[next - 1 - 256] = first;
            ++next;
            if (next >= dictSize)
                next = FIRST_FREE; // the dictionary starts again; the last code is lost
        }
        if (m_outputOverflow)
            return false;
        prefix = code;
    }
}
