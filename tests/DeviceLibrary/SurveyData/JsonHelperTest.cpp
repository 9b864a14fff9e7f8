// JSON value readers: the string form the station objects write, bare
// numbers, escapes, decimal separators and missing values.
#include <gtest/gtest.h>

#include <memory>

#include "DeviceLibrary/SurveyData/JsonHelper.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

// A failed parse is reported together with its text but still returns the null pointer. The
// readers tested below treat a null object as a missing value.
std::unique_ptr<plat::JsonObject> parse(const std::string& text) {
    auto obj = plat::parseJsonObject(text);
    EXPECT_NE(obj, nullptr) << text;
    return obj;
}

// One row of the double-reader table: the JSON source text and the value expected for key "Depth".
struct DoubleCase {
    const char* json;
    double expected;
};

// Strings and bare numbers are both read, a decimal comma is accepted, and every other kind
// (empty, unparsable, "NAN", boolean, null, object or missing key) gives 0. When a key appears
// twice, the first pair wins.
TEST(JsonHelper, readDouble_table) {
    const DoubleCase cases[] = {
        {R"({"Depth":"12.5"})", 12.5},
        {R"({"Depth":12.5})", 12.5}, // a bare number is read whole, not as "2."
        {R"({"Depth":7})", 7},       // not 0
        {R"({"Depth":-0.25})", -0.25},
        {R"({"Depth":"1E-6"})", 1e-6},
        {R"({"Depth":"12,5"})", 12.5}, // written under a decimal comma
        {R"({"Depth":" 3.5 "})", 3.5},
        {R"({"Depth":""})", 0},
        {R"({"Depth":"abc"})", 0},
        {R"({"Depth":"NAN"})", 0},
        {R"({"Depth":true})", 0},
        {R"({"Depth":null})", 0},
        {R"({"Depth":{"a":"1"}})", 0},
        {R"({"Other":"4"})", 0},
        {R"({"Depth":"1.5","Depth":"2.5"})", 1.5}, // the first pair of the key
    };
    for (const auto& c : cases) {
        auto obj = parse(c.json);
        EXPECT_DOUBLE_EQ(dReadJSONDouble("Depth", obj.get()), c.expected) << c.json;
    }
    EXPECT_EQ(dReadJSONDouble("Depth", nullptr), 0);
    plat::JsonArray notAnObject;
    // A JSON value that is not an object gives 0, just as a null pointer does.
    EXPECT_EQ(dReadJSONDouble("Depth", &notAnObject), 0);
}

TEST(JsonHelper, readDouble_ignoresUserDecimalSeparator) {
    auto obj = parse(R"({"A":"0.5","B":"0,5"})");
    // Both "0.5" and "0,5" read as 0.5 under either user separator, so reading a file does not
    // depend on that setting.
    for (char sep : {'.', ','}) {
        plat::ScopedDecimalSeparator scoped(sep);
        EXPECT_DOUBLE_EQ(dReadJSONDouble("A", obj.get()), 0.5) << sep;
        EXPECT_DOUBLE_EQ(dReadJSONDouble("B", obj.get()), 0.5) << sep;
    }
}

// The int reader accepts exactly the 32-bit signed range: "2147483648" gives 0 rather than
// wrapping to a negative value. A fractional string such as "12.5" also gives 0 instead of being
// cut to 12.
TEST(JsonHelper, readInt_table) {
    const struct {
        const char* json;
        int32_t expected;
    } cases[] = {
        {R"({"N":"42"})", 42},
        {R"({"N":"-7"})", -7},
        {R"({"N":42})", 42},
        {R"({"N":5})", 5},
        {R"({"N":"2147483647"})", 2147483647},
        {R"({"N":"2147483648"})", 0}, // beyond 32 bits
        {R"({"N":"-2147483648"})", -2147483647 - 1},
        {R"({"N":"12.5"})", 0},
        {R"({"N":""})", 0},
        {R"({"N":false})", 0},
        {R"({"M":"1"})", 0},
    };
    for (const auto& c : cases) {
        auto obj = parse(c.json);
        EXPECT_EQ(iReadJSONInt("N", obj.get()), c.expected) << c.json;
    }
    EXPECT_EQ(iReadJSONInt("N", nullptr), 0);
}

// The unsigned reader takes 0 to 4294967295. One past that, and any negative text, give 0.
TEST(JsonHelper, readUInt_takesTheWholeUnsignedRange) {
    auto obj = parse(R"({"A":"4294967295","B":"4294967296","C":"-1","D":"6684672"})");
    EXPECT_EQ(iReadJSONUInt("A", obj.get()), 4294967295u);
    EXPECT_EQ(iReadJSONUInt("B", obj.get()), 0u);
    EXPECT_EQ(iReadJSONUInt("C", obj.get()), 0u);
    EXPECT_EQ(iReadJSONUInt("D", obj.get()), 6684672u);
}

// Escapes are decoded. Numbers and booleans give their literal text, while null, an empty string
// and a missing key all give "".
TEST(JsonHelper, readString_decodesAndHandlesOtherKinds) {
    auto obj = parse(R"({"S":"a \"quoted\" C:\\path\nline","N":12.5,"B":true,"Z":null,"E":"","X":"x"})");
    EXPECT_EQ(sReadJSONString("S", obj.get()), "a \"quoted\" C:\\path\nline");
    EXPECT_EQ(sReadJSONString("N", obj.get()), "12.5");
    EXPECT_EQ(sReadJSONString("B", obj.get()), "true");
    EXPECT_EQ(sReadJSONString("Z", obj.get()), "");
    EXPECT_EQ(sReadJSONString("E", obj.get()), "");
    EXPECT_EQ(sReadJSONString("X", obj.get()), "x"); // one character is kept
    EXPECT_EQ(sReadJSONString("missing", obj.get()), "");
    EXPECT_EQ(sReadJSONString("S", nullptr), "");
    // sReadJSONPairString decodes a pair's value the same way as a lookup by key does.
    EXPECT_EQ(sReadJSONPairString(obj->pairs()[0]), "a \"quoted\" C:\\path\nline");
    // Containers have no text of their own: their JSON never becomes a name.
    auto containers = parse(R"({"O":{"a":"b"},"A":["x"]})");
    EXPECT_EQ(sReadJSONString("O", containers.get()), "");
    EXPECT_EQ(sReadJSONString("A", containers.get()), "");
}

TEST(JsonHelper, commentWithQuotesAndBackslashes_survivesRepeatedSaveAndLoad) {
    const std::string comment = R"(He said "stop" at C:\data\run 1 \" and \\)";
    std::string text;
    std::string current = comment;
    // Each cycle stores the text decoded in the cycle before. If writing and reading did not undo
    // each other exactly, the quotes and backslashes would grow or shrink from cycle to cycle and
    // the comparison would fail.
    for (int cycle = 0; cycle < 5; ++cycle) {
        plat::JsonObject obj;
        obj.addPair("Comment", current);
        text = obj.toString();
        auto back = plat::parseJsonObject(text);
        ASSERT_NE(back, nullptr) << text;
        current = sReadJSONString("Comment", back.get());
        EXPECT_EQ(current, comment) << "cycle " << cycle;
    }
}

TEST(JsonHelper, olderFileWithRawControlCharactersReadsItsText) {
    // Older writers escaped only the double quote and kept CR, LF and '\' raw.
    auto obj = plat::parseJsonObject("{\"Comment\":\"line 1\r\nline 2\"}");
    ASSERT_NE(obj, nullptr);
    // The parser accepts raw CR and LF inside a string, and the reader returns them unchanged.
    EXPECT_EQ(sReadJSONString("Comment", obj.get()), "line 1\r\nline 2");
}

// Typed reads return false and leave the out value as it was on failure. Unlike dReadJSONDouble,
// they reject a comma string such as "12,5".
TEST(JsonHelper, typedReads_acceptNumbersAndPointStringsOnly) {
    auto obj = parse(R"({"A":"12.5","B":12.5,"C":"12,5","D":"x","I":"7","J":7,"K":"7.5"})");
    double d = -1;
    EXPECT_TRUE(bTryReadJSONTypedDouble("A", obj.get(), d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_TRUE(bTryReadJSONTypedDouble("B", obj.get(), d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    d = -1;
    EXPECT_FALSE(bTryReadJSONTypedDouble("C", obj.get(), d));
    EXPECT_FALSE(bTryReadJSONTypedDouble("D", obj.get(), d));
    EXPECT_FALSE(bTryReadJSONTypedDouble("missing", obj.get(), d));
    // After three failed reads, d still holds the -1 it had before them.
    EXPECT_EQ(d, -1);
    int32_t i = -1;
    EXPECT_TRUE(bTryReadJSONTypedInt("I", obj.get(), i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(bTryReadJSONTypedInt("J", obj.get(), i));
    EXPECT_EQ(i, 7);
    EXPECT_FALSE(bTryReadJSONTypedInt("missing", nullptr, i));
}

// The writers use a point under either separator and an upper-case E for exponents.
TEST(JsonHelper, numberTexts_alwaysUseAPoint) {
    for (char sep : {'.', ','}) {
        plat::ScopedDecimalSeparator scoped(sep);
        EXPECT_EQ(sJSONRealText(0.5), "0.5") << sep;
        EXPECT_EQ(sJSONRealText(3535.5353), "3535.5353") << sep;
        EXPECT_EQ(sJSONRealText(-1.25e-7), "-1.25E-7") << sep;
        EXPECT_EQ(sJSONIntText(-2147483648LL), "-2147483648") << sep;
        plat::JsonObject obj;
        vAddJSONReal(obj, "V", 1.0 / 3);
        // A third is written as a quoted string with 15 significant digits.
        EXPECT_EQ(obj.toString(), R"({"V":"0.333333333333333"})") << sep;
    }
}

} // namespace
