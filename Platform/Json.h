#pragma once
// JSON DOM that keeps member order and duplicate names, prints compact text
// exactly, and parses leniently (raw control characters inside strings are
// accepted, as older files hold them). Numbers keep their text. JsonWriter
// writes the same compact text piece by piece, for documents too large to
// hold as a tree first.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

class JsonValue;
using JsonPtr = std::unique_ptr<JsonValue>;

class JsonValue {
public:
    enum class Kind { Null, False, True, Number, String, Object, Array };

    virtual ~JsonValue() = default;
    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::True || m_kind == Kind::False; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isString() const { return m_kind == Kind::String; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }

    /// Compact text: a string with its quotes and escapes, a number's text,
    /// true/false/null, objects and arrays without white space.
    std::string toString() const;
    virtual void write(std::string& out) const = 0;
    virtual JsonPtr clone() const = 0;

    /// The decoded value of a string, the text of a number, "true"/"false"/
    /// "null", or the compact text of an object or array.
    virtual std::string value() const;

    /// Typed reads: a JSON number, or a string holding a number written with '.'.
    bool tryGetDouble(double& out) const;
    bool tryGetInt(int32_t& out) const;
    bool tryGetInt64(int64_t& out) const;
    bool tryGetBool(bool& out) const;

protected:
    explicit JsonValue(Kind k) : m_kind(k) {}

private:
    Kind m_kind;
};

class JsonNull : public JsonValue {
public:
    JsonNull() : JsonValue(Kind::Null) {}
    void write(std::string& out) const override;
    JsonPtr clone() const override;
};

class JsonBool : public JsonValue {
public:
    explicit JsonBool(bool b) : JsonValue(b ? Kind::True : Kind::False) {}
    bool get() const { return kind() == Kind::True; }
    void write(std::string& out) const override;
    JsonPtr clone() const override;
};

class JsonNumber : public JsonValue {
public:
    /// Text of the number as written (kept as it is).
    explicit JsonNumber(std::string text) : JsonValue(Kind::Number), m_text(std::move(text)) {}
    explicit JsonNumber(double v); // floatToStr digits with '.'
    explicit JsonNumber(int64_t v);
    explicit JsonNumber(int32_t v) : JsonNumber(static_cast<int64_t>(v)) {}
    const std::string& text() const { return m_text; }
    double asDouble() const;
    void write(std::string& out) const override;
    JsonPtr clone() const override;
    std::string value() const override { return m_text; }

private:
    std::string m_text;
};

class JsonString : public JsonValue {
public:
    explicit JsonString(std::string s) : JsonValue(Kind::String), m_value(std::move(s)) {}
    const std::string& get() const { return m_value; }
    void write(std::string& out) const override;
    JsonPtr clone() const override;
    std::string value() const override { return m_value; }

private:
    std::string m_value;
};

class JsonArray : public JsonValue {
public:
    JsonArray() : JsonValue(Kind::Array) {}
    size_t count() const { return m_items.size(); }
    JsonValue* get(size_t i) const { return i < m_items.size() ? m_items[i].get() : nullptr; }
    JsonArray& add(JsonPtr v);
    JsonArray& add(const std::string& s);
    const std::vector<JsonPtr>& items() const { return m_items; }
    void write(std::string& out) const override;
    JsonPtr clone() const override;

private:
    std::vector<JsonPtr> m_items;
};

class JsonObject : public JsonValue {
public:
    using Pair = std::pair<std::string, JsonPtr>;
    JsonObject() : JsonValue(Kind::Object) {}

    size_t count() const { return m_pairs.size(); }
    /// Always appends (duplicate names are kept).
    virtual JsonObject& addPair(std::string name, JsonPtr v);
    virtual JsonObject& addPair(std::string name, std::string s);
    JsonObject& addPair(std::string name, const char* s);
    /// Removes every pair (an object filled again and again keeps its room).
    void clear() { m_pairs.clear(); }
    /// First pair of that name, or nullptr.
    JsonValue* get(std::string_view name) const;
    JsonObject* getObject(std::string_view name) const;
    JsonArray* getArray(std::string_view name) const;
    /// Removes the first pair of that name and hands back its value.
    JsonPtr removePair(std::string_view name);
    const std::vector<Pair>& pairs() const { return m_pairs; }
    const std::string& nameAt(size_t i) const { return m_pairs[i].first; }
    JsonValue* valueAt(size_t i) const { return m_pairs[i].second.get(); }
    void write(std::string& out) const override;
    JsonPtr clone() const override;

private:
    std::vector<Pair> m_pairs;
};

/// Parses a whole text (optional BOM and white space around). nullptr on
/// any error; never throws.
JsonPtr parseJson(std::string_view text);
/// Convenience: parses and returns the object, or nullptr when the text is
/// not an object.
std::unique_ptr<JsonObject> parseJsonObject(std::string_view text);

/// Appends s as a JSON string literal (RFC 8259 escapes, raw UTF-8).
void writeJsonString(std::string& out, std::string_view s);

/// Writes compact JSON text straight into a string: the text a tree of the
/// same values prints, without the tree. Commas and colons are placed by the
/// writer; the caller opens and closes objects and arrays in order and names
/// every member of an object with key() before its value.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : m_out(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /// The name of the next member of the open object.
    void key(std::string_view name);
    void string(std::string_view s);
    /// A number as its text.
    void number(std::string_view text);
    void boolean(bool b);
    void null();
    /// A value of a tree (an object filled by a station's writer, say), whole.
    void value(const JsonValue& v);

private:
    /// The comma before a member or an element, when it is not the first.
    void separate();

    std::string& m_out;
    std::vector<bool> m_empty; ///< per open object or array: nothing in it yet
    bool m_afterKey = false;
};

/// An object whose members go straight into a writer's text as they are
/// added: handed to a writer of members (a station's vWriteJSON, say), it
/// gives the text of the object that writer would fill, without the tree.
/// It opens the object in the writer when made and closes it when it goes.
/// It keeps nothing: reading members back finds none.
class JsonStreamObject : public JsonObject {
public:
    explicit JsonStreamObject(JsonWriter& writer);
    ~JsonStreamObject() override;
    JsonStreamObject(const JsonStreamObject&) = delete;
    JsonStreamObject& operator=(const JsonStreamObject&) = delete;

    using JsonObject::addPair;
    JsonObject& addPair(std::string name, JsonPtr v) override;
    JsonObject& addPair(std::string name, std::string s) override;

private:
    JsonWriter& m_writer;
};

} // namespace plat
