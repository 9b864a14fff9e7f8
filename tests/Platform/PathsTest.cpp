/*
 * Tests the plat path and file helpers. Path splitting works on strings alone and accepts either
 * delimiter. Normalisation produces one absolute spelling per file. File operations run inside a
 * kvtest temporary folder, including atomic writes with their error reasons, file modes and the
 * sweep of leftover temporary files. Also covered are text decoding, CRLF line files, and the
 * program folders chosen from environment variables. Each test makes its own TempDir, and
 * ScopedEnv and ScopedUmask change process-wide settings only inside their scope.
 */
#include <gtest/gtest.h>

#include "KvVersion.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace plat;

namespace {

// One input path with the four pieces expected from it; base is the name with only its last
// extension removed.
struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* base;
};

TEST(PathHelpers, SplitOnBothDelimiters) {
    // "f.tar.gz" shows that only the last dot counts (ext ".gz", base "f.tar"). "dir.d/noext"
    // shows that a dot in the folder part gives no extension. "/abs/" gives the folder only, with
    // an empty name.
    const PathCase cases[] = {
        {"a/b/c.txt", "a/b/", "c.txt", ".txt", "c"},
        {"C:\\Logs\\22-07-21#Software.txt", "C:\\Logs\\", "22-07-21#Software.txt", ".txt",
         "22-07-21#Software"},
        {"Actions\\SurveyActions\\AccelDataAction.cpp", "Actions\\SurveyActions\\", "AccelDataAction.cpp",
         ".cpp", "AccelDataAction"},
        {"mixed/dir\\f.tar.gz", "mixed/dir\\", "f.tar.gz", ".gz", "f.tar"},
        {"noext", "", "noext", "", "noext"},
        {"dir.d/noext", "dir.d/", "noext", "", "noext"},
        {"/abs/", "/abs/", "", "", ""},
        {"", "", "", "", ""},
    };
    // Every row checks all four splits and streams the path, so a failure names its row.
    for (const auto& c : cases) {
        EXPECT_EQ(path::extractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(path::extractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(path::extractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(path::baseName(c.path), c.base) << c.path;
    }
    // Only the name's own last extension is replaced. "a.b/c" has none, so ".tdlg" is appended,
    // and an empty extension strips ".txt" entirely.
    EXPECT_EQ(path::changeFileExt("a.b/c.qzd", ".tdlg"), "a.b/c.tdlg");
    EXPECT_EQ(path::changeFileExt("a.b/c", ".tdlg"), "a.b/c.tdlg");
    EXPECT_EQ(path::changeFileExt("c.txt", ""), "c");
    // A delimiter is added only when neither '/' nor '\\' already ends the path.
    EXPECT_EQ(path::includeTrailingDelimiter("a"), "a/");
    EXPECT_EQ(path::includeTrailingDelimiter("a\\"), "a\\");
    EXPECT_EQ(path::excludeTrailingDelimiter("a/"), "a");
    // The root "/" is kept whole, so removing the delimiter never empties an absolute path.
    EXPECT_EQ(path::excludeTrailingDelimiter("/"), "/");
    EXPECT_EQ(path::combine("a", "b"), "a/b");
    // Exactly one '/' joins the parts even when both sides bring one; an empty side yields the
    // other side unchanged.
    EXPECT_EQ(path::combine("a/", "/b"), "a/b");
    EXPECT_EQ(path::combine("", "b"), "b");
    EXPECT_EQ(path::combine("a", ""), "a");
}

TEST(PathHelpers, NormalisedGivesOneSpellingPerFile) {
    // Relative spellings resolve against the working folder.
    const std::string cwd = path::normalised(".");
    // "." and ".." steps and doubled delimiters collapse away; relative paths become absolute
    // under the working folder.
    const struct {
        const char* path;
        std::string expected;
    } cases[] = {
        {"/var/log/../tmp/./a.txt", "/var/tmp/a.txt"},
        {"/var//tmp/a.txt", "/var/tmp/a.txt"},
        {"/", "/"},
        {"b.txt", path::combine(cwd, "b.txt")},
        {"./x/../b.txt", path::combine(cwd, "b.txt")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path::normalised(c.path), c.expected) << c.path;
}

// Uses a fresh temporary folder, so every path starts out absent.
TEST(FileHelpers, ExistsCreateDeleteRenameList) {
    kvtest::TempDir dir;
    // Three missing levels below the temporary folder.
    const std::string deep = dir.file("x/y/z");
    EXPECT_FALSE(directoryExists(deep));
    // All missing parents are created; the second call shows that an existing folder still counts
    // as success.
    EXPECT_TRUE(forceDirectories(deep));
    EXPECT_TRUE(forceDirectories(deep)); // already there
    EXPECT_TRUE(directoryExists(deep));
    EXPECT_FALSE(fileExists(deep)); // folders are not files

    const std::string f = dir.file("b.txt");
    EXPECT_FALSE(fileExists(f));
    // A missing file reports size -1 rather than 0.
    EXPECT_EQ(fileSize(f), -1);
    // The first append creates the file and the second extends it: 3 + 2 = 5 bytes.
    EXPECT_TRUE(appendFile(f, "abc"));
    EXPECT_TRUE(appendFile(f, "de"));
    EXPECT_EQ(fileSize(f), 5);
    std::string data;
    ASSERT_TRUE(readFile(f, data));
    EXPECT_EQ(data, "abcde");
    // The explicit length 3 keeps the embedded NUL, showing the contents are written and read as
    // bytes, not as a C string.
    EXPECT_TRUE(writeFileAtomic(dir.file("a.txt"), std::string("x\0y", 3)));
    ASSERT_TRUE(readFile(dir.file("a.txt"), data));
    EXPECT_EQ(data, std::string("x\0y", 3));

    // Full paths of plain files only; the folder "x" is not listed. Here a.txt comes before b.txt.
    EXPECT_EQ(listFiles(dir.path()), (std::vector<std::string>{dir.file("a.txt"), dir.file("b.txt")}));
    EXPECT_TRUE(renameFile(f, dir.file("c.txt")));
    EXPECT_FALSE(fileExists(f));
    EXPECT_TRUE(deleteFile(dir.file("c.txt")));
    EXPECT_FALSE(deleteFile(dir.file("c.txt")));
    EXPECT_FALSE(deleteFile(dir.file("x"))); // never removes a folder
    EXPECT_TRUE(directoryExists(dir.file("x")));

    EXPECT_FALSE(readFile(dir.file("missing"), data));
    // Reading a folder fails like reading a missing file.
    EXPECT_FALSE(readFile(dir.path(), data));
    // Neither write creates missing parent folders.
    EXPECT_FALSE(appendFile(dir.file("no/such/folder/f"), "x"));
    EXPECT_FALSE(writeFileAtomic(dir.file("no/such/folder/f"), "x"));
    // A missing folder lists as empty instead of reporting an error.
    EXPECT_TRUE(listFiles(dir.file("missing")).empty());
}

TEST(FileHelpers, AtomicWriteReplacesAndLeavesNoTempFiles) {
    kvtest::TempDir dir;
    const std::string f = dir.file("settings.ini");
    // The first contents are longer, so a leftover tail would show if the second write reused the
    // file instead of replacing it.
    ASSERT_TRUE(writeFileAtomic(f, "old contents that are longer"));
    ::chmod(f.c_str(), 0640);
    // The mode 0640 set between the writes must survive the replacement.
    ASSERT_TRUE(writeFileAtomic(f, "new"));
    EXPECT_EQ(kvtest::readAll(f), "new");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Only the target remains: no temporary file is left beside it.
    EXPECT_EQ(listFiles(dir.path()).size(), 1u);
}

struct WriteFailureCase {
    const char* label;
    std::string path;
    int error; ///< what the failed call reports
};

TEST(FileHelpers, AFailedWriteSaysWhy) {
    // Failures that stop root as well as anyone else.
    kvtest::TempDir dir;
    // "plain" is a file, so a path below it must fail with ENOTDIR.
    kvtest::writeAll(dir.file("plain"), "a file");
    // A folder that carries a file-like name.
    ASSERT_TRUE(forceDirectories(dir.file("taken.qzcal")));
    // "folder/" ends in a delimiter, so it fails with EISDIR even though no such folder exists.
    const WriteFailureCase cases[] = {
        {"missing folder", dir.file("no/such/folder/f.ini"), ENOENT},
        {"a file in the folder's place", dir.file("plain/f.ini"), ENOTDIR},
        {"a folder in the file's place", dir.file("taken.qzcal"), EISDIR},
        {"a folder's name", dir.file("folder/"), EISDIR},
        {"no name", "", ENOENT},
    };
    for (const WriteFailureCase& c : cases) {
        // WriteResult tests false on failure and gives reason() as the strerror text of the
        // failing errno.
        const WriteResult written = writeFileAtomic(c.path, "data");
        EXPECT_FALSE(written) << c.label;
        EXPECT_EQ(written.reason(), std::strerror(c.error)) << c.label;
        // saveLines fails on the same targets.
        EXPECT_FALSE(saveLines(c.path, {"line"})) << c.label;
    }
    // After all failures only "plain" is left, so none of the failed writes left a temporary file.
    EXPECT_EQ(listFiles(dir.path()), std::vector<std::string>{dir.file("plain")})
        << "no temporary file stays";
    EXPECT_TRUE(writeFileAtomic(dir.file("fine.ini"), "data"));
    // A successful write reports an empty reason.
    EXPECT_EQ(writeFileAtomic(dir.file("fine.ini"), "data").reason(), "");

    // withReason joins the message and the error text with ": ".
    EXPECT_EQ(withReason("Unable to write /x/a.qzcal", errorText(ENOSPC)),
              "Unable to write /x/a.qzcal: No space left on device");
}

TEST(FileHelpers, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
    struct Case {
        mode_t umask;
        mode_t created;
    };
    // The created mode is 0666 with the umask bits cleared; for example, 0666 & ~027 = 0640.
    const Case cases[] = {{022, 0644}, {027, 0640}, {002, 0664}, {077, 0600}, {0, 0666}};
    kvtest::TempDir dir;
    for (const Case& c : cases) {
        const std::string label = "umask " + std::to_string(c.umask);
        const std::string created = dir.file("new-" + std::to_string(c.umask) + ".ini");
        const std::string replaced = dir.file("old-" + std::to_string(c.umask) + ".ini");
        // 0604 differs from every mode a case creates, so a replaced file that took the umask
        // would show it.
        kvtest::writeAll(replaced, "old");
        ASSERT_EQ(::chmod(replaced.c_str(), 0604), 0);
        {
            kvtest::ScopedUmask mask(c.umask);
            ASSERT_TRUE(writeFileAtomic(created, "new")) << label;
            ASSERT_TRUE(saveLines(replaced, {"new"})) << label;
        }
        EXPECT_EQ(kvtest::modeOf(created), c.created) << label;
        EXPECT_EQ(kvtest::modeOf(replaced), 0604u) << label << ": a replaced file keeps its mode";
        // saveLines ends every line, including the last, with CRLF.
        EXPECT_EQ(kvtest::readAll(replaced), "new\r\n") << label;
    }
}

TEST(FileHelpers, TheNextSaveRemovesTheLeftoversOfKilledSavesOfThatFileOnly) {
    kvtest::TempDir dir;
    const std::string file = dir.file("Check 1.qzcal");
    // What saves killed before their rename leave: removed.
    const std::vector<std::string> leftovers = {file + ".tmpAbC123", file + ".tmpzzzzzz",
                                                file + ".tmp000000"};
    // Files of other names, and what is not a plain file: kept.
    const std::vector<std::string> others = {file + ".tmpAbC123.keep",
                                             dir.file("other.qzcal.tmpAbC123"),
                                             file + ".tmpABC",
                                             file + ".tmpAbC1234",
                                             file + ".tmpAb-123",
                                             file + ".TMPAbC123",
                                             file + "tmpAbC123",
                                             dir.file("Check 1.tmpAbC123"),
                                             file + ".bak"};
    for (const std::string& f : leftovers)
        kvtest::writeAll(f, "half a save");
    for (const std::string& f : others)
        kvtest::writeAll(f, "someone else's");
    // "Folder" and "Linked" have six characters each, so these names match the pattern but are not
    // plain files.
    ASSERT_TRUE(forceDirectories(file + ".tmpFolder"));
    ASSERT_EQ(::symlink(dir.file("other.qzcal.tmpAbC123").c_str(), (file + ".tmpLinked").c_str()), 0);
    // Everything is backdated, so age never explains why an entry is kept; only its name and kind
    // decide.
    for (const std::string& f : leftovers)
        kvtest::backdate(f);
    for (const std::string& f : others)
        kvtest::backdate(f);
    kvtest::backdate(file + ".tmpFolder");
    kvtest::backdate(file + ".tmpLinked");

    // The sweep runs as part of the atomic write to this target.
    ASSERT_TRUE(writeFileAtomic(file, "saved"));

    for (const std::string& f : leftovers)
        EXPECT_FALSE(fileExists(f)) << f;
    for (const std::string& f : others)
        EXPECT_EQ(kvtest::readAll(f), "someone else's") << f;
    EXPECT_TRUE(directoryExists(file + ".tmpFolder"));
    struct stat st {};
    // lstat checks that the link itself is still there, not only its target.
    EXPECT_EQ(::lstat((file + ".tmpLinked").c_str(), &st), 0);
    EXPECT_EQ(kvtest::readAll(file), "saved");
}

TEST(FileHelpers, ATemporaryFileThatASaveUnderWayHoldsIsNoLeftover) {
    kvtest::TempDir dir;
    const std::string file = dir.file("OrvaneSettings.ini");
    // "Busy12" matches the six-character pattern.
    const std::string busy = file + ".tmpBusy12";
    kvtest::writeAll(busy, "being written");
    kvtest::backdate(busy); // even a slow save
    // Another save holds its temporary file (here: another open of it).
    const int fd = ::open(busy.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_TRUE(writeFileAtomic(file, "a"));
    // Even with a filter that accepts every name, the locked file is not counted or removed, old
    // as it is.
    EXPECT_EQ(removeWriteLeftovers(dir.path(), [](std::string_view) { return true; }), 0);
    EXPECT_TRUE(fileExists(busy));
    ::close(fd);
    // Once that save is gone, what it left is a leftover like any other.
    EXPECT_TRUE(writeFileAtomic(file, "b"));
    EXPECT_FALSE(fileExists(busy));
    EXPECT_EQ(listFiles(dir.path()), std::vector<std::string>{file});
}

TEST(FileHelpers, TheSweepTakesOnlyTheNamesItIsGiven) {
    kvtest::TempDir dir;
    for (const char* name : {"a.ini.tmpAAAAAA", "a.ini.tmpBBBBBB", "b.ini.tmpAAAAAA", "c.txt.tmpAAAAAA"}) {
        kvtest::writeAll(dir.file(name), "x");
        kvtest::backdate(dir.file(name));
    }
    // The filter receives the target name, the part before ".tmp". Only "a.ini" passes, so 2 files
    // go.
    EXPECT_EQ(removeWriteLeftovers(dir.path(), [](std::string_view name) { return name == "a.ini"; }), 2);
    EXPECT_EQ(listFiles(dir.path()),
              (std::vector<std::string>{dir.file("b.ini.tmpAAAAAA"), dir.file("c.txt.tmpAAAAAA")}));
    // A missing folder removes nothing and returns 0.
    EXPECT_EQ(removeWriteLeftovers(dir.file("missing"), [](std::string_view) { return true; }), 0);
}

// A byte-order mark chooses the encoding and is dropped. Without one, valid UTF-8 passes through
// unchanged and any other input is read as Latin-1.
TEST(TextFiles, DecodeByBomElseUtf8ElseLatin1) {
    EXPECT_EQ(decodeText("\xEF\xBB\xBF"
                         "abc"),
              "abc");
    // Explicit lengths keep the NUL bytes of the UTF-16 input.
    EXPECT_EQ(decodeText(std::string("\xFF\xFE"
                                     "a\0\xE9\0\xAC\x20",
                                     8)),
              "a\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(decodeText(std::string("\xFE\xFF\0a\xD8\x3D\xDE\x00", 8)), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(decodeText("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(decodeText("caf\xE9"), "caf\xC3\xA9");       // Latin-1
    EXPECT_EQ(decodeText("\xC0\xAF"), "\xC3\x80\xC2\xAF"); // overlong: not UTF-8
    EXPECT_EQ(decodeText(""), "");
}

TEST(TextFiles, SplitJoinSaveLoad) {
    // CRLF, a bare LF and a lone CR each end a line.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A final terminator adds no empty line, while an empty line between others stays.
    EXPECT_EQ(splitLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitLines("").empty());
    // Every line gets CRLF, including the last; an empty list gives an empty string.
    EXPECT_EQ(joinCrlf({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(joinCrlf({}), "");

    kvtest::TempDir dir;
    const std::vector<std::string> lines{"first", "", "caf\xC3\xA9"};
    ASSERT_TRUE(saveLines(dir.file("l.txt"), lines));
    // The file holds the lines with CRLF endings and the UTF-8 bytes unchanged.
    EXPECT_EQ(kvtest::readAll(dir.file("l.txt")), "first\r\n\r\ncaf\xC3\xA9\r\n");
    std::vector<std::string> back;
    ASSERT_TRUE(loadLines(dir.file("l.txt"), back));
    // Loading gives back exactly the lines that were saved.
    EXPECT_EQ(back, lines);
    EXPECT_FALSE(loadLines(dir.file("missing.txt"), back));
}

TEST(ProgramFolders, EveryFolderFollowsTheOneOverride) {
    kvtest::TempDir home;
    // HOME points into a temporary folder and XDG_DOCUMENTS_DIR is unset, so only the variables
    // set in each row decide the folders.
    kvtest::ScopedEnv homeEnv("HOME", home.path());
    kvtest::ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", std::nullopt);
    const std::string h = home.path();
    // Without the override, the data root is XDG_DATA_HOME (or HOME/.local/share) plus the program
    // folder, with other folders beside it. With the override, the root is the override itself,
    // other folders sit below it, and documents go in its Documents folder.
    const struct {
        std::optional<std::string> override, xdg;
        std::string root, library, documents;
    } cases[] = {
        {std::nullopt, std::nullopt, h + "/.local/share/Vendrake/Kolvexer",
         h + "/.local/share/Vendrake/Tessavar", h},
        {std::nullopt, "/xdg/data", "/xdg/data/Vendrake/Kolvexer", "/xdg/data/Vendrake/Tessavar", h},
        {h + "/over", "/xdg/data", h + "/over", h + "/over/Vendrake/Tessavar", h + "/over/Documents"},
        {h + "/over", std::nullopt, h + "/over", h + "/over/Vendrake/Tessavar", h + "/over/Documents"},
    };
    for (const auto& c : cases) {
        kvtest::ScopedEnv overrideEnv("KOLVEXER_DATA_DIR", c.override);
        kvtest::ScopedEnv xdgEnv("XDG_DATA_HOME", c.xdg);
        const std::string row =
            c.override.value_or("no override") + ", " + c.xdg.value_or("no XDG_DATA_HOME");
        EXPECT_EQ(dataRoot(), c.root) << row;
        EXPECT_EQ(appDataFolder("Vendrake/Kolvexer"), c.root) << row;
        EXPECT_EQ(appDataFolder("Vendrake/Tessavar"), c.library) << row;
        EXPECT_EQ(documentsFolder(), c.documents) << row;
        // In every row the documents folder exists once documentsFolder has been called.
        EXPECT_TRUE(directoryExists(documentsFolder())) << row << ": survey files can be written there";
    }
    // With the override removed and HOME/Documents present, that folder is chosen over HOME.
    ASSERT_TRUE(forceDirectories(h + "/Documents"));
    kvtest::ScopedEnv overrideEnv("KOLVEXER_DATA_DIR", std::nullopt);
    EXPECT_EQ(documentsFolder(), h + "/Documents");
}

TEST(ProgramFolders, ExeAndVersion) {
    // exePath names the running test binary.
    EXPECT_TRUE(fileExists(exePath())) << exePath();
    EXPECT_EQ(exeVersion(), KV_VERSION_TEXT);
    // rfind from position 0 tests for a "v" prefix.
    EXPECT_EQ(exeVersion().rfind("v", 0), 0u);
    EXPECT_FALSE(documentsFolder().empty());
}

} // namespace
