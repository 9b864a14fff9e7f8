#pragma once
// Ini file with Windows profile-file behaviour. Every call re-reads the
// file; every write rewrites it atomically under a per-path process mutex,
// so several owners can share one file without undoing each other's keys.
// A Batch keeps the reads and writes of a whole settings object in memory
// and touches the file once for them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

class IniFile {
public:
    explicit IniFile(std::string path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    const std::string& fileName() const { return m_path; }

    /// For its scope, the reads and writes of this object work on a copy of
    /// the file in memory: the file is read once, when the first call needs
    /// it; reads see the batch's own writes; the writes reach the file in one
    /// atomic rewrite when the batch is committed or ends. That rewrite
    /// applies them, in their order, to the file as it is on disk then, so
    /// keys another owner wrote meanwhile stay. Batches nest: the outermost
    /// one writes. An IniFile with an open batch is used by one thread.
    class Batch {
    public:
        explicit Batch(const IniFile& ini);
        /// Writes what is still pending; a failure here is not raised.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        /// Writes the pending changes now (the outermost batch only; nothing
        /// when the file would not change). Throws EIniFileException.
        void commit();

    private:
        const IniFile& m_ini;
        bool m_outermost;
    };

    /// Raw value: text after the first '=', blanks trimmed, one pair of
    /// enclosing quotes removed. Missing key -> def; present empty -> "".
    std::string readString(const std::string& section, const std::string& key, const std::string& def) const;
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
    struct Change;
    struct Pending;
    /// The file's text now: the batch's copy, or read from disk.
    template <class Fn> auto withText(Fn&& fn) const;
    void change(Change c);
    void commitPending() const;

    std::string m_path;
    /// Shared by every IniFile of this file in the process: one owner's
    /// read-modify-write never interleaves with another's.
    std::shared_ptr<std::recursive_mutex> m_mutex;
    mutable std::unique_ptr<Pending> m_pending; ///< set while a batch is open
    mutable int m_batchDepth = 0;
};

} // namespace plat
