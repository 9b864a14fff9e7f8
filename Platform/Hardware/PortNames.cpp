/*
 * Translates between "COMn" port names and device paths, using a table of configured entries
 * guarded by one mutex and falling back to /dev/ttyS(n-1) for unmapped numbers. instance() fills
 * the shared table from the environment once. loadFile and loadText feed entries through
 * setMapping, so a later entry for the same number replaces an earlier one. toPath and toName both
 * read the table under the lock. toName refuses the ttyS fallback for a number the table gives to
 * another path, so one COM name never stands for two devices.
 */
#include "Platform/Hardware/PortNames.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat {

namespace {

// Every byte up to ' ' counts as blank at both ends, which covers spaces, tabs, CR, LF and other
// control characters; an all-blank string gives "".
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// "/dev/ttyS12" gives 12; "/dev/ttyS" alone, "/dev/ttyS1a" or another prefix gives nothing. It
// uses the same digit loop and size guard as comNumber.
std::optional<int> ttySNumber(const std::string& path) {
    static const std::string prefix = "/dev/ttyS";
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size())
        return std::nullopt;
    int n = 0;
    for (size_t i = prefix.size(); i < path.size(); ++i) {
        char c = path[i];
        if (c < '0' || c > '9' || n > 100000)
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

} // namespace

PortNames& PortNames::instance() {
    static PortNames names;
    static std::once_flag loaded;
    // call_once loads the environment once, even when several threads ask first at the same
    // moment; every later call returns the same table.
    std::call_once(loaded, [] { names.loadEnvironment(); });
    return names;
}

std::optional<int> PortNames::comNumber(const std::string& name) {
    std::string s = trimmed(name);
    if (s.size() < 4)
        return std::nullopt;
    if ((s[0] != 'C' && s[0] != 'c') || (s[1] != 'O' && s[1] != 'o') || (s[2] != 'M' && s[2] != 'm'))
        return std::nullopt;
    int n = 0;
    for (size_t i = 3; i < s.size(); ++i) {
        char c = s[i];
        // The n > 100000 check comes before the next digit is added, so an accepted n never
        // exceeds 1000009 and stays far below int overflow.
        if (c < '0' || c > '9' || n > 100000)
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    // "COM0" and "COM00" are refused because numbers start at 1, and "COM" alone was already
    // refused by the length check. As an example, " com12 " gives 12.
    if (n < 1)
        return std::nullopt;
    return n;
}

std::string PortNames::toPath(const std::string& name) const {
    auto n = comNumber(name);
    if (!n)
        return name;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_map.find(*n);
    if (it != m_map.end())
        return it->second;
    // An unmapped COM3 becomes /dev/ttyS2.
    return "/dev/ttyS" + std::to_string(*n - 1);
}

std::string PortNames::toName(const std::string& path) const {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The map iterates in ascending number, so when two numbers point at one path, the lowest
        // number wins.
        for (const auto& [n, p] : m_map)
            if (p == path)
                return "COM" + std::to_string(n);
        auto k = ttySNumber(path);
        // /dev/ttyS4 reads back as COM5 only while COM5 is not mapped elsewhere; otherwise the
        // path itself is returned.
        if (k && m_map.find(*k + 1) == m_map.end())
            return "COM" + std::to_string(*k + 1);
    }
    return path;
}

void PortNames::setMapping(int comNumber, const std::string& path) {
    // Numbers below 1 and empty paths are dropped silently; a valid entry overwrites any existing
    // one for that number.
    if (comNumber < 1 || path.empty())
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_map[comNumber] = path;
}

void PortNames::removeMapping(int comNumber) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_map.erase(comNumber);
}

void PortNames::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_map.clear();
}

std::map<int, std::string> PortNames::mappings() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_map;
}

int PortNames::loadText(const std::string& text) {
    int taken = 0;
    std::string entry;
    auto take = [&](const std::string& raw) {
        std::string e = trimmed(raw);
        if (e.empty() || e[0] == '#' || e[0] == ';')
            return;
        size_t eq = e.find('=');
        if (eq == std::string::npos)
            return;
        auto n = comNumber(e.substr(0, eq));
        std::string path = trimmed(e.substr(eq + 1));
        // Only absolute paths are taken: "COM5=/dev/ttyUSB0" counts, while "COM5=ttyUSB0" is
        // skipped.
        if (!n || path.empty() || path[0] != '/')
            return;
        setMapping(*n, path);
        ++taken;
    };
    for (char c : text) {
        // A ';', CR or LF each ends an entry, so "COM5=/a;COM6=/b" yields two entries, and the
        // empty entry between CR and LF is skipped by take().
        if (c == ';' || c == '\n' || c == '\r') {
            take(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
    // This takes the last entry when the text does not end in a separator.
    take(entry);
    return taken;
}

bool PortNames::loadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    // Lines only: a ';' starts a comment line in files, so split on breaks.
    std::string text = ss.str();
    std::string line;
    std::istringstream lines(text);
    while (std::getline(lines, line)) {
        std::string t = trimmed(line);
        if (t.empty() || t[0] == '#' || t[0] == ';')
            continue;
        // Each remaining line still goes through loadText, which also splits it at any ';' inside
        // the line. The function returns true even when no entry was taken.
        loadText(t);
    }
    return true;
}

void PortNames::loadEnvironment() {
    // The file is loaded before the variable, so a variable entry replaces a file entry with the
    // same COM number.
    if (const char* file = std::getenv("KOLVEXER_SERIAL_PORTS_FILE"); file && *file)
        loadFile(file);
    if (const char* env = std::getenv("KOLVEXER_SERIAL_PORTS"); env && *env)
        loadText(env);
}

} // namespace plat
