#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DeviceLibrary/Codec/LwzAbCompressor.h"
#include "tests/DeviceLibrary/Codec/LwzTestEncoder.h"

namespace {

struct DecodeResult {
    bool ok = false;
    std::vector<uint8_t> out;
};

DecodeResult decode(const std::vector<uint8_t>& stream, std::size_t outputLimit = 65535) {
    DecodeResult r;
    r.out.assign(outputLimit, 0);
    TLwzAbCompressor decoder(static_cast<uint16_t>(stream.size()), stream.data(), r.out.data(),
                             static_cast<uint16_t>(outputLimit));
    r.ok = decoder.bDecode();
    r.out.resize(decoder.iGetOutputCount());
    return r;
}

std::vector<uint8_t> bytesOf(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(LwzAbCompressor, handWrittenStreams) {
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        bool ok;
        std::string out;
    };
    const Case cases[] = {
        {"single literal then end code 258 in 9 bits", {0x00, 0x41, 0xFF, 0x01}, true, "A"},
        {"two literals, code 257, end code 260", {0x00, 0x41, 0x42, 0xFE, 0xFF, 0x03}, true, "ABAB"},
        {"header with bit 2 set", {0x04, 0x41, 0xFF, 0x01}, false, ""},
        {"header with bit 7 set", {0x80}, false, ""},
        {"no header", {}, false, ""},
        {"stream ends before the end code", {0x00, 0x41, 0x42}, false, "AB"},
        {"end code right after the header", {0x00, 0xFF, 0x01}, true, ""},
    };
    for (const Case& c : cases) {
        const DecodeResult r = decode(c.stream);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(std::string(r.out.begin(), r.out.end()), c.out) << c.name;
    }
}

TEST(LwzAbCompressor, encoderAgreesWithHandWrittenStreams) {
    kvtest::LwzTestEncoder enc(0);
    EXPECT_EQ(enc.encode(bytesOf("A")), (std::vector<uint8_t>{0x00, 0x41, 0xFF, 0x01}));
    EXPECT_EQ(enc.encode(bytesOf("ABAB")), (std::vector<uint8_t>{0x00, 0x41, 0x42, 0xFE, 0xFF, 0x03}));
}

TEST(LwzAbCompressor, repeatedStringUsesTheEntryBeingDefined) {
    // "aaaa...": every code after the first names the string defined by itself.
    const std::vector<uint8_t> data(300, 'a');
    kvtest::LwzTestEncoder enc(0);
    const auto stream = enc.encode(data);
    EXPECT_LT(stream.size(), 40u);
    const DecodeResult r = decode(stream);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.out, data);
}

// Random data round trips through every dictionary size. Low-entropy data
// builds long strings; the lengths are chosen so the dictionary wraps.
class LwzRoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(LwzRoundTrip, randomDataWithDictionaryWrap) {
    const int k = GetParam();
    std::mt19937 rng(1234 + k);
    struct Source {
        int alphabet;
        std::size_t length;
        std::size_t clearEvery;
    };
    const Source sources[] = {
        {256, 9000, 0}, {4, 30000, 0}, {16, 20000, 0}, {3, 20000, 700}, {256, 4000, 50}};
    bool wrapped = false;
    for (const Source& s : sources) {
        std::uniform_int_distribution<int> dist(0, s.alphabet - 1);
        std::vector<uint8_t> data(s.length);
        for (auto& b : data)
            b = static_cast<uint8_t>(s.alphabet == 256 ? dist(rng) : 'a' + dist(rng));
        kvtest::LwzTestEncoder enc(k);
        const auto stream = enc.encode(data, s.clearEvery);
        ASSERT_LE(stream.size(), 65535u);
        wrapped = wrapped || enc.wraps() > 0;
        const DecodeResult r = decode(stream);
        ASSERT_TRUE(r.ok) << "k=" << k << " alphabet=" << s.alphabet << " clear=" << s.clearEvery;
        ASSERT_EQ(r.out, data) << "k=" << k << " alphabet=" << s.alphabet << " clear=" << s.clearEvery;
    }
    EXPECT_TRUE(wrapped) << "no source filled the dictionary for k=" << k;
}

INSTANTIATE_TEST_SUITE_P(AllDictionarySizes, LwzRoundTrip, ::testing::Values(0, 1, 2, 3));

TEST(LwzAbCompressor, outputLimitStopsTheDecoding) {
    const std::vector<uint8_t> data(200, 'x');
    kvtest::LwzTestEncoder enc(1);
    const auto stream = enc.encode(data);
    EXPECT_TRUE(decode(stream, 200).ok);
    const DecodeResult r = decode(stream, 199);
    EXPECT_FALSE(r.ok);
    EXPECT_LE(r.out.size(), 199u);
}

TEST(LwzAbCompressor, corruptAndTruncatedStreamsFailCleanly) {
    std::mt19937 rng(99);
    std::vector<uint8_t> data(3000);
    std::uniform_int_distribution<int> dist(0, 7);
    for (auto& b : data)
        b = static_cast<uint8_t>('a' + dist(rng));
    for (int k = 0; k < 4; ++k) {
        kvtest::LwzTestEncoder enc(k);
        const auto stream = enc.encode(data);
        // Every truncation loses the end code.
        for (std::size_t cut = 0; cut + 1 < stream.size(); cut += 37) {
            const std::vector<uint8_t> part(stream.begin(), stream.begin() + static_cast<long>(cut));
            EXPECT_FALSE(decode(part).ok) << "k=" << k << " cut=" << cut;
        }
        // Flipped bytes must never read or write out of bounds (run under
        // the sanitizers); the result may be anything but a hang or a crash.
        std::uniform_int_distribution<std::size_t> at(1, stream.size() - 1);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int trial = 0; trial < 300; ++trial) {
            auto bad = stream;
            for (int f = 0; f < 3; ++f)
                bad[at(rng)] = static_cast<uint8_t>(byte(rng));
            const DecodeResult r = decode(bad, 4096);
            EXPECT_LE(r.out.size(), 4096u);
        }
    }
    // Pure noise with every header.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<uint8_t> noise(1 + trial * 3);
        for (auto& b : noise)
            b = static_cast<uint8_t>(byte(rng));
        noise[0] = static_cast<uint8_t>(trial & 3);
        const DecodeResult r = decode(noise, 1024);
        EXPECT_LE(r.out.size(), 1024u);
    }
}

TEST(LwzAbCompressor, clearCodeRestartsWithLiterals) {
    // 'A', clear, 'B', 'A', end: after the clear 'B' is a literal again and
    // no entry joins 'A' and 'B'.
    std::vector<uint8_t> stream{0x00};
    uint64_t holder = 0;
    int bits = 0;
    kvtest::LwzTestEncoder::putCode(stream, holder, bits, 'A', 257);
    kvtest::LwzTestEncoder::putCode(stream, holder, bits, 256, 258);
    kvtest::LwzTestEncoder::putCode(stream, holder, bits, 'B', 257);
    kvtest::LwzTestEncoder::putCode(stream, holder, bits, 'A', 258);
    kvtest::LwzTestEncoder::putCode(stream, holder, bits, 257, 259); // entry 257 = "BA"
    kvtest::LwzTestEncoder::putCode(stream, holder, bits, 260, 260); // end
    if (bits > 0)
        stream.push_back(static_cast<uint8_t>(holder));
    const DecodeResult r = decode(stream);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(std::string(r.out.begin(), r.out.end()), "ABABA");
}

// The wrap point written out code by code rather than by the test encoder
// (which mirrors the decoder's dictionary rules and so could share a wrong
// wrap): after the first literal every code adds an entry, so D - 258 more
// codes bring next to D, where it starts again at 257 and the codes are 8
// bits wide again. The entry defined at next = 257 is lost (256 is the clear
// code); the next one is 257, read here as the string being defined.
TEST(LwzAbCompressor, dictionaryWrapsWhenNextReachesItsSize) {
    for (int k = 0; k < 4; ++k) {
        const uint32_t dictSize = 512u << k;
        std::vector<uint8_t> stream{static_cast<uint8_t>(k)};
        uint64_t holder = 0;
        int bits = 0;
        uint32_t next = 257;
        kvtest::LwzTestEncoder::putCode(stream, holder, bits, 'a', next++);
        for (uint32_t i = 0; i < dictSize - 258; ++i)
            kvtest::LwzTestEncoder::putCode(stream, holder, bits, 'a', next++);
        ASSERT_EQ(next, dictSize);
        next = 257;                                                         // the wrap
        kvtest::LwzTestEncoder::putCode(stream, holder, bits, 'b', next++); // defines the lost entry 256
        kvtest::LwzTestEncoder::putCode(stream, holder, bits, 257, next++); // "b" + "b"
        kvtest::LwzTestEncoder::putCode(stream, holder, bits, next, next);  // end code 259
        if (bits > 0)
            stream.push_back(static_cast<uint8_t>(holder));

        const DecodeResult r = decode(stream);
        ASSERT_TRUE(r.ok) << "k=" << k;
        std::string expected(dictSize - 257, 'a');
        expected += "bbb";
        EXPECT_EQ(std::string(r.out.begin(), r.out.end()), expected) << "k=" << k;
    }
}

} // namespace
