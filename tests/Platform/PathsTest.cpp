#include <gtest/gtest.h>

#include "KvVersion.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace plat;

namespace {

struct PathCase {
    const char* path;
    const char* folder;
    const char* name;
    const char* ext;
    const char* base;
};

TEST(PathHelpers, SplitOnBothDelimiters) {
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
    for (const auto& c : cases) {
        EXPECT_EQ(path::extractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(path::extractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(path::extractFileExt(c.path), c.ext) << c.path;
        EXPECT_EQ(path::baseName(c.path), c.base) << c.path;
    }
    EXPECT_EQ(path::changeFileExt("a.b/c.qzd", ".tdlg"), "a.b/c.tdlg");
    EXPECT_EQ(path::changeFileExt("a.b/c", ".tdlg"), "a.b/c.tdlg");
    EXPECT_EQ(path::changeFileExt("c.txt", ""), "c");
    EXPECT_EQ(path::includeTrailingDelimiter("a"), "a/");
    EXPECT_EQ(path::includeTrailingDelimiter("a\\"), "a\\");
    EXPECT_EQ(path::excludeTrailingDelimiter("a/"), "a");
    EXPECT_EQ(path::excludeTrailingDelimiter("/"), "/");
    EXPECT_EQ(path::combine("a", "b"), "a/b");
    EXPECT_EQ(path::combine("a/", "/b"), "a/b");
    EXPECT_EQ(path::combine("", "b"), "b");
    EXPECT_EQ(path::combine("a", ""), "a");
}

TEST(FileHelpers, ExistsCreateDeleteRenameList) {
    kvtest::TempDir dir;
    const std::string deep = dir.file("x/y/z");
    EXPECT_FALSE(directoryExists(deep));
    EXPECT_TRUE(forceDirectories(deep));
    EXPECT_TRUE(forceDirectories(deep)); // already there
    EXPECT_TRUE(directoryExists(deep));
    EXPECT_FALSE(fileExists(deep)); // folders are not files

    const std::string f = dir.file("b.txt");
    EXPECT_FALSE(fileExists(f));
    EXPECT_EQ(fileSize(f), -1);
    EXPECT_TRUE(appendFile(f, "abc"));
    EXPECT_TRUE(appendFile(f, "de"));
    EXPECT_EQ(fileSize(f), 5);
    std::string data;
    ASSERT_TRUE(readFile(f, data));
    EXPECT_EQ(data, "abcde");
    EXPECT_TRUE(writeFileAtomic(dir.file("a.txt"), std::string("x\0y", 3)));
    ASSERT_TRUE(readFile(dir.file("a.txt"), data));
    EXPECT_EQ(data, std::string("x\0y", 3));

    EXPECT_EQ(listFiles(dir.path()), (std::vector<std::string>{dir.file("a.txt"), dir.file("b.txt")}));
    EXPECT_TRUE(renameFile(f, dir.file("c.txt")));
    EXPECT_FALSE(fileExists(f));
    EXPECT_TRUE(deleteFile(dir.file("c.txt")));
    EXPECT_FALSE(deleteFile(dir.file("c.txt")));
    EXPECT_FALSE(deleteFile(dir.file("x"))); // never removes a folder
    EXPECT_TRUE(directoryExists(dir.file("x")));

    EXPECT_FALSE(readFile(dir.file("missing"), data));
    EXPECT_FALSE(readFile(dir.path(), data));
    EXPECT_FALSE(appendFile(dir.file("no/such/folder/f"), "x"));
    EXPECT_FALSE(writeFileAtomic(dir.file("no/such/folder/f"), "x"));
    EXPECT_TRUE(listFiles(dir.file("missing")).empty());
}

TEST(FileHelpers, AtomicWriteReplacesAndLeavesNoTempFiles) {
    kvtest::TempDir dir;
    const std::string f = dir.file("settings.ini");
    ASSERT_TRUE(writeFileAtomic(f, "old contents that are longer"));
    ::chmod(f.c_str(), 0640);
    ASSERT_TRUE(writeFileAtomic(f, "new"));
    EXPECT_EQ(kvtest::readAll(f), "new");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(listFiles(dir.path()).size(), 1u);
}

TEST(TextFiles, DecodeByBomElseUtf8ElseLatin1) {
    EXPECT_EQ(decodeText("\xEF\xBB\xBF"
                         "abc"),
              "abc");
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
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_TRUE(splitLines("").empty());
    EXPECT_EQ(joinCrlf({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(joinCrlf({}), "");

    kvtest::TempDir dir;
    const std::vector<std::string> lines{"first", "", "caf\xC3\xA9"};
    ASSERT_TRUE(saveLines(dir.file("l.txt"), lines));
    EXPECT_EQ(kvtest::readAll(dir.file("l.txt")), "first\r\n\r\ncaf\xC3\xA9\r\n");
    std::vector<std::string> back;
    ASSERT_TRUE(loadLines(dir.file("l.txt"), back));
    EXPECT_EQ(back, lines);
    EXPECT_FALSE(loadLines(dir.file("missing.txt"), back));
}

TEST(ProgramFolders, EveryFolderFollowsTheOneOverride) {
    kvtest::TempDir home;
    kvtest::ScopedEnv homeEnv("HOME", home.path());
    kvtest::ScopedEnv docsEnv("XDG_DOCUMENTS_DIR", std::nullopt);
    const std::string h = home.path();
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
        EXPECT_TRUE(directoryExists(documentsFolder())) << row << ": survey files can be written there";
    }
    ASSERT_TRUE(forceDirectories(h + "/Documents"));
    kvtest::ScopedEnv overrideEnv("KOLVEXER_DATA_DIR", std::nullopt);
    EXPECT_EQ(documentsFolder(), h + "/Documents");
}

TEST(ProgramFolders, ExeAndVersion) {
    EXPECT_TRUE(fileExists(exePath())) << exePath();
    EXPECT_EQ(exeVersion(), KV_VERSION_TEXT);
    EXPECT_EQ(exeVersion().rfind("v", 0), 0u);
    EXPECT_FALSE(documentsFolder().empty());
}

} // namespace
