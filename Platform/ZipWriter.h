#pragma once
// Writes a zip archive with deflated entries (replaces an existing file).

#include <memory>
#include <string>

namespace plat {

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    /// Opens for writing; an existing archive is replaced at close.
    bool open(const std::string& zipPath);
    /// Adds a snapshot of the file's current bytes under the given name.
    bool addFile(const std::string& filePath, const std::string& entryName);
    /// Adds bytes from memory.
    bool addData(const std::string& data, const std::string& entryName);
    /// Writes the archive; false when it could not be written.
    bool close();
    std::string lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plat
