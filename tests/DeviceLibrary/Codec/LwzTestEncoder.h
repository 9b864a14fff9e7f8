#pragma once
// Test-side LZW encoder that writes the streams the compressed packets carry:
// header byte k (512 << k codes), codes packed least significant bit first
// in adjusted binary (w or w + 1 bits), clear code 256, end code = next free
// code, and the decoder's dictionary rules mirrored exactly: the entry
// next - 1 is defined by each code after the first, and when next reaches
// the dictionary size it starts again at 257 without a clear code.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kvtest {

class LwzTestEncoder {
public:
    /// k in 0..3 chooses the dictionary size 512 << k.
    explicit LwzTestEncoder(int k) : m_k(k), m_dictSize(512u << k) {}

    /// Encodes data; a clear code goes out after every clearEvery codes (0 =
    /// never).
    std::vector<uint8_t> encode(const std::vector<uint8_t>& data, std::size_t clearEvery = 0) {
        m_out.clear();
        m_holder = 0;
        m_bits = 0;
        m_wraps = 0;
        m_codes = 0;
        m_dict.clear();
        m_keyOf.assign(m_dictSize, std::nullopt);
        m_out.push_back(static_cast<uint8_t>(m_k));

        uint32_t next = 257;
        bool havePrev = false;
        uint32_t prev = 0;
        std::size_t sinceClear = 0;
        std::size_t pos = 0;
        while (pos < data.size()) {
            if (clearEvery != 0 && sinceClear == clearEvery) {
                emit(256, next);
                next = 257;
                havePrev = false;
                sinceClear = 0;
            }
            const uint32_t nextBefore = next;
            // The decoder defines entry next - 1 from the previous code and the
            // first byte of this one; that byte is data[pos] whatever we match.
            if (havePrev && nextBefore - 1 != 256)
                define(nextBefore - 1, prev, data[pos]);
            uint32_t code = data[pos];
            std::size_t len = 1;
            while (pos + len < data.size()) {
                auto it = m_dict.find({code, data[pos + len]});
                // Entries at or above next belong to the previous round.
                if (it == m_dict.end() || it->second >= nextBefore)
                    break;
                code = it->second;
                ++len;
            }
            emit(code, nextBefore);
            next = nextBefore + 1;
            if (havePrev && next >= m_dictSize) {
                next = 257;
                ++m_wraps;
            }
            prev = code;
            havePrev = true;
            pos += len;
            ++sinceClear;
            ++m_codes;
        }
        emit(next, next); // end code
        if (m_bits > 0)
            m_out.push_back(static_cast<uint8_t>(m_holder & 0xFF));
        return m_out;
    }

    /// How often the dictionary started again during the last encode.
    std::size_t wraps() const { return m_wraps; }
    std::size_t codes() const { return m_codes; }

    /// Writes one code value as the decoder reads it with the given next.
    static void putCode(std::vector<uint8_t>& out, uint64_t& holder, int& bits, uint32_t value,
                        uint32_t next) {
        const int width = next < 512 ? 8 : next < 1024 ? 9 : next < 2048 ? 10 : 11;
        const uint32_t extras = (1u << (width + 1)) - next - 1;
        auto put = [&](uint32_t v, int w) {
            holder |= static_cast<uint64_t>(v) << bits;
            bits += w;
            while (bits >= 8) {
                out.push_back(static_cast<uint8_t>(holder & 0xFF));
                holder >>= 8;
                bits -= 8;
            }
        };
        if (value < extras) {
            put(value, width);
        } else {
            const uint32_t shifted = value + extras;
            put(shifted >> 1, width);
            put(shifted & 1u, 1);
        }
    }

private:
    void emit(uint32_t value, uint32_t next) { putCode(m_out, m_holder, m_bits, value, next); }

    void define(uint32_t code, uint32_t prefix, uint8_t byte) {
        if (m_keyOf[code]) {
            auto it = m_dict.find(*m_keyOf[code]);
            if (it != m_dict.end() && it->second == code)
                m_dict.erase(it);
        }
        m_dict[{prefix, byte}] = code;
        m_keyOf[code] = std::make_pair(prefix, byte);
    }

    int m_k;
    uint32_t m_dictSize;
    std::vector<uint8_t> m_out;
    uint64_t m_holder = 0;
    int m_bits = 0;
    std::size_t m_wraps = 0;
    std::size_t m_codes = 0;
    std::map<std::pair<uint32_t, uint8_t>, uint32_t> m_dict;
    std::vector<std::optional<std::pair<uint32_t, uint8_t>>> m_keyOf;
};

} // namespace kvtest
