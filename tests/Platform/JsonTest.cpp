/*
 * Tests the JSON tree, its compact writer and its parser. Objects keep pairs in insertion order
 * and allow duplicate names, lookups return the first pair of a name, and a parsed number keeps
 * the text it was read with. Output goes into a string through a JsonWriter, either from a whole
 * tree or through a JsonStreamObject that writes members as they are added and keeps none of them.
 * Parsing returns null for malformed text but accepts raw control characters and stray backslashes
 * from older files. The typed getters convert numbers and numeric strings only when the value fits
 * the asked type.
 */
#include <gtest/gtest.h>

#include "Platform/Json.h"

#include <cmath>
#include <string>

using namespace plat;

namespace {

TEST(JsonWrite, CompactInsertionOrderDuplicatesKept) {
    JsonObject o;
    // A plain string argument adds a string value, so "1" is written quoted.
    o.addPair("z", "1");
    o.addPair("a", std::make_unique<JsonNumber>(12.5));
    // A second "z" is appended, not merged with the first.
    o.addPair("z", std::make_unique<JsonNumber>(int64_t{-3}));
    auto arr = std::make_unique<JsonArray>();
    // add returns the array, so calls chain.
    arr->add("x").add(std::make_unique<JsonBool>(true)).add(std::make_unique<JsonNull>());
    arr->add(std::make_unique<JsonObject>());
    o.addPair("arr", std::move(arr));
    o.addPair("e", std::make_unique<JsonArray>());
    EXPECT_EQ(o.toString(), "{\"z\":\"1\",\"a\":12.5,\"z\":-3,\"arr\":[\"x\",true,null,{}],\"e\":[]}");
    EXPECT_EQ(o.count(), 5u);
    EXPECT_EQ(o.get("z")->value(), "1"); // the first pair of that name

    // removePair takes out the first pair of that name and hands it back, which makes the second
    // "z" the one get() finds.
    JsonPtr removed = o.removePair("z");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value(), "1");
    EXPECT_EQ(o.get("z")->value(), "-3");
    EXPECT_EQ(o.nameAt(0), "a");
    EXPECT_EQ(o.removePair("nothing"), nullptr);
    EXPECT_EQ(o.get("nothing"), nullptr);
    EXPECT_NE(o.getArray("arr"), nullptr);
    // The typed getters return null when the value is of another kind.
    EXPECT_EQ(o.getObject("arr"), nullptr);

    auto copy = o.clone();
    // clone gives a separate tree that writes the same text.
    EXPECT_EQ(copy->toString(), o.toString());
}

TEST(JsonWrite, NumbersUseGeneralDigitsWithPoint) {
    // Doubles are written with 15 significant digits, so 0.026179938779914945 becomes
    // 0.0261799387799149.
    EXPECT_EQ(JsonNumber(0.026179938779914945).toString(), "0.0261799387799149");
    EXPECT_EQ(JsonNumber(30.0).toString(), "30");
    // Small values use an upper-case E with no padded exponent.
    EXPECT_EQ(JsonNumber(1e-6).toString(), "1E-6");
    EXPECT_EQ(JsonNumber(int32_t{7}).toString(), "7");
    // Not a JSON number: written as null so that the file can still be read.
    EXPECT_EQ(JsonNumber(std::nan("")).toString(), "null");
    // The text written for an infinity must still parse inside an array.
    EXPECT_NE(parseJson("[" + JsonNumber(-INFINITY).toString() + "]"), nullptr);
}

TEST(JsonWrite, StringEscapes) {
    std::string out;
    writeJsonString(out, std::string("q\" b\\ n\n r\r t\t b\b f\f c\x01 d\x1f / \xC3\xA9 \x7f", 33));
    EXPECT_EQ(out, "\"q\\\" b\\\\ n\\n r\\r t\\t b\\b f\\f c\\u0001 d\\u001F / \xC3\xA9 \x7f\"");
    out.clear();
    // The explicit length keeps the NUL byte, which a C string would end at.
    writeJsonString(out, std::string("\0", 1));
    EXPECT_EQ(out, "\"\\u0000\"");
}

TEST(JsonWrite, EscapesAtTheEdgesOfUnescapedRuns) {
    const struct {
        std::string in;
        const char* out;
    } cases[] = {
        {"", R"("")"},
        {"\"", R"("\"")"},
        {"\"\"", R"("\"\"")"},
        {"\"start", R"("\"start")"},
        {"end\\", R"("end\\")"},
        {"a\nb\tc", R"("a\nb\tc")"},
        {"\r\n\r\n", R"("\r\n\r\n")"},
        {std::string(300, 'x') + "\x02" + std::string(300, 'y'), nullptr}, // long runs: compared below
        {"caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
    };
    for (const auto& c : cases) {
        // The prefix shows that writeJsonString appends to the string instead of replacing it.
        std::string out = "prefix:";
        writeJsonString(out, c.in);
        const std::string want =
            "prefix:" + (c.out ? std::string(c.out)
                               : "\"" + std::string(300, 'x') + "\\u0002" + std::string(300, 'y') + "\"");
        EXPECT_EQ(out, want) << "input of " << c.in.size() << " bytes: " << c.in.substr(0, 20);
    }
}

/// A document with every kind of value, nested objects and arrays, names and
/// texts that need escapes, and duplicate names.
void sampleMembers(JsonObject& o) {
    // Filled both into a tree and into a stream object so that the two texts can be compared.
    o.addPair("name", "text \"quoted\"\n");
    o.addPair("num", std::make_unique<JsonNumber>(12.5));
    o.addPair("int", std::make_unique<JsonNumber>(int64_t{-3}));
    o.addPair("t", std::make_unique<JsonBool>(true));
    o.addPair("n", std::make_unique<JsonNull>());
    auto arr = std::make_unique<JsonArray>();
    arr->add("x").add(std::make_unique<JsonObject>()).add(std::make_unique<JsonArray>());
    auto inner = std::make_unique<JsonObject>();
    inner->addPair("k\\", "v");
    arr->add(std::move(inner));
    o.addPair("arr", std::move(arr));
    o.addPair("name", "again");
}

TEST(JsonWrite, WriterAndStreamObjectGiveTheTreesText) {
    JsonObject tree;
    sampleMembers(tree);
    // The array holds the tree twice, once from value(tree) and once streamed, then an empty
    // object.
    const std::string want = "{\"list\":[" + tree.toString() + "," + tree.toString() + ",{}],\"last\":1}";

    // The writer alone, and a stream object handed to a writer of members.
    std::string byWriter;
    {
        JsonWriter w(byWriter);
        w.beginObject();
        w.key("list");
        w.beginArray();
        w.value(tree);
        {
            // The stream object's scope ends before the next element begins, and the expected text
            // shows its members closed there as one full object.
            JsonStreamObject streamed(w);
            sampleMembers(streamed);
            EXPECT_EQ(streamed.count(), 0u) << "a stream object keeps nothing";
        }
        w.beginObject();
        w.endObject();
        w.endArray();
        w.key("last");
        // number() writes its text as given, with no conversion.
        w.number("1");
        w.endObject();
    }
    EXPECT_EQ(byWriter, want);

    std::string parts;
    JsonWriter w(parts);
    w.beginArray();
    w.string("a\"b");
    w.boolean(false);
    w.null();
    w.number("-0.5");
    w.endArray();
    EXPECT_EQ(parts, R"(["a\"b",false,null,-0.5])");
}

TEST(JsonParse, EscapesRoundTrip) {
    std::string all;
    // Every ASCII byte from 1 to 127 plus a 2-, 3- and 4-byte UTF-8 character, used as both name
    // and value.
    for (int c = 1; c < 0x80; ++c)
        all.push_back(static_cast<char>(c));
    all += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    JsonObject o;
    o.addPair(all, all);
    auto back = parseJsonObject(o.toString());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nameAt(0), all);
    EXPECT_EQ(back->valueAt(0)->value(), all);
    // Writing the parsed tree gives back exactly the first text.
    EXPECT_EQ(back->toString(), o.toString());
}

TEST(JsonParse, CommentSurvivesRepeatedSaveLoad) {
    // Quotes, backslashes and a trailing backslash must not gain or lose escapes over five save
    // and load cycles.
    const std::string comment = "He said \"ok\" at C:\\logs\\ \\\" end\\";
    std::string text;
    {
        JsonObject o;
        o.addPair("Comment", comment);
        text = o.toString();
    }
    for (int i = 0; i < 5; ++i) {
        auto o = parseJsonObject(text);
        ASSERT_TRUE(o) << text;
        ASSERT_EQ(o->get("Comment")->value(), comment) << "cycle " << i;
        text = o->toString();
    }
}

TEST(JsonParse, StandardEscapesAndUnicode) {
    auto v = parseJson(R"("a\"b\\c\/d\n\r\t\b\f\u00e9\u20AC\ud83d\ude00")");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->value(), "a\"b\\c/d\n\r\t\b\f\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // Lone surrogates become the replacement character.
    EXPECT_EQ(parseJson(R"("\ud800x")")->value(), "\xEF\xBF\xBDx");
}

TEST(JsonParse, LenientForOlderFiles) {
    // Raw CR LF and tab inside a string (a cached tool reply).
    auto o = parseJsonObject("{\"Reply\":\"[000]\r\nOK\t\x01\"}");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->get("Reply")->value(), "[000]\r\nOK\t\x01");
    // Raw backslashes that start no escape stay as they are.
    o = parseJsonObject(R"({"Path":"C:\Data\qz\x.cal","U":"\u12","Q":"say \"hi\""})");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->get("Path")->value(), "C:\\Data\\qz\\x.cal");
    EXPECT_EQ(o->get("U")->value(), "\\u12");
    EXPECT_EQ(o->get("Q")->value(), "say \"hi\"");
    // Written back in standard form, the same values come back.
    auto again = parseJsonObject(o->toString());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get("Path")->value(), "C:\\Data\\qz\\x.cal");
}

TEST(JsonParse, DocumentsAndValues) {
    // A byte order mark and whitespace around the document are skipped, and both "a" pairs are
    // kept.
    auto v = parseJson("\xEF\xBB\xBF \r\n {\"a\" : [ 1 , -2.5e3 , true , false , null ] , \"a\":{}} \n");
    ASSERT_TRUE(v);
    ASSERT_TRUE(v->isObject());
    auto* o = static_cast<JsonObject*>(v.get());
    EXPECT_EQ(o->count(), 2u);
    // The number -2.5e3 is written back in its own text, not reformatted.
    EXPECT_EQ(o->toString(), "{\"a\":[1,-2.5e3,true,false,null],\"a\":{}}");
    // getArray finds the first "a", which holds the array.
    JsonArray* a = o->getArray("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->get(1)->value(), "-2.5e3"); // a number keeps its text
    // An index past the end gives null.
    EXPECT_EQ(a->get(9), nullptr);

    auto num = parseJson("12.5");
    ASSERT_TRUE(num);
    EXPECT_TRUE(num->isNumber());
    EXPECT_EQ(num->toString(), "12.5");
    EXPECT_EQ(num->value(), "12.5");
    EXPECT_EQ(parseJson("\"s\"")->toString(), "\"s\"");
    EXPECT_TRUE(parseJson(" null ")->isNull());
    // parseJsonObject returns null when the document is valid but not an object.
    EXPECT_EQ(parseJsonObject("[1]"), nullptr);
}

TEST(JsonParse, GarbageGivesNull) {
    // Trailing commas, unquoted names, half numbers, content after the document, a cut byte order
    // mark and unclosed nesting all count as garbage.
    const char* bad[] = {"",         "   ",      "{",         "{\"a\":1,}", "[1,]",   "{\"a\" 1}", "{a:1}",
                         "[1 2]",    "tru",      "nul",       "\"open",     "01x",    "-",         "1.",
                         ".5",       "1e",       "{} {}",     "{\"a\":1}x", "[\"a\\", "+1",        "NaN",
                         "'single'", "\xEF\xBB", "{\"a\":[}", "[[[[[[[[[["};
    for (const char* text : bad)
        EXPECT_EQ(parseJson(text), nullptr) << "'" << text << "'";
    EXPECT_EQ(parseJson(std::string(100000, '[')), nullptr); // deep nesting: no stack overflow
}

TEST(JsonTyped, NumbersAndNumericStrings) {
    auto o = parseJsonObject(
        R"({"n":12.5,"s":"12.5","i":"42","ni":42,"f":"12,5","w":"x","b":true,"e":"1E3","neg":-7,
        "big":"3000000000","whole":12.0})");
    ASSERT_TRUE(o);
    double d = 0;
    EXPECT_TRUE(o->get("n")->tryGetDouble(d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_TRUE(o->get("s")->tryGetDouble(d));
    EXPECT_DOUBLE_EQ(d, 12.5);
    EXPECT_TRUE(o->get("e")->tryGetDouble(d));
    EXPECT_DOUBLE_EQ(d, 1000);
    // "12,5" is rejected; only '.' marks a fraction in numeric strings.
    EXPECT_FALSE(o->get("f")->tryGetDouble(d)); // strings hold numbers with '.'
    EXPECT_FALSE(o->get("w")->tryGetDouble(d));
    EXPECT_FALSE(o->get("b")->tryGetDouble(d));
    int32_t i = 0;
    EXPECT_TRUE(o->get("i")->tryGetInt(i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(o->get("ni")->tryGetInt(i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(o->get("neg")->tryGetInt(i));
    EXPECT_EQ(i, -7);
    // 12.0 has no fraction, so it converts to an int, while 12.5 and the string "12.5" do not.
    EXPECT_TRUE(o->get("whole")->tryGetInt(i));
    EXPECT_EQ(i, 12);
    EXPECT_FALSE(o->get("n")->tryGetInt(i));
    EXPECT_FALSE(o->get("s")->tryGetInt(i));
    // 3000000000 is above the int32 maximum of 2147483647 but fits an int64.
    EXPECT_FALSE(o->get("big")->tryGetInt(i));
    int64_t l = 0;
    EXPECT_TRUE(o->get("big")->tryGetInt64(l));
    EXPECT_EQ(l, 3000000000LL);
    bool b = false;
    EXPECT_TRUE(o->get("b")->tryGetBool(b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(o->get("n")->tryGetBool(b));
    // get returns the base type; "n" was parsed as a number, so the cast reaches asDouble.
    auto* n = static_cast<JsonNumber*>(o->get("n"));
    EXPECT_DOUBLE_EQ(n->asDouble(), 12.5);
}

} // namespace
