/*
 * Checks the text conversions of the platform layer: floatToStr's general form of at most 15
 * significant digits, the floatToStrFixed and formatFloat pictures, integer text in decimal and
 * hex, the try, default and throwing parsers for integers and floats, trimming, ASCII case
 * folding, UTF-8 length and truncation, and the tolerance of sameValue. Most tests run a table of
 * cases through one function and stream the failing input into the message. The decimal separator
 * is either passed in or taken from a ScopedDecimalSeparator, which changes the default only for
 * its scope. The round-trip test ties the writer to the parser.
 */
#include <gtest/gtest.h>

#include "Platform/Exceptions.h"
#include "Platform/Text.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace plat;

namespace {

// One row of the general-format table: a double and the exact text floatToStr must give with '.'
// as the separator.
struct FloatCase {
    double v;
    const char* text;
};

TEST(FloatToStr, GeneralFormatTable) {
    // The rows show the rules: at most 15 significant digits, rounded (1/3 gives fifteen 3s, 2/3
    // ends in 7, 0.1 + 0.2 gives 0.3); negative zero prints as 0; no trailing zeros; exponent form
    // with an upper-case E, no plus sign and no padding for 1e-6 and smaller and for 1e15 and
    // larger, while 1e-5 and 999999999999999 stay in plain notation.
    const FloatCase cases[] = {
        {0.1, "0.1"},
        {100, "100"},
        {3535.5353, "3535.5353"},
        {0.026179938779914945, "0.0261799387799149"},
        {0, "0"},
        {-0.0, "0"},
        {30.0, "30"},
        {-2.5, "-2.5"},
        {1e-6, "1E-6"},
        {1e-5, "0.00001"},
        {1.5e20, "1.5E20"},
        {-1.5e-20, "-1.5E-20"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {123456789012345678.0, "1.23456789012346E17"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {9.9999999999999999, "10"},
    };
    // The streamed value names the failing row, since the table gives no index.
    for (const auto& c : cases)
        EXPECT_EQ(floatToStr(c.v, '.'), c.text) << "value " << c.v;
}

/// The value rounded exactly to 15 significant digits, as the C library
/// prints it, read back.
double exact15(double v) {
    // %.14e of any finite double needs at most about 23 characters, so 64 leaves room.
    char buf[64];
    // %.14e writes one digit before the point and 14 after, so 15 significant digits of the exact
    // binary value, rounded by the C library; strtod then makes it a double that can be compared
    // with another read-back.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    return std::strtod(buf, nullptr);
}

TEST(FloatToStr, FifteenDigitsOfTheExactValueForAnyDouble) {
    // Two different 15-digit decimals never read back as the same double,
    // so equal read-backs mean equal digits. Values from every exponent and
    // bit pattern; decimals of a few digits; and values lying exactly halfway
    // between two 15-digit decimals, where the shortest form of a value does
    // not tell which way the exact value rounds.
    std::mt19937_64 rng(20240601);
    // Edge values: the smallest subnormal, the smallest normal and the largest finite double, plus
    // decimals that lie near a rounding boundary at the 15th digit.
    std::vector<double> values = {5e-324,
                                  2.2250738585072014e-308,
                                  1.7976931348623157e308,
                                  0.5,
                                  1.0000000000000005,
                                  9.999999999999995,
                                  0.30000000000000004,
                                  1e23,
                                  4.35,
                                  8.55e-7};
    // Each round adds up to three values, so about 300000 values are checked.
    for (int i = 0; i < 100000; ++i) {
        // A random 64-bit pattern copied into a double covers every exponent, subnormals included;
        // NaN and infinity patterns are skipped because they have no digits to compare.
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v))
            values.push_back(v);
        // A multiple of 0.001 between -1000 and 1000: rng() % 2000001 is 0..2000000, minus 1000000
        // gives -1000000..1000000, then divided by 1000.
        values.push_back(static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000) / 1000.0);
        char tie[48];
        // Builds d.dddddddddddddd5e±x: a leading digit 1..9, 14 zero-padded digits, then a 5 as
        // the 16th significant digit. That decimal lies halfway between two 15-digit decimals,
        // with an exponent from -20 to 20. strtod gives the nearest double, which falls slightly
        // above or below the tie.
        std::snprintf(tie, sizeof tie, "%d.%014llu5e%d", static_cast<int>(1 + rng() % 9),
                      static_cast<unsigned long long>(rng() % 100000000000000ull),
                      static_cast<int>(rng() % 41) - 20);
        values.push_back(std::strtod(tie, nullptr));
    }
    // Every mismatch is counted, but only the first five are reported, so a broken formatter does
    // not flood the log.
    int mismatches = 0;
    for (double v : values) {
        const std::string text = floatToStr(v, '.');
        // Compared as doubles read back and not as strings, because floatToStr drops trailing
        // zeros and may choose plain notation, while the text from exact15 always uses exponent
        // form.
        if (std::strtod(text.c_str(), nullptr) != exact15(v) && ++mismatches <= 5)
            ADD_FAILURE() << "value " << v << " (bits " << std::hex << std::bit_cast<uint64_t>(v) << std::dec
                          << ") gives " << text;
    }
    EXPECT_EQ(mismatches, 0);
}

// Non-finite values print as upper-case words. Without an argument, the separator is the scoped
// default.
TEST(FloatToStr, NonFiniteAndSeparator) {
    EXPECT_EQ(floatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(floatToStr(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(floatToStr(-std::numeric_limits<double>::infinity()), "-INF");
    EXPECT_EQ(floatToStr(0.5, ','), "0,5");
    {
        ScopedDecimalSeparator sep(',');
        EXPECT_EQ(floatToStr(0.5), "0,5");
        EXPECT_EQ(floatToStr(1.5e20), "1,5E20");
    }
    // Once the ScopedDecimalSeparator is out of scope, the default separator is '.' again.
    EXPECT_EQ(floatToStr(0.5), "0.5");
}

// prec is the number of significant digits kept and digits the number written after the separator.
struct FixedCase {
    double v;
    int prec, digits;
    const char* text;
};

TEST(FloatToStrFixed, Table) {
    // The value is rounded first to prec significant digits, then to digits decimals. 123.456 to 4
    // digits is 123.5, padded to 123.50. The double for 1.005 lies slightly below 1.005, yet it
    // gives 1.01 because its 15-digit form 1.00500000000000 rounds half away from zero. -0.001
    // rounds to zero and loses its sign. 99.96 carries into 100.0.
    const FixedCase cases[] = {
        {123.456, 4, 2, "123.50"}, {1234.5678, 7, 4, "1234.5680"},
        {1.005, 15, 2, "1.01"}, // 15-digit decimal form rounds half away
        {-0.001, 15, 2, "0.00"},   {-2.345, 15, 1, "-2.3"},
        {2.25, 15, 1, "2.3"},      {0.0, 15, 3, "0.000"},
        {99.96, 15, 1, "100.0"},   {5, 15, 0, "5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToStrFixed(c.v, c.prec, c.digits, '.'), c.text)
            << c.v << " prec " << c.prec << " digits " << c.digits;
    // More integer digits than the precision: exponent form, still readable.
    const std::string big = floatToStrFixed(123456.0, 3, 2, '.');
    double back = 0;
    ASSERT_TRUE(tryStrToFloat(big, back, '.')) << big;
    // 123456 to 3 significant digits is 123000; the test fixes only the value read back, not the
    // text.
    EXPECT_DOUBLE_EQ(back, 123000.0);
    EXPECT_EQ(floatToStrFixed(1.5, 15, 2, ','), "1,50");
}

// A picture string, a value, and the text formatFloat must give with '.' as the separator.
struct PictureCase {
    const char* picture;
    double v;
    const char* text;
};

TEST(FormatFloat, PictureTable) {
    // '0' always writes a digit, '#' only a needed one, and integer digits beyond the picture are
    // still written (12345.678 with 0.00). Rounding is half away from zero (2.5 gives 3, -2.5
    // gives -3), and a value that rounds to zero drops its sign. Quoted text is copied. After ';'
    // comes a picture for negatives, used without a minus sign. E+ always writes the exponent's
    // sign, E- only a minus, and the zeros that follow set the minimum exponent width.
    const PictureCase cases[] = {
        {"000.00", -1, "-001.00"},
        {"000.000", 5.5, "005.500"},
        {"000.000", 123.4567, "123.457"},
        {"000.000", -5.25, "-005.250"},
        {"000.000", 1.5707963, "001.571"},
        {"###0.0##", 13.75, "13.75"},
        {"###0.0##", 45.1115485, "45.112"},
        {"###0.0##", 45.0, "45.0"},
        {"0.000", 2.5, "2.500"},
        {"####0.0 ", 12.34, "12.3 "},
        {"0.00", 12345.678, "12345.68"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0.0", -0.01, "0.0"},
        {"#.##", 0.5, ".5"},
        {"0.0' m'", 1.25, "1.3 m"},
        {"0.0;(0.0)", -1.25, "(1.3)"},
        {"00", 123, "123"},
        {"0.000000000E+00", 1234, "1.234000000E+03"},
        {"0.000000000E+00", -0.00123456789012, "-1.234567890E-03"},
        {"0.000000000E+00", 0, "0.000000000E+00"},
        {"0.000000000E+00", 9.9999999999999, "1.000000000E+01"},
        {"0.00E-0", 1234, "1.23E3"},
        {"0.00e-00", 0.0123, "1.23e-02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloat(c.picture, c.v, '.'), c.text) << "picture '" << c.picture << "' value " << c.v;
    EXPECT_EQ(formatFloat("000.000", 5.5, ','), "005,500");
}

// Padding adds zeros up to a minimum width that does not count the minus sign (-7 at width 3 gives
// -007) and never truncates; intToHex does the same with upper-case digits.
TEST(IntText, DecimalPaddedHex) {
    EXPECT_EQ(intToStr(-42), "-42");
    // The most negative int64 must print in full, although its magnitude does not fit in an int64.
    EXPECT_EQ(intToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
    EXPECT_EQ(intToStrPadded(7, 5), "00007");
    EXPECT_EQ(intToStrPadded(123456, 5), "123456");
    EXPECT_EQ(intToStrPadded(-7, 3), "-007");
    EXPECT_EQ(intToHex(0x1f, 4), "001F");
    EXPECT_EQ(intToHex(0xABCDEF, 2), "ABCDEF");
    // Width 0 still writes one digit for zero.
    EXPECT_EQ(intToHex(0, 0), "0");
}

// The text to parse, whether tryStrToInt must accept it, and the int32 it must store if it does.
struct IntCase {
    const char* text;
    bool ok;
    int32_t v;
};

TEST(TryStrToInt, Table) {
    // Spaces around the number are allowed, but not inside it. One optional sign is allowed. '$',
    // '0x' or '0X' starts hex, and a hex value of up to 32 bits wraps into int32 ($FFFFFFFF gives
    // -1), while a ninth hex digit fails. Decimal text outside the int32 range fails.
    const IntCase cases[] = {
        {"0", true, 0},
        {"  12", true, 12},
        {"12  ", true, 12},
        {"-12", true, -12},
        {"+12", true, 12},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"$1F", true, 31},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"-$10", true, -16},
        {"$FFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"1 2", false, 0},
        {"12a", false, 0},
        {"1.0", false, 0},
        {"--1", false, 0},
        {"+-1", false, 0},
    };
    for (const auto& c : cases) {
        // 777 is a sentinel: on failure the output must be left as it was.
        int32_t v = 777;
        EXPECT_EQ(tryStrToInt(c.text, v), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(v, c.v) << "'" << c.text << "'";
        } else {
            EXPECT_EQ(v, 777) << "output changed on failure for '" << c.text << "'";
        }
    }
    // strToIntDef returns the default instead of failing, and strToInt throws EConvertError. The
    // 64-bit parser takes the full int64 range, including values past 32 bits.
    EXPECT_EQ(strToIntDef("x", -5), -5);
    EXPECT_THROW(strToInt("2147483648"), EConvertError);
    int64_t big = 0;
    EXPECT_TRUE(tryStrToInt64("-9223372036854775808", big));
    EXPECT_EQ(big, std::numeric_limits<int64_t>::min());
    EXPECT_FALSE(tryStrToInt64("9223372036854775808", big));
    EXPECT_TRUE(tryStrToInt64("4294967296", big));
    EXPECT_EQ(big, 4294967296LL);
}

// The text, the separator to parse with, whether the text must be accepted, and the expected
// value.
struct FloatParseCase {
    const char* text;
    char sep;
    bool ok;
    double v;
};

TEST(TryStrToFloat, Table) {
    // Only the given separator counts as the decimal point; the other one makes the text fail, so
    // thousands separators are rejected. An exponent needs digits after the E. Infinity and NaN
    // words, hex and out-of-range values such as 1e999 are rejected.
    const FloatParseCase cases[] = {
        {"1.5", '.', true, 1.5},    {" 1.5 ", '.', true, 1.5},
        {"-1.5", '.', true, -1.5},  {"+1.5", '.', true, 1.5},
        {"1,5", ',', true, 1.5},    {"1.5", ',', false, 0},
        {"1,5", '.', false, 0},     {"1,000.5", '.', false, 0},
        {"1E-6", '.', true, 1e-6},  {"1.5e+20", '.', true, 1.5e20},
        {"2,5E3", ',', true, 2500}, {".5", '.', true, 0.5},
        {"", '.', false, 0},        {"  ", '.', false, 0},
        {"inf", '.', false, 0},     {"nan", '.', false, 0},
        {"INF", '.', false, 0},     {"1e", '.', false, 0},
        {"1.5x", '.', false, 0},    {"--1", '.', false, 0},
        {"1e999", '.', false, 0},   {"0x10", '.', false, 0},
    };
    for (const auto& c : cases) {
        double v = 777;
        EXPECT_EQ(tryStrToFloat(c.text, v, c.sep), c.ok) << "'" << c.text << "' sep '" << c.sep << "'";
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << "'" << c.text << "'";
        }
    }
    {
        // Inside this scope the default is ',', so "0.25" is no number and strToFloatDef falls
        // back to -1.
        ScopedDecimalSeparator sep(',');
        EXPECT_DOUBLE_EQ(strToFloat("0,25"), 0.25);
        EXPECT_DOUBLE_EQ(strToFloatDef("0.25", -1), -1);
    }
    EXPECT_THROW(strToFloat(""), EConvertError);
}

TEST(TryStrToFloatPointOrComma, EitherSeparatorWhateverTheUserFormat) {
    const struct {
        const char* text;
        bool ok;
        double v;
    } cases[] = {
        // clang-format off
        {"12.5",     true,  12.5},
        {"12,5",     true,  12.5},
        {" -0,25 ",  true,  -0.25},
        {"1E-6",     true,  1e-6},
        {"2,5E3",    true,  2500},
        {"7",        true,  7},
        {"1,000.5",  false, 0},
        {"1.000,5",  false, 0},
        {"",         false, 0},
        {"abc",      false, 0},
        {"NAN",      false, 0},
        {"1.5.",     false, 0},
        // clang-format on
    };
    // Every case runs under both user separators, which shows that the scoped default makes no
    // difference: a single '.' or ',' is the decimal point, but text with both, or with two
    // points, is rejected.
    for (char userSep : {'.', ','}) {
        ScopedDecimalSeparator scoped(userSep);
        for (const auto& c : cases) {
            double v = 777; // kept when the text is no number
            EXPECT_EQ(tryStrToFloatPointOrComma(c.text, v), c.ok)
                << "'" << c.text << "' user '" << userSep << "'";
            EXPECT_DOUBLE_EQ(v, c.ok ? c.v : 777) << "'" << c.text << "' user '" << userSep << "'";
        }
    }
}

TEST(FloatText, RoundTripThroughGeneralFormat) {
    // What floatToStr writes, tryStrToFloat reads back to 15 digits, with either separator.
    const double values[] = {0.1, 1.0 / 3, -123.456e-10, 6.02214076e23, 3535.5353, 1e-300};
    for (char sep : {'.', ','}) {
        for (double v : values) {
            const std::string s = floatToStr(v, sep);
            double back = 0;
            ASSERT_TRUE(tryStrToFloat(s, back, sep)) << s;
            // floatToStr keeps 15 significant digits, so the value read back is off by at most
            // half a unit in the 15th digit, which is below 1e-14 of the value.
            EXPECT_TRUE(sameValue(back, v, std::fabs(v) * 1e-14)) << s;
        }
    }
}

TEST(StringHelpers, TrimCaseAndUtf8) {
    // Tabs, CR/LF and other control characters such as \x01 are trimmed along with spaces. Case
    // folding covers only ASCII letters, so the two-byte é and É differ. startsText ignores case
    // and is false when the prefix is longer than the text.
    EXPECT_EQ(trim("\t a b \r\n"), "a b");
    EXPECT_EQ(trimLeft("  a "), "a ");
    EXPECT_EQ(trimRight("  a \x01"), "  a");
    EXPECT_EQ(trim(""), "");
    EXPECT_TRUE(sameText("CalRig", "CALRIG"));
    EXPECT_FALSE(sameText("CalRig", "CalRi"));
    EXPECT_FALSE(sameText("\xC3\xA9", "\xC3\x89")); // ASCII folding only
    EXPECT_TRUE(startsText("cal", "CalRig"));
    EXPECT_FALSE(startsText("CalRigX", "CalRig"));
    EXPECT_EQ(upperAscii("abZ1"), "ABZ1");
    EXPECT_EQ(lowerAscii("ABz1"), "abz1");

    // The string is 1 + 2 + 3 = 6 bytes holding three code points. Truncation keeps at most the
    // given number of bytes without splitting a sequence, so a limit of 5 or 4 keeps "a" and é (3
    // bytes) and a limit of 2 keeps only "a".
    const std::string s = "a\xC3\xA9\xE2\x82\xAC"; // a, e-acute, euro
    EXPECT_EQ(utf8Length(s), 3u);
    EXPECT_EQ(utf8Truncate(s, 6), s);
    EXPECT_EQ(utf8Truncate(s, 5), "a\xC3\xA9");
    EXPECT_EQ(utf8Truncate(s, 4), "a\xC3\xA9");
    EXPECT_EQ(utf8Truncate(s, 2), "a");
    EXPECT_EQ(utf8Truncate(s, 0), "");
}

// With an epsilon, a difference of 1e-10 passes and one of 1e-3 fails. The default tolerance lies
// between 1e-13 and 1e-11 and gives the same results near 0 as near 1. NaN never matches NaN.
TEST(SameValue, DefaultAndGivenEpsilon) {
    EXPECT_TRUE(sameValue(3535.5353, 3535.5353 + 1e-10, 1e-6));
    EXPECT_FALSE(sameValue(3535.5353, 3535.5363, 1e-6));
    EXPECT_TRUE(sameValue(1.0, 1.0 + 1e-13));
    EXPECT_FALSE(sameValue(1.0, 1.0 + 1e-11));
    EXPECT_TRUE(sameValue(0.0, 1e-13));
    EXPECT_FALSE(sameValue(0.0, 1e-11));
    EXPECT_FALSE(sameValue(std::nan(""), std::nan("")));
}

} // namespace
