#pragma once
// Ini file with Windows profile-file behaviour. Every call re-reads the
// file; every write rewrites it atomically under a per-path process mutex,
// so several owners can share one file without undoing each other's keys.

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

class IniFile {
public:
    explicit IniFile(std::string path);
    const std::string& fileName() const { return m_path; }

    /// Raw value: text after the first '=', blanks trimmed, one pair of
    /// enclosing quotes removed. Missing key -> def; present empty -> "".
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    /// Decimal or $1F / 0x1F hex; anything else -> def.
    int32_t readInteger(const std::string& section, const std::string& key, int32_t def) const;
    /// readInteger(def ? 1 : 0) != 0.
    bool readBool(const std::string& section, const std::string& key, bool def) const;
    /// User decimal separator; empty or unparsable -> def.
    double readFloat(const std::string& section, const std::string& key, double def) const;

    /// Writes Key=Value (new key at the end of its section, new section at
    /// the end of the file). Throws EIniFileException when it cannot write.
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInteger(const std::string& section, const std::string& key, int32_t value);
    void writeBool(const std::string& section, const std::string& key, bool value);
    void writeFloat(const std::string& section, const std::string& key, double value);

    /// Section names in file order.
    std::vector<std::string> readSections() const;
    /// Keys of a section in file order.
    std::vector<std::string> readSection(const std::string& section) const;
    /// True when the section holds at least one key.
    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    void eraseSection(const std::string& section);
    void deleteKey(const std::string& section, const std::string& key);

private:
    std::string m_path;
};

} // namespace plat
