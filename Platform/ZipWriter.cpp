/*
 * Builds a zip archive through libzip. open() creates or truncates the archive handle. addFile()
 * and addData() queue entries whose bytes Impl keeps until close(), and close() has zip_close
 * compress and write them all. Every failure stores a message that lastError() returns, and the
 * call returns false. An archive with no entries is written by hand as an empty zip. discard()
 * drops a pending archive without writing it; the destructor and each new open() rely on this.
 */
#include "Platform/ZipWriter.h"

#include "Platform/Paths.h"

#include <list>
#include <sys/stat.h>
#include <zip.h>

namespace plat {

struct ZipWriter::Impl {
    zip_t* archive = nullptr;
    std::string path;
    std::string error;
    // Entry bytes, kept alive (at stable addresses) until the archive is
    // written: libzip reads its sources only at zip_close.
    std::list<std::string> buffers;
    // Counts the entries added, so close() can tell when an archive is empty.
    size_t entries = 0;

    // zip_discard frees the handle without writing anything.
    void discard() {
        if (archive)
            zip_discard(archive);
        archive = nullptr;
        buffers.clear();
        entries = 0;
    }

    // Falls back to "zip error" when there is no open archive or libzip gives no text.
    std::string archiveError() const {
        const char* msg = archive ? zip_strerror(archive) : nullptr;
        return msg ? msg : "zip error";
    }

    bool add(std::string data, const std::string& entryName, time_t mtime) {
        if (!archive) {
            error = "The archive is not open";
            return false;
        }
        buffers.push_back(std::move(data));
        const std::string& bytes = buffers.back();
        // The final 0 tells libzip not to free the buffer, because the list owns it.
        zip_source_t* src = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!src) {
            error = archiveError();
            buffers.pop_back();
            return false;
        }
        const zip_int64_t idx = zip_file_add(archive, entryName.c_str(), src, ZIP_FL_ENC_UTF_8);
        // After a failed zip_file_add the source still belongs to the caller, so it is freed here
        // and its buffer dropped.
        if (idx < 0) {
            error = "Cannot add " + entryName + ": " + archiveError();
            zip_source_free(src);
            buffers.pop_back();
            return false;
        }
        // Once added, the entry is counted and its buffer kept even if setting compression fails,
        // because libzip still refers to it.
        ++entries;
        const auto i = static_cast<zip_uint64_t>(idx);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) != 0) {
            error = archiveError();
            return false;
        }
        // A zero time (from addData, or after a failed stat) leaves libzip's default time. A
        // failure to set the time is ignored.
        if (mtime > 0)
            zip_file_set_mtime(archive, i, mtime, 0);
        return true;
    }
};

ZipWriter::ZipWriter() : m_impl(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter() {
    m_impl->discard();
}

bool ZipWriter::open(const std::string& zipPath) {
    // Any archive still pending from an earlier open() is dropped unwritten first.
    m_impl->discard();
    m_impl->path = zipPath;
    m_impl->error.clear();
    int err = 0;
    m_impl->archive = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!m_impl->archive) {
        // zip_open gives only an error code, which a temporary zip_error_t turns into text.
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        m_impl->error = "Cannot open " + zipPath + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    return true;
}

// The file is read whole into memory first. Its modification time becomes the entry's when stat
// succeeds.
bool ZipWriter::addFile(const std::string& filePath, const std::string& entryName) {
    std::string data;
    if (!readFile(filePath, data)) {
        m_impl->error = "Cannot read " + filePath;
        return false;
    }
    struct stat st {};
    const time_t mtime = ::stat(filePath.c_str(), &st) == 0 ? st.st_mtime : 0;
    return m_impl->add(std::move(data), entryName, mtime);
}

// Copies the data, so the caller's string may change or go away before close().
bool ZipWriter::addData(const std::string& data, const std::string& entryName) {
    return m_impl->add(data, entryName, 0);
}

bool ZipWriter::close() {
    if (!m_impl->archive) {
        m_impl->error = "The archive is not open";
        return false;
    }
    if (m_impl->entries == 0) {
        // libzip writes no file for an empty archive: write the lone
        // end-of-central-directory record that makes a valid empty zip.
        m_impl->discard();
        // 4 signature bytes plus 18 zero bytes make the 22-byte record, with every count, size and
        // offset zero. writeFileAtomic replaces any existing file in one step.
        const std::string eocd("PK\x05\x06", 4);
        if (const WriteResult written = writeFileAtomic(m_impl->path, eocd + std::string(18, '\0'));
            !written) {
            m_impl->error = withReason("Cannot write " + m_impl->path, written.reason());
            return false;
        }
        return true;
    }
    // If zip_close fails, the handle is discarded here. If it succeeds, the pointer and buffers
    // are simply cleared.
    if (zip_close(m_impl->archive) != 0) {
        m_impl->error = "Cannot write " + m_impl->path + ": " + m_impl->archiveError();
        m_impl->discard();
        return false;
    }
    m_impl->archive = nullptr;
    m_impl->buffers.clear();
    m_impl->entries = 0;
    return true;
}

std::string ZipWriter::lastError() const {
    return m_impl->error;
}

} // namespace plat
