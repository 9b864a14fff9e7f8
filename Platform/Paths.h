#pragma once
// File and folder helpers (never throwing) and the program's folders.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

bool fileExists(const std::string& path); // regular files only
bool directoryExists(const std::string& path);
bool forceDirectories(const std::string& path); // creates parents; true when it exists after
bool deleteFile(const std::string& path);
bool renameFile(const std::string& from, const std::string& to);
int64_t fileSize(const std::string& path); // -1 when it cannot be read
/// Regular files directly in a folder (full paths, sorted by name).
std::vector<std::string> listFiles(const std::string& folder);

namespace path {
/// Folder part with its trailing delimiter ("a/b/" of "a/b/c.txt"); splits on '/' and '\\'.
std::string extractFilePath(std::string_view p);
std::string extractFileName(std::string_view p);
/// Extension with its dot ("" when none).
std::string extractFileExt(std::string_view p);
std::string changeFileExt(std::string_view p, std::string_view ext);
std::string includeTrailingDelimiter(std::string_view p);
std::string excludeTrailingDelimiter(std::string_view p);
/// Joins with '/' (no doubled delimiter).
std::string combine(std::string_view a, std::string_view b);
/// File name without folder and extension.
std::string baseName(std::string_view p);
/// One spelling per file: absolute and lexically normal ("./a/../b.txt" and
/// "b.txt" give the same), for keys and comparisons of files. A path that
/// cannot be made absolute is only made lexically normal.
std::string normalised(std::string_view p);
} // namespace path

/// Outcome of a file write: success, or why it failed.
class WriteResult {
public:
    WriteResult() = default;
    /// A failure, from the error number of the call that failed.
    static WriteResult failure(int errorNumber);
    explicit operator bool() const { return m_ok; }
    /// The system's text for the error ("No space left on device"); empty
    /// on success.
    const std::string& reason() const { return m_reason; }

private:
    bool m_ok = true;
    std::string m_reason;
};

/// The system's text for an error number.
std::string errorText(int errorNumber);
/// The one form of every report of a failed write: the message, which names
/// the file, then ": " and the reason ("Unable to write /x/a.qzcal: No space
/// left on device").
std::string withReason(std::string_view message, std::string_view reason);

/// Whole-file read; false when it cannot be read.
bool readFile(const std::string& path, std::string& out);
/// Create-or-replace in one go: a temporary file "<name>.tmpXXXXXX" in the
/// same folder, fsync, rename. A new file gets mode 0666 less the umask; a
/// replaced file keeps its mode. Leftovers of earlier saves of this file
/// that were killed before their rename are removed first.
WriteResult writeFileAtomic(const std::string& path, std::string_view data);
/// Removes the temporary files "<name>.tmpXXXXXX" (X: a letter or digit)
/// that saves killed between writing them and their rename left in the
/// folder, for the names the predicate accepts (the bare file name, without
/// folder or ".tmpXXXXXX"). A temporary file that a save under way holds (of
/// this process or another) is kept, and so is one written in the last few
/// seconds. Returns how many were removed.
int removeWriteLeftovers(const std::string& folder, const std::function<bool(std::string_view name)>& ours);
/// Appends bytes (O_APPEND|O_CREAT); false on failure.
bool appendFile(const std::string& path, std::string_view data);

/// Text files in the "system code page": read decides by BOM (UTF-8,
/// UTF-16LE/BE), else UTF-8, invalid UTF-8 read as Latin-1. Result UTF-8.
std::string decodeText(std::string_view bytes);
/// String lists: save writes each line + CR LF (UTF-8, no BOM); load splits
/// at CR LF, LF or CR.
WriteResult saveLines(const std::string& path, const std::vector<std::string>& lines);
bool loadLines(const std::string& path, std::vector<std::string>& lines);
std::vector<std::string> splitLines(std::string_view text);
std::string joinCrlf(const std::vector<std::string>& lines);

/// Every folder the program writes by default is made here, so that one
/// override, $KOLVEXER_DATA_DIR, moves all of them.
///
/// The program's working folder (day logs, settings): $KOLVEXER_DATA_DIR when
/// set, else appDataFolder("Vendrake/Kolvexer"). Not created.
std::string dataRoot();
/// A folder of the maker's programs in the desktop's common application-data
/// folder ($XDG_DATA_HOME, else ~/.local/share), e.g. "Vendrake/Tessavar".
/// With $KOLVEXER_DATA_DIR set, the program's own folder is the override
/// itself and any other lies under it ($KOLVEXER_DATA_DIR/Vendrake/Tessavar).
/// Not created.
std::string appDataFolder(std::string_view subPath);
/// The user's documents folder ($HOME when there is none), where survey data
/// go by default. With $KOLVEXER_DATA_DIR set it is the override's
/// "Documents" subfolder, created when missing.
std::string documentsFolder();
/// Path of the running program.
std::string exePath();
/// Program version text ("v1.1.0.0").
std::string exeVersion();

} // namespace plat
