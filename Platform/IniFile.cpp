#include "Platform/IniFile.h"

#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"

#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace plat {

namespace {

/// One mutex per file path, shared by every IniFile of this process, so a
/// read-modify-write of one owner never interleaves with another's.
std::shared_ptr<std::recursive_mutex> pathMutex(const std::string& path) {
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<std::recursive_mutex>> mutexes;
    // One key per file however the path is spelt ("a.ini", "./a.ini").
    const std::string key = path::normalised(path);
    std::lock_guard<std::mutex> lock(guard);
    auto& m = mutexes[key];
    if (!m)
        m = std::make_shared<std::recursive_mutex>();
    return m;
}

/// The file as lines, with its line-ending style and the bytes it was read
/// from (so that a rewrite that changes nothing is left out).
struct IniText {
    std::vector<std::string> lines;
    std::string_view eol = "\r\n";
    std::string bytes;
};

IniText load(const std::string& path) {
    IniText t;
    if (!readFile(path, t.bytes))
        return t;
    std::string_view s(t.bytes);
    if (s.substr(0, 3) == "\xEF\xBB\xBF")
        s.remove_prefix(3);
    const size_t lf = s.find('\n');
    if (lf != std::string_view::npos && (lf == 0 || s[lf - 1] != '\r'))
        t.eol = "\n";
    size_t start = 0;
    while (start < s.size()) {
        size_t end = s.find('\n', start);
        if (end == std::string_view::npos)
            end = s.size();
        std::string_view line = s.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        t.lines.emplace_back(line);
        start = end + 1;
    }
    return t;
}

std::string text(const IniText& t) {
    size_t size = 0;
    for (const auto& l : t.lines)
        size += l.size() + t.eol.size();
    std::string out;
    out.reserve(size);
    for (const auto& l : t.lines) {
        out += l;
        out += t.eol;
    }
    return out;
}

/// Rewrites the file unless it already holds exactly this text.
void save(const std::string& path, IniText& t) {
    std::string out = text(t);
    if (out == t.bytes && fileExists(path))
        return;
    if (const WriteResult written = writeFileAtomic(path, out); !written)
        throw EIniFileException(withReason("Unable to write to " + path, written.reason()));
    t.bytes = std::move(out);
}

/// s without the blanks and control characters around it (as trim()).
std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

/// Section name of a "[name]" line; false for other lines.
bool sectionName(std::string_view line, std::string_view& name) {
    const std::string_view t = trimmed(line);
    if (t.empty() || t[0] != '[')
        return false;
    const size_t close = t.find(']');
    name = trimmed(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

/// Key and raw value of a "key=value" line; false for other lines.
bool keyLine(std::string_view line, std::string_view& key, std::string_view* value) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return false;
    const std::string_view k = trimmed(line.substr(0, eq));
    if (k.empty() || k[0] == ';')
        return false;
    key = k;
    if (value) {
        std::string_view v = trimmed(line.substr(eq + 1));
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        *value = v;
    }
    return true;
}

/// Line range [begin, end) of the body of the first section of that name;
/// begin is npos when the section is missing. header is its header line.
struct SectionRange {
    size_t header = std::string::npos;
    size_t begin = std::string::npos;
    size_t end = std::string::npos;
};

SectionRange findSection(const IniText& t, std::string_view section) {
    SectionRange r;
    std::string_view name;
    for (size_t i = 0; i < t.lines.size(); ++i) {
        if (!sectionName(t.lines[i], name))
            continue;
        if (r.header != std::string::npos) {
            r.end = i;
            return r;
        }
        if (sameText(name, section)) {
            r.header = i;
            r.begin = i + 1;
        }
    }
    if (r.header != std::string::npos)
        r.end = t.lines.size();
    return r;
}

/// Index of the first line of the key in the section, or npos.
size_t findKey(const IniText& t, const SectionRange& r, std::string_view key,
               std::string_view* value = nullptr) {
    if (r.header == std::string::npos)
        return std::string::npos;
    std::string_view k;
    for (size_t i = r.begin; i < r.end; ++i)
        if (keyLine(t.lines[i], k, value) && sameText(k, key))
            return i;
    return std::string::npos;
}

/// A value must stay on its line: line breaks would start new entries.
std::string oneLine(const std::string& v) {
    std::string s = v;
    for (char& c : s)
        if (c == '\r' || c == '\n')
            c = ' ';
    return s;
}

/// One write of a caller, kept by a batch until it reaches the file.
struct ChangeData {
    enum Kind { Write, DeleteKey, EraseSection } kind;
    std::string section;
    std::string key;
    std::string value;
};

/// Applies one change to the text; false when the text stays as it was.
bool apply(IniText& t, const ChangeData& c) {
    const SectionRange r = findSection(t, c.section);
    switch (c.kind) {
    case ChangeData::Write: {
        const std::string value = oneLine(c.value);
        if (r.header == std::string::npos) {
            t.lines.push_back("[" + c.section + "]");
            t.lines.push_back(trim(c.key) + "=" + value);
            return true;
        }
        const size_t at = findKey(t, r, c.key);
        if (at != std::string::npos) {
            // The key keeps the spelling the file already has.
            std::string_view existing;
            keyLine(t.lines[at], existing, nullptr);
            std::string line = std::string(existing) + "=" + value;
            if (line == t.lines[at])
                return false;
            t.lines[at] = std::move(line);
            return true;
        }
        // After the last non-blank line of the section, before blank separators.
        size_t pos = r.end;
        while (pos > r.begin && trimmed(t.lines[pos - 1]).empty())
            --pos;
        t.lines.insert(t.lines.begin() + static_cast<std::ptrdiff_t>(pos), trim(c.key) + "=" + value);
        return true;
    }
    case ChangeData::DeleteKey: {
        const size_t at = findKey(t, r, c.key);
        if (at == std::string::npos)
            return false;
        t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(at));
        return true;
    }
    case ChangeData::EraseSection:
        if (r.header == std::string::npos)
            return false;
        t.lines.erase(t.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                      t.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
        return true;
    }
    return false;
}

} // namespace

struct IniFile::Change : ChangeData {};

struct IniFile::Pending {
    bool loaded = false;
    IniText text;                ///< the file as this batch sees it
    std::vector<Change> changes; ///< not yet in the file, in order
};

IniFile::IniFile(std::string path) : m_path(std::move(path)), m_mutex(pathMutex(m_path)) {}

IniFile::~IniFile() = default;

template <class Fn> auto IniFile::withText(Fn&& fn) const {
    if (!m_pending) {
        std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        return fn(static_cast<const IniText&>(load(m_path)));
    }
    if (!m_pending->loaded) {
        std::lock_guard<std::recursive_mutex> lock(*m_mutex);
        m_pending->text = load(m_path);
        m_pending->loaded = true;
    }
    return fn(static_cast<const IniText&>(m_pending->text));
}

void IniFile::change(Change c) {
    std::lock_guard<std::recursive_mutex> lock(*m_mutex);
    if (!m_pending) {
        IniText t = load(m_path);
        if (apply(t, c))
            save(m_path, t);
        return;
    }
    if (!m_pending->loaded) {
        m_pending->text = load(m_path);
        m_pending->loaded = true;
    }
    apply(m_pending->text, c);
    m_pending->changes.push_back(std::move(c));
}

void IniFile::commitPending() const {
    if (!m_pending || m_pending->changes.empty())
        return;
    const std::vector<Change> changes = std::move(m_pending->changes);
    m_pending->changes.clear();
    std::lock_guard<std::recursive_mutex> lock(*m_mutex);
    IniText t = load(m_path);
    bool changed = false;
    for (const Change& c : changes)
        changed = apply(t, c) || changed;
    m_pending->text = t;
    m_pending->loaded = true;
    if (changed)
        save(m_path, m_pending->text);
}

IniFile::Batch::Batch(const IniFile& ini) : m_ini(ini), m_outermost(ini.m_batchDepth == 0) {
    if (m_outermost)
        m_ini.m_pending = std::make_unique<Pending>();
    ++m_ini.m_batchDepth;
}

IniFile::Batch::~Batch() {
    if (m_outermost) {
        try {
            m_ini.commitPending();
        } catch (...) {
            // commit() is the call that reports a failed write.
        }
        m_ini.m_pending.reset();
    }
    --m_ini.m_batchDepth;
}

void IniFile::Batch::commit() {
    if (m_outermost)
        m_ini.commitPending();
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    return withText([&](const IniText& t) {
        std::string_view value;
        if (findKey(t, findSection(t, section), key, &value) == std::string::npos)
            return def;
        return std::string(value);
    });
}

int32_t IniFile::readInteger(const std::string& section, const std::string& key, int32_t def) const {
    const std::string s = readString(section, key, "");
    int32_t v = 0;
    return tryStrToInt(s, v) ? v : def;
}

bool IniFile::readBool(const std::string& section, const std::string& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const std::string& section, const std::string& key, double def) const {
    const std::string s = readString(section, key, "");
    double v = 0;
    return tryStrToFloat(s, v) ? v : def;
}

void IniFile::writeString(const std::string& section, const std::string& key, const std::string& value) {
    change(Change{{ChangeData::Write, section, key, value}});
}

void IniFile::writeInteger(const std::string& section, const std::string& key, int32_t value) {
    writeString(section, key, intToStr(value));
}

void IniFile::writeBool(const std::string& section, const std::string& key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeFloat(const std::string& section, const std::string& key, double value) {
    writeString(section, key, floatToStr(value));
}

std::vector<std::string> IniFile::readSections() const {
    return withText([&](const IniText& t) {
        std::vector<std::string> out;
        std::string_view name;
        for (const auto& l : t.lines) {
            if (!sectionName(l, name))
                continue;
            bool seen = false;
            for (const auto& n : out)
                seen = seen || sameText(n, name);
            if (!seen)
                out.emplace_back(name);
        }
        return out;
    });
}

std::vector<std::string> IniFile::readSection(const std::string& section) const {
    return withText([&](const IniText& t) {
        const SectionRange r = findSection(t, section);
        std::vector<std::string> out;
        if (r.header == std::string::npos)
            return out;
        std::string_view k;
        for (size_t i = r.begin; i < r.end; ++i)
            if (keyLine(t.lines[i], k, nullptr))
                out.emplace_back(k);
        return out;
    });
}

bool IniFile::sectionExists(const std::string& section) const {
    return !readSection(section).empty();
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    return withText(
        [&](const IniText& t) { return findKey(t, findSection(t, section), key) != std::string::npos; });
}

void IniFile::eraseSection(const std::string& section) {
    change(Change{{ChangeData::EraseSection, section, {}, {}}});
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    change(Change{{ChangeData::DeleteKey, section, key, {}}});
}

} // namespace plat
