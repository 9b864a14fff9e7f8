/*
 * Provides never-throwing file and folder helpers, path string handling, text decoding and the
 * program's folders. Saves go through writeFileAtomic, which first sweeps earlier leftovers of the
 * same file name with removeWriteLeftovers, then creates a temporary file with createTempFile,
 * holds an flock on it, writes and fsyncs it, and renames it over the target. removeLeftover
 * deletes a temporary file only when it can take that lock itself and the file is older than
 * LEFTOVER_MIN_AGE_S, so a save under way is left alone. loadLines runs readFile, decodeText and
 * splitLines in that order; saveLines joins with joinCrlf and saves atomically. The folder
 * functions read $KOLVEXER_DATA_DIR on every call.
 */
#include "Platform/Paths.h"

#include "KvVersion.h"
#include "Platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace plat {

namespace {

bool isDelimiter(char c) {
    return c == '/' || c == '\\';
}

/// Writes all bytes to an fd, retrying on EINTR and short writes.
bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so p advances by n and the rest is written again;
        // any error other than EINTR gives false, with errno left by write.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string envOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // An empty variable counts as unset, so the fallback is used.
    return (v && *v) ? std::string(v) : fallback;
}

std::string homeFolder() {
    const char* h = std::getenv("HOME");
    return (h && *h) ? std::string(h) : std::string("/");
}

std::string decodeUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](size_t i) -> uint32_t {
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        return static_cast<uint32_t>(hi) << 8 | lo;
    };
    size_t i = 0;
    while (i + 1 < b.size()) {
        uint32_t u = unit(i);
        i += 2;
        // A high surrogate in the last two bytes has no partner to read, so it falls to the branch
        // below and becomes U+FFFD; an odd trailing byte is dropped by the loop test.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < b.size()) {
            const uint32_t u2 = unit(i);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                i += 2;
                // Example: 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                u = 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00);
            } else {
                // The unit after an unpaired high surrogate is not consumed, so the next pass
                // decodes it on its own.
                u = 0xFFFD;
            }
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD;
        }
        plat::appendUtf8(out, u);
    }
    return out;
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            // n counts the continuation bytes after the lead byte.
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) in lead position, or a lead byte from 0xF8 up, is
            // invalid.
            return false;
        }
        // The last continuation byte sits at i + n, so a sequence cut off by the end of s fails
        // here.
        if (i + n >= s.size())
            return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Example: C3 A9 gives cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
            cp = cp << 6 | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

} // namespace

bool fileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overloads turn file system errors into false instead of exceptions.
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool directoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool forceDirectories(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    // The result of create_directories is ignored; success is judged by whether the folder exists
    // afterwards, so a folder that already existed gives true.
    fs::create_directories(path, ec);
    return directoryExists(path);
}

bool deleteFile(const std::string& path) {
    // Only regular files are removed; a missing path or a directory gives false.
    if (!fileExists(path))
        return false;
    std::error_code ec;
    return fs::remove(path, ec) && !ec;
}

bool renameFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    // -1 covers a missing path, a failed stat and anything that is not a regular file.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> listFiles(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    // An error opening or advancing the iterator ends the listing with what was gathered; sorting
    // is by byte order of the full path.
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->is_regular_file(ec2))
            out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

namespace path {

std::string extractFilePath(std::string_view p) {
    size_t i = p.size();
    // Scans back to the last '/' or '\\' and keeps it; a path with neither gives an empty folder
    // part.
    while (i > 0 && !isDelimiter(p[i - 1]))
        --i;
    return std::string(p.substr(0, i));
}

std::string extractFileName(std::string_view p) {
    size_t i = p.size();
    while (i > 0 && !isDelimiter(p[i - 1]))
        --i;
    return std::string(p.substr(i));
}

std::string extractFileExt(std::string_view p) {
    // Only the file name is searched, so a dot in a folder name never counts: "a.b/c" gives "",
    // "x.tar.gz" gives ".gz".
    const std::string name = extractFileName(p);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string changeFileExt(std::string_view p, std::string_view ext) {
    const std::string folder = extractFilePath(p);
    std::string name = extractFileName(p);
    const size_t dot = name.rfind('.');
    // Only the last extension is replaced, or ext is appended when there is none: "a/b.txt" with
    // ".csv" gives "a/b.csv".
    if (dot != std::string::npos)
        name.resize(dot);
    return folder + name + std::string(ext);
}

std::string includeTrailingDelimiter(std::string_view p) {
    std::string s(p);
    if (s.empty() || !isDelimiter(s.back()))
        s.push_back('/');
    return s;
}

std::string excludeTrailingDelimiter(std::string_view p) {
    std::string s(p);
    // The size test keeps a lone "/" as it is.
    if (s.size() > 1 && isDelimiter(s.back()))
        s.pop_back();
    return s;
}

std::string combine(std::string_view a, std::string_view b) {
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    std::string s(a);
    // Leading delimiters of b are dropped, so "a/" and "/b" give "a/b"; a b of delimiters only
    // gives "a/".
    while (!b.empty() && isDelimiter(b.front()))
        b.remove_prefix(1);
    if (!isDelimiter(s.back()))
        s.push_back('/');
    s.append(b);
    return s;
}

std::string baseName(std::string_view p) {
    std::string name = extractFileName(p);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

std::string normalised(std::string_view p) {
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(p), ec);
    // absolute depends on the current directory; when it fails, the relative path is normalised as
    // it is.
    if (ec)
        full = std::filesystem::path(p);
    return full.lexically_normal().string();
}

} // namespace path

bool readFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // A directory can be opened read-only, so it is refused explicitly.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::string data;
    // The size from fstat only reserves room; reading runs to end of file, so a file that changes
    // size meanwhile is read as it is then.
    if (st.st_size > 0)
        data.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // out is left untouched on every failure path.
    out = std::move(data);
    return true;
}

WriteResult WriteResult::failure(int errorNumber) {
    WriteResult r;
    r.m_ok = false;
    r.m_reason = errorText(errorNumber);
    return r;
}

std::string errorText(int errorNumber) {
    return std::system_category().message(errorNumber);
}

std::string withReason(std::string_view message, std::string_view reason) {
    std::string text(message);
    text += ": ";
    text += reason;
    return text;
}

namespace {

/// A save's temporary file: "<name>" + TEMP_MARK + TEMP_TAIL_LENGTH letters
/// or digits, the form mkstemp makes.
constexpr std::string_view TEMP_MARK = ".tmp";
constexpr size_t TEMP_TAIL_LENGTH = 6;
constexpr std::string_view TEMP_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TEMP_NAME_ATTEMPTS = 100;
/// A save holds a lock on its temporary file from just after creating it
/// until its rename; one this young may be a save between the two.
constexpr time_t LEFTOVER_MIN_AGE_S = 10;

bool isAsciiAlnum(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

/// The file name a save's temporary file belongs to; empty when the name is
/// not of that form.
std::string_view leftoverBase(std::string_view name) {
    // Example: "data.json.tmpAb3xY9" has a 10-character suffix ".tmp" plus "Ab3xY9", so its base
    // is "data.json"; a name of 10 characters or fewer has no base.
    const size_t suffix = TEMP_MARK.size() + TEMP_TAIL_LENGTH;
    if (name.size() <= suffix)
        return {};
    const std::string_view tail = name.substr(name.size() - TEMP_TAIL_LENGTH);
    if (name.substr(name.size() - suffix, TEMP_MARK.size()) != TEMP_MARK ||
        !std::all_of(tail.begin(), tail.end(), isAsciiAlnum))
        return {};
    return name.substr(0, name.size() - suffix);
}

/// Creates "<path>.tmpXXXXXX" exclusively with mode 0666, so that the
/// umask (and the folder's default permissions) apply as to any new file.
/// Returns the descriptor, or -1 with errno set.
int createTempFile(const std::string& path, std::string& tempPath) {
    for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
        unsigned char random[TEMP_TAIL_LENGTH];
        // A short or failed getrandom read ends the attempt with -1 and errno from getrandom.
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
            return -1;
        tempPath = path;
        tempPath += TEMP_MARK;
        for (unsigned char r : random)
            tempPath.push_back(TEMP_ALPHABET[r % TEMP_ALPHABET.size()]);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL makes creation fail on any existing name, a symbolic link included; only EEXIST
        // leads to a new name, any other error returns at once.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

/// Removes one leftover when nothing holds it and it is old enough.
bool removeLeftover(const std::string& path) {
    struct stat before {};
    // lstat rejects symbolic links, non-regular files and files modified within the last
    // LEFTOVER_MIN_AGE_S seconds.
    if (::lstat(path.c_str(), &before) != 0 || !S_ISREG(before.st_mode) ||
        ::time(nullptr) - before.st_mtime < LEFTOVER_MIN_AGE_S)
        return false;
    // Opened for writing: the lock emulation of network file systems wants it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat now {};
    // The opened file must be the inode lstat saw, the non-blocking lock must succeed (it fails
    // while a save holds its lock), and the name must still point at that inode before it is
    // unlinked.
    if (::fstat(fd, &opened) == 0 && opened.st_dev == before.st_dev && opened.st_ino == before.st_ino &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &now) == 0 &&
        now.st_dev == opened.st_dev && now.st_ino == opened.st_ino)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

int removeWriteLeftovers(const std::string& folder, const std::function<bool(std::string_view name)>& ours) {
    int removed = 0;
    std::error_code ec;
    // An empty folder means the current directory; an iteration error stops the sweep, keeping the
    // count so far.
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string_view base = leftoverBase(name);
        if (!base.empty() && ours(base) && removeLeftover(it->path().string()))
            ++removed;
    }
    return removed;
}

WriteResult writeFileAtomic(const std::string& path, std::string_view data) {
    if (path.empty())
        return WriteResult::failure(ENOENT);
    // A path ending in a delimiter names a folder, reported as EISDIR.
    if (isDelimiter(path.back()))
        return WriteResult::failure(EISDIR);
    const fs::path target(path);
    const std::string name = target.filename().string();
    // Only leftovers of this file name in the target's own folder are swept; a bare name has an
    // empty parent, which the sweep reads as ".".
    removeWriteLeftovers(target.parent_path().string(), [&](std::string_view base) { return base == name; });

    std::string temp;
    const int fd = createTempFile(path, temp);
    if (fd < 0)
        return WriteResult::failure(errno);
    // Held until the rename, so that no sweep takes the file for a leftover.
    // Where locks are not supported only the sweep's age test guards it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    int error = 0;
    struct stat st {};
    // When the target already is a regular file, its permission bits are copied to the temporary
    // file; a failing fchmod aborts the save.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, st.st_mode & 07777) != 0)
        error = errno;
    // Each step runs only when every earlier one succeeded, so error keeps the first failure's
    // errno.
    if (!error && !writeAll(fd, data))
        error = errno;
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (!error && ::rename(temp.c_str(), path.c_str()) != 0)
        error = errno;
    // After any failure the rename has not happened, so the target is unchanged and the temporary
    // file is removed rather than left for a sweep.
    if (error)
        ::unlink(temp.c_str());
    // Closed last, which releases the lock; after a good fsync closing
    // cannot lose data.
    ::close(fd);
    return error ? WriteResult::failure(error) : WriteResult();
}

bool appendFile(const std::string& path, std::string_view data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, data);
    // Both the write and the close must succeed for true; close runs even after a failed write.
    ok = (::close(fd) == 0) && ok;
    return ok;
}

std::string decodeText(std::string_view bytes) {
    // BOMs are checked in this order; after a UTF-8 BOM the rest is returned without validation.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(bytes.substr(3));
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return decodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return decodeUtf16(bytes.substr(2), true);
    if (validUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // Each byte is read as a Latin-1 code point, at most two UTF-8 bytes each: 0xE9 becomes C3 A9.
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        plat::appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

WriteResult saveLines(const std::string& path, const std::vector<std::string>& lines) {
    return writeFileAtomic(path, joinCrlf(lines));
}

bool loadLines(const std::string& path, std::vector<std::string>& lines) {
    std::string bytes;
    if (!readFile(path, bytes))
        return false;
    lines = splitLines(decodeText(bytes));
    return true;
}

// "a\r\nb\n" gives ["a", "b"] and "a\n\nb" gives ["a", "", "b"]; a final terminator adds no empty
// line, a last line without one is kept, and empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.emplace_back(text.substr(start, i - start));
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        out.emplace_back(text.substr(start));
    return out;
}

std::string joinCrlf(const std::vector<std::string>& lines) {
    std::string s;
    // Every line, the last included, ends in CR LF, so splitLines gives the same list back for
    // lines that hold no CR or LF.
    for (const auto& l : lines) {
        s += l;
        s += "\r\n";
    }
    return s;
}

namespace {

constexpr std::string_view kProgramFolder = "Vendrake/Kolvexer";

/// The one override of every program folder; empty when not set.
std::string dataOverride() {
    const char* v = std::getenv("KOLVEXER_DATA_DIR");
    return (v && *v) ? std::string(v) : std::string();
}

} // namespace

std::string appDataFolder(std::string_view subPath) {
    const std::string override = dataOverride();
    if (!override.empty()) {
        const std::string sub = path::excludeTrailingDelimiter(subPath);
        // The trailing delimiter is removed before comparing, so "Vendrake/Kolvexer/" also maps to
        // the override itself.
        return sub == kProgramFolder ? override : path::combine(override, sub);
    }
    const std::string base = envOr("XDG_DATA_HOME", homeFolder() + "/.local/share");
    return path::combine(base, subPath);
}

std::string dataRoot() {
    return appDataFolder(kProgramFolder);
}

std::string documentsFolder() {
    const std::string override = dataOverride();
    if (!override.empty()) {
        // The folder is created on each call; the result of forceDirectories is ignored and the
        // path is returned anyway.
        std::string docs = path::combine(override, "Documents");
        forceDirectories(docs);
        return docs;
    }
    const std::string home = homeFolder();
    const std::string docs = envOr("XDG_DOCUMENTS_DIR", home + "/Documents");
    // The value of $XDG_DOCUMENTS_DIR is used as written; when it is not an existing folder, home
    // is returned.
    return directoryExists(docs) ? docs : home;
}

std::string exePath() {
    std::error_code ec;
    // An empty string when the link cannot be read.
    const fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string exeVersion() {
    return KV_VERSION_TEXT;
}

} // namespace plat
