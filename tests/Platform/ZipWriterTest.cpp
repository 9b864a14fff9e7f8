/*
 * Checks ZipWriter against the system unzip tool: an archive is opened, filled with addFile and
 * addData, closed, then tested, listed and extracted by unzip run through std::system. The helpers
 * send unzip's output to a file in the test's temporary folder and read it back, returning "<unzip
 * failed>" on a non-zero exit so that the mismatch shows in the expectation. The tests cover
 * deflated entries whose bytes are taken at add time, an empty archive, failures reported through
 * lastError, and a writer destroyed before close.
 */
#include <gtest/gtest.h>

#include "Platform/Paths.h"
#include "Platform/ZipWriter.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <string>

using namespace plat;

namespace {

/// True when unzip accepts the archive.
bool unzipTests(const std::string& zip) {
    // Single quotes keep paths containing '#' or spaces as one shell argument; -t tests every
    // entry and -q keeps it quiet.
    const std::string cmd = "unzip -tq '" + zip + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

/// Entry names as unzip lists them.
std::string unzipList(const std::string& zip, const std::string& dir) {
    const std::string out = dir + "/list.txt";
    const std::string cmd = "unzip -Z1 '" + zip + "' > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return "<unzip failed>";
    return kvtest::readAll(out);
}

// Writes one entry's bytes through -p to a file, so the test compares the extracted content
// exactly.
std::string unzipEntry(const std::string& zip, const std::string& entry, const std::string& dir) {
    const std::string out = dir + "/entry.bin";
    const std::string cmd = "unzip -p '" + zip + "' '" + entry + "' > '" + out + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0)
        return "<unzip failed>";
    return kvtest::readAll(out);
}

TEST(ZipWriter, DeflatedEntriesFromSnapshots) {
    kvtest::TempDir dir;
    const std::string logs = dir.file("Logs");
    ASSERT_TRUE(forceDirectories(logs));
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += "22/07/21 14:03:07.046#(00279)LogFile                :Warn:line " + std::to_string(i) + "\r\n";
    kvtest::writeAll(logs + "/22-07-21#Software.txt", big);
    kvtest::writeAll(logs + "/22-07-21#Packets.txt", "");
    const std::string zip = dir.file("out/AllLogs#22-07-21.zip");
    ASSERT_TRUE(forceDirectories(dir.file("out")));
    kvtest::writeAll(zip, "not a zip at all"); // replaced

    ZipWriter z;
    ASSERT_TRUE(z.open(zip)) << z.lastError();
    ASSERT_TRUE(z.addFile(logs + "/22-07-21#Software.txt", "22-07-21#Software.txt")) << z.lastError();
    ASSERT_TRUE(z.addFile(logs + "/22-07-21#Packets.txt", "22-07-21#Packets.txt")) << z.lastError();
    ASSERT_TRUE(z.addData("memory", "notes.txt")) << z.lastError();
    EXPECT_FALSE(z.addFile(logs + "/missing.txt", "missing.txt"));
    EXPECT_FALSE(z.lastError().empty());
    // The bytes were taken at add time: the source may change or go before close.
    kvtest::writeAll(logs + "/22-07-21#Software.txt", "rewritten");
    ASSERT_TRUE(deleteFile(logs + "/22-07-21#Packets.txt"));
    ASSERT_TRUE(z.close()) << z.lastError();

    EXPECT_TRUE(unzipTests(zip));
    EXPECT_EQ(unzipList(zip, dir.path()), "22-07-21#Software.txt\n22-07-21#Packets.txt\nnotes.txt\n");
    EXPECT_EQ(unzipEntry(zip, "22-07-21#Software.txt", dir.path()), big);
    EXPECT_EQ(unzipEntry(zip, "notes.txt", dir.path()), "memory");
    // Each line is about 68 bytes, so big is about 136 KB; the archive passes only if it is under
    // a quarter of that, which stored entries would not be.
    EXPECT_LT(fileSize(zip), static_cast<int64_t>(big.size() / 4)); // deflated
}

TEST(ZipWriter, EmptyArchiveIsStillAValidZip) {
    kvtest::TempDir dir;
    const std::string zip = dir.file("empty.zip");
    kvtest::writeAll(zip, "old contents");
    ZipWriter z;
    ASSERT_TRUE(z.open(zip));
    ASSERT_TRUE(z.close()) << z.lastError();
    // 22 bytes is a ZIP end-of-central-directory record with no comment, and it begins with the
    // PK\5\6 signature.
    EXPECT_EQ(fileSize(zip), 22);
    EXPECT_EQ(kvtest::readAll(zip).substr(0, 4), "PK\x05\x06");
    // unzip reports an empty archive with a warning status (1) but reads it.
    const int rc = std::system(("unzip -l '" + zip + "' >/dev/null 2>&1").c_str());
    // std::system returns a wait status, so the exit code is read only after WIFEXITED confirms a
    // normal exit.
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) <= 1) << rc;
}

TEST(ZipWriter, FailuresAreReported) {
    kvtest::TempDir dir;
    ZipWriter z;
    EXPECT_FALSE(z.addData("x", "x.txt")); // not open
    EXPECT_FALSE(z.close());

    ASSERT_TRUE(z.open(dir.file("dup.zip")));
    ASSERT_TRUE(z.addData("one", "a.txt"));
    EXPECT_FALSE(z.addData("two", "a.txt")); // a name already in the archive
    ASSERT_TRUE(z.close());
    // The rejected duplicate leaves the first a.txt in the archive.
    EXPECT_EQ(unzipEntry(dir.file("dup.zip"), "a.txt", dir.path()), "one");

    ZipWriter w;
    // Open may fail at once on a missing folder or succeed and fail at close; in both cases no
    // file may appear.
    if (w.open(dir.file("no/such/folder/x.zip"))) {
        ASSERT_TRUE(w.addData("x", "x.txt"));
        EXPECT_FALSE(w.close());
        EXPECT_FALSE(w.lastError().empty());
    }
    EXPECT_FALSE(fileExists(dir.file("no/such/folder/x.zip")));

    // An empty archive that cannot be written says why.
    ZipWriter empty;
    if (empty.open(dir.file("no/such/folder/empty.zip"))) {
        EXPECT_FALSE(empty.close());
        EXPECT_EQ(empty.lastError(),
                  "Cannot write " + dir.file("no/such/folder/empty.zip") + ": No such file or directory");
    }
}

TEST(ZipWriter, DestroyedWithoutCloseWritesNothing) {
    kvtest::TempDir dir;
    {
        ZipWriter z;
        ASSERT_TRUE(z.open(dir.file("never.zip")));
        ASSERT_TRUE(z.addData("x", "x.txt"));
    }
    // Entries are held until close, so destruction without close leaves no file on disk.
    EXPECT_FALSE(fileExists(dir.file("never.zip")));
}

} // namespace
