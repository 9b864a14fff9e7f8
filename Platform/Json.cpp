/*
 * Writes and parses JSON text. Values form a class tree (null, bool, number, string, array,
 * object); each writes itself into a string and clones itself deeply, and numbers keep their text
 * so nothing is lost until a tryGet method converts it. JsonWriter instead streams tokens straight
 * to its output, keeping a stack of "container still empty" flags to place commas, and
 * JsonStreamObject ties one object's braces to its own lifetime. The Parser is recursive descent
 * over a string_view and returns null on any error; parseJson also turns exceptions into null.
 */
#include "Platform/Json.h"

#include "Platform/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace plat {

// ---------------------------------------------------------------- writing

void writeJsonString(std::string& out, std::string_view s) {
    static const char kHex[] = "0123456789ABCDEF";
    out.push_back('"');
    // Runs of characters that need no escape are appended whole.
    size_t run = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes 0x80 and up pass because c is unsigned, so UTF-8 sequences are copied byte for
        // byte; 0x7F also passes unescaped.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue; // non-ASCII stays raw UTF-8
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out.push_back(kHex[(c >> 4) & 0xF]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(s.data() + run, s.size() - run);
    out.push_back('"');
}

// Called before every key and value. After a key the colon already separates, so only the flag is
// cleared; at top level (empty stack) nothing is written. Otherwise a comma precedes all but the
// first item: for [1,2] the first call finds true and writes nothing, the second finds false and
// writes the comma.
void JsonWriter::separate() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_empty.empty())
        return;
    if (!m_empty.back())
        m_out.push_back(',');
    m_empty.back() = false;
}

void JsonWriter::beginObject() {
    separate();
    m_out.push_back('{');
    m_empty.push_back(true);
}

// Pops without checking, so every endObject must match an earlier beginObject, and an object must
// end before its parent does.
void JsonWriter::endObject() {
    m_out.push_back('}');
    m_empty.pop_back();
}

void JsonWriter::beginArray() {
    separate();
    m_out.push_back('[');
    m_empty.push_back(true);
}

void JsonWriter::endArray() {
    m_out.push_back(']');
    m_empty.pop_back();
}

// separate here marks the container non-empty, so the value that follows consumes m_afterKey and
// leaves the flag alone.
void JsonWriter::key(std::string_view name) {
    separate();
    writeJsonString(m_out, name);
    m_out.push_back(':');
    m_afterKey = true;
}

void JsonWriter::string(std::string_view s) {
    separate();
    writeJsonString(m_out, s);
}

// The text is appended unchecked; the caller must pass valid JSON number text.
void JsonWriter::number(std::string_view text) {
    separate();
    m_out.append(text);
}

void JsonWriter::boolean(bool b) {
    separate();
    m_out.append(b ? "true" : "false");
}

void JsonWriter::null() {
    separate();
    m_out.append("null");
}

void JsonWriter::value(const JsonValue& v) {
    separate();
    v.write(m_out);
}

// The object opens here and closes in the destructor, so nested stream objects must be destroyed
// innermost first.
JsonStreamObject::JsonStreamObject(JsonWriter& writer) : m_writer(writer) {
    m_writer.beginObject();
}

JsonStreamObject::~JsonStreamObject() {
    m_writer.endObject();
}

// A null pointer writes null, matching how JsonObject::addPair stores a JsonNull.
JsonObject& JsonStreamObject::addPair(std::string name, JsonPtr v) {
    m_writer.key(name);
    if (v)
        m_writer.value(*v);
    else
        m_writer.null();
    return *this;
}

JsonObject& JsonStreamObject::addPair(std::string name, std::string s) {
    m_writer.key(name);
    m_writer.string(s);
    return *this;
}

std::string JsonValue::toString() const {
    std::string s;
    write(s);
    return s;
}

// The base version returns the JSON text itself, so a string value comes back quoted and escaped.
std::string JsonValue::value() const {
    return toString();
}

// Accepts a number or a string holding one; the separator is always '.', whatever the user's
// locale.
bool JsonValue::tryGetDouble(double& out) const {
    if (const auto* n = dynamic_cast<const JsonNumber*>(this))
        return tryStrToFloat(n->text(), out, '.');
    if (const auto* s = dynamic_cast<const JsonString*>(this))
        return tryStrToFloat(s->get(), out, '.');
    return false;
}

// A string must hold plain integer text; a number is tried as integer text first, then as a whole
// float.
bool JsonValue::tryGetInt64(int64_t& out) const {
    if (const auto* s = dynamic_cast<const JsonString*>(this))
        return tryStrToInt64(s->get(), out);
    const auto* n = dynamic_cast<const JsonNumber*>(this);
    if (!n)
        return false;
    if (tryStrToInt64(n->text(), out))
        return true;
    // A number written with a fraction or exponent that is still whole (12.0, 1E3).
    double d = 0;
    // 1E3 parses as 1000 and is accepted; 12.5 fails the trunc test. The ±9.2e18 bounds keep the
    // cast inside int64's range of about ±9.22e18.
    if (!tryStrToFloat(n->text(), d, '.') || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18)
        return false;
    out = static_cast<int64_t>(d);
    return true;
}

// Values outside int32, e.g. 3000000000, return false and leave out unchanged.
bool JsonValue::tryGetInt(int32_t& out) const {
    int64_t v = 0;
    if (!tryGetInt64(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Besides real booleans, only strings matching "true" or "false" by sameText are accepted; numbers
// such as 0 and 1 are not.
bool JsonValue::tryGetBool(bool& out) const {
    if (isBool()) {
        out = kind() == Kind::True;
        return true;
    }
    if (const auto* s = dynamic_cast<const JsonString*>(this)) {
        if (sameText(s->get(), "true")) {
            out = true;
            return true;
        }
        if (sameText(s->get(), "false")) {
            out = false;
            return true;
        }
    }
    return false;
}

void JsonNull::write(std::string& out) const {
    out += "null";
}
JsonPtr JsonNull::clone() const {
    return std::make_unique<JsonNull>();
}

void JsonBool::write(std::string& out) const {
    out += get() ? "true" : "false";
}
JsonPtr JsonBool::clone() const {
    return std::make_unique<JsonBool>(get());
}

namespace {
// JSON has no NaN or infinity: such values are written as null so the file stays readable.
std::string numberText(double v) {
    return std::isfinite(v) ? floatToStr(v, '.') : std::string("null");
}
} // namespace

// The text is made once here; a NaN or infinity is stored as the text null.
JsonNumber::JsonNumber(double v) : JsonValue(Kind::Number), m_text(numberText(v)) {}
JsonNumber::JsonNumber(int64_t v) : JsonValue(Kind::Number), m_text(intToStr(v)) {}

// Text that does not parse (e.g. the null stored for a non-finite value) yields NaN rather than
// failing.
double JsonNumber::asDouble() const {
    double d = 0;
    return tryStrToFloat(m_text, d, '.') ? d : std::numeric_limits<double>::quiet_NaN();
}

void JsonNumber::write(std::string& out) const {
    out += m_text;
}
// The copy keeps the exact text, so a parsed 1.50 is written back as 1.50.
JsonPtr JsonNumber::clone() const {
    return std::make_unique<JsonNumber>(m_text);
}

void JsonString::write(std::string& out) const {
    writeJsonString(out, m_value);
}
JsonPtr JsonString::clone() const {
    return std::make_unique<JsonString>(m_value);
}

JsonArray& JsonArray::add(JsonPtr v) {
    // A null pointer is stored as JsonNull, so every item is non-null; write and clone dereference
    // items without checking.
    m_items.push_back(v ? std::move(v) : std::make_unique<JsonNull>());
    return *this;
}

JsonArray& JsonArray::add(const std::string& s) {
    return add(std::make_unique<JsonString>(s));
}

void JsonArray::write(std::string& out) const {
    out.push_back('[');
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (i)
            out.push_back(',');
        m_items[i]->write(out);
    }
    out.push_back(']');
}

JsonPtr JsonArray::clone() const {
    auto a = std::make_unique<JsonArray>();
    for (const auto& v : m_items)
        a->add(v->clone());
    return a;
}

JsonObject& JsonObject::addPair(std::string name, JsonPtr v) {
    // Names are not checked for duplicates: a second pair with the same name is appended, and get
    // finds only the first.
    m_pairs.emplace_back(std::move(name), v ? std::move(v) : std::make_unique<JsonNull>());
    return *this;
}

JsonObject& JsonObject::addPair(std::string name, std::string s) {
    return addPair(std::move(name), std::make_unique<JsonString>(std::move(s)));
}

JsonObject& JsonObject::addPair(std::string name, const char* s) {
    return addPair(std::move(name), std::make_unique<JsonString>(s ? std::string(s) : std::string()));
}

// Linear search in insertion order; returns a pointer still owned by this object.
JsonValue* JsonObject::get(std::string_view name) const {
    for (const auto& p : m_pairs)
        if (p.first == name)
            return p.second.get();
    return nullptr;
}

// The kind is checked before the static_cast, so a pair of another type gives null rather than a
// bad cast.
JsonObject* JsonObject::getObject(std::string_view name) const {
    JsonValue* v = get(name);
    return v && v->isObject() ? static_cast<JsonObject*>(v) : nullptr;
}

JsonArray* JsonObject::getArray(std::string_view name) const {
    JsonValue* v = get(name);
    return v && v->isArray() ? static_cast<JsonArray*>(v) : nullptr;
}

// Only the first pair with that name is removed; ownership passes to the caller, null when absent.
JsonPtr JsonObject::removePair(std::string_view name) {
    for (auto it = m_pairs.begin(); it != m_pairs.end(); ++it) {
        if (it->first == name) {
            JsonPtr v = std::move(it->second);
            m_pairs.erase(it);
            return v;
        }
    }
    return nullptr;
}

void JsonObject::write(std::string& out) const {
    out.push_back('{');
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        if (i)
            out.push_back(',');
        writeJsonString(out, m_pairs[i].first);
        out.push_back(':');
        m_pairs[i].second->write(out);
    }
    out.push_back('}');
}

JsonPtr JsonObject::clone() const {
    auto o = std::make_unique<JsonObject>();
    for (const auto& p : m_pairs)
        o->addPair(p.first, p.second->clone());
    return o;
}

// ---------------------------------------------------------------- parsing

namespace {

class Parser {
public:
    explicit Parser(std::string_view text) : m_s(text) {}

    // A leading UTF-8 byte order mark is skipped; after the one value only whitespace may remain,
    // or the whole parse fails.
    JsonPtr parseDocument() {
        if (m_s.substr(0, 3) == "\xEF\xBB\xBF")
            m_pos = 3;
        skipWs();
        JsonPtr v = parseValue(0);
        if (!v)
            return nullptr;
        skipWs();
        return m_pos == m_s.size() ? std::move(v) : nullptr;
    }

private:
    // Each nested array or object adds one to depth, so deeply nested input fails with null
    // instead of exhausting the stack.
    static constexpr int kMaxDepth = 512;

    std::string_view m_s;
    size_t m_pos = 0;

    bool atEnd() const { return m_pos >= m_s.size(); }
    // Unchecked; every caller tests atEnd first.
    char peek() const { return m_s[m_pos]; }

    void skipWs() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n'))
            ++m_pos;
    }

    // substr clamps at the end, so text cut short (e.g. "tru") simply fails to match.
    bool literal(std::string_view word) {
        if (m_s.substr(m_pos, word.size()) != word)
            return false;
        m_pos += word.size();
        return true;
    }

    JsonPtr parseValue(int depth) {
        if (atEnd() || depth > kMaxDepth)
            return nullptr;
        const char c = peek();
        switch (c) {
        case '{':
            return parseObject(depth);
        case '[':
            return parseArray(depth);
        case '"': {
            std::string s;
            if (!parseString(s))
                return nullptr;
            return std::make_unique<JsonString>(std::move(s));
        }
        case 't':
            return literal("true") ? std::make_unique<JsonBool>(true) : nullptr;
        case 'f':
            return literal("false") ? std::make_unique<JsonBool>(false) : nullptr;
        case 'n':
            return literal("null") ? std::make_unique<JsonNull>() : nullptr;
        default:
            if (c == '-' || (c >= '0' && c <= '9'))
                return parseNumber();
            return nullptr;
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Scans optional minus, integer digits, optional fraction, optional exponent, and keeps the
    // text; -1.5e+3 is taken whole. Leading zeros such as 007 pass, and a leading '+' never
    // reaches here.
    JsonPtr parseNumber() {
        const size_t start = m_pos;
        if (peek() == '-')
            ++m_pos;
        size_t digits = 0;
        while (!atEnd() && isDigit(peek())) {
            ++m_pos;
            ++digits;
        }
        if (digits == 0)
            return nullptr;
        if (!atEnd() && peek() == '.') {
            ++m_pos;
            digits = 0;
            while (!atEnd() && isDigit(peek())) {
                ++m_pos;
                ++digits;
            }
            if (digits == 0)
                return nullptr;
        }
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            ++m_pos;
            if (!atEnd() && (peek() == '+' || peek() == '-'))
                ++m_pos;
            digits = 0;
            while (!atEnd() && isDigit(peek())) {
                ++m_pos;
                ++digits;
            }
            if (digits == 0)
                return nullptr;
        }
        return std::make_unique<JsonNumber>(std::string(m_s.substr(start, m_pos - start)));
    }

    // Four hex digits at position at, either case; false when fewer than four remain or one is not
    // hex.
    bool hex4(size_t at, uint32_t& v) const {
        if (at + 4 > m_s.size())
            return false;
        v = 0;
        for (size_t i = at; i < at + 4; ++i) {
            const char c = m_s[i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    /// A string literal at m_pos. Raw control characters are taken as they
    /// are; a backslash that starts no valid escape is kept as a backslash
    /// (older files hold paths and replies with raw backslashes).
    bool parseString(std::string& out) {
        ++m_pos; // opening quote
        while (!atEnd()) {
            const char c = m_s[m_pos];
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c != '\\') {
                out.push_back(c);
                ++m_pos;
                continue;
            }
            // A backslash as the last character leaves no closing quote, so the string fails.
            if (m_pos + 1 >= m_s.size())
                return false;
            const char e = m_s[m_pos + 1];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                m_pos += 2;
                continue;
            case 'b':
                out.push_back('\b');
                m_pos += 2;
                continue;
            case 'f':
                out.push_back('\f');
                m_pos += 2;
                continue;
            case 'n':
                out.push_back('\n');
                m_pos += 2;
                continue;
            case 'r':
                out.push_back('\r');
                m_pos += 2;
                continue;
            case 't':
                out.push_back('\t');
                m_pos += 2;
                continue;
            case 'u': {
                uint32_t u = 0;
                if (!hex4(m_pos + 2, u))
                    break; // not an escape: keep the backslash
                m_pos += 6;
                if (u >= 0xD800 && u <= 0xDBFF) {
                    uint32_t lo = 0;
                    if (m_pos + 1 < m_s.size() && m_s[m_pos] == '\\' && m_s[m_pos + 1] == 'u' &&
                        hex4(m_pos + 2, lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
                        m_pos += 6;
                        u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
                    } else {
                        u = 0xFFFD;
                    }
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    u = 0xFFFD;
                }
                plat::appendUtf8(out, u);
                continue;
            }
            default:
                break;
            }
            // Only the backslash is consumed, so the next character is read as plain text: \d
            // stays \d. A path segment that happens to form a valid escape, such as \n, is still
            // decoded.
            out.push_back('\\');
            ++m_pos;
        }
        return false; // no closing quote
    }

    JsonPtr parseArray(int depth) {
        ++m_pos; // '['
        auto arr = std::make_unique<JsonArray>();
        skipWs();
        if (!atEnd() && peek() == ']') {
            ++m_pos;
            return arr;
        }
        for (;;) {
            skipWs();
            JsonPtr v = parseValue(depth + 1);
            // A trailing comma fails here, since ']' does not start a value.
            if (!v)
                return nullptr;
            arr->add(std::move(v));
            skipWs();
            // Input ending inside the array fails rather than returning the items read so far.
            if (atEnd())
                return nullptr;
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == ']') {
                ++m_pos;
                return arr;
            }
            return nullptr;
        }
    }

    JsonPtr parseObject(int depth) {
        ++m_pos; // '{'
        auto obj = std::make_unique<JsonObject>();
        skipWs();
        if (!atEnd() && peek() == '}') {
            ++m_pos;
            return obj;
        }
        for (;;) {
            skipWs();
            // Keys must be quoted strings; a '}' after a comma also fails here.
            if (atEnd() || peek() != '"')
                return nullptr;
            std::string name;
            if (!parseString(name))
                return nullptr;
            skipWs();
            if (atEnd() || peek() != ':')
                return nullptr;
            ++m_pos;
            skipWs();
            JsonPtr v = parseValue(depth + 1);
            if (!v)
                return nullptr;
            // Duplicate keys are all kept, in order; lookups see the first.
            obj->addPair(name, std::move(v));
            skipWs();
            if (atEnd())
                return nullptr;
            if (peek() == ',') {
                ++m_pos;
                continue;
            }
            if (peek() == '}') {
                ++m_pos;
                return obj;
            }
            return nullptr;
        }
    }
};

} // namespace

// Any exception, such as an allocation failure on huge input, gives null, the same as malformed
// text.
JsonPtr parseJson(std::string_view text) {
    try {
        return Parser(text).parseDocument();
    } catch (...) {
        return nullptr; // out of memory: a failure like any other
    }
}

std::unique_ptr<JsonObject> parseJsonObject(std::string_view text) {
    JsonPtr v = parseJson(text);
    // Valid JSON whose top value is not an object (an array, say) also gives null.
    if (!v || !v->isObject())
        return nullptr;
    // The release and rewrap move ownership to the narrower type; the isObject check above makes
    // the cast valid.
    return std::unique_ptr<JsonObject>(static_cast<JsonObject*>(v.release()));
}

} // namespace plat
