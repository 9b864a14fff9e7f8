/*
 * Tests IniFile against files in a fresh temporary folder: case-insensitive reads of raw and typed
 * values, writes that keep the existing layout and use CRLF in new files, and batches that hold
 * reads and writes in memory until the outermost batch ends. Several tests first write exact bytes
 * with kvtest::writeAll, including a UTF-8 byte order mark and mixed line endings, so the parser
 * sees them as given. The fixture's inode() tells whether a write replaced the file: a new inode
 * marks a rewrite, an unchanged one shows the file was left alone. Other tests use two IniFile
 * objects or several threads on one path to check that no owner's keys are lost.
 */
#include <gtest/gtest.h>

#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace plat;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    kvtest::TempDir dir;
    // dir is declared first, so it already exists when path is built from it.
    std::string path = dir.file("Kolvexer.ini");

    /// The file's inode: an atomic rewrite gives the file a new one.
    ino_t inode() const {
        struct stat st {};
        // A missing file gives 0, which differs from any inode taken while the file exists.
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(IniFileTest, ReadRawValuesCaseInsensitiveFirstMatchWins) {
    // The three leading bytes, a UTF-8 byte order mark, come before the first comment line and
    // must not spoil the first section.
    kvtest::writeAll(path, "\xEF\xBB\xBF"
                           "; comment line\r\n"
                           "[CalRig]\r\n"
                           "Host = 127.0.0.1 \r\n"
                           "Port=43843\r\n"
                           "port=1\r\n"
                           "Quoted=\"  padded  \"\r\n"
                           "Single='x'\r\n"
                           "Lone=\"x\r\n"
                           "Empty=\r\n"
                           "Json={\"a\":\"b,c\",\"d\":[1,2]}\r\n"
                           "Eq=a=b\r\n"
                           "[calrig]\r\n"
                           "Extra=ignored\r\n"
                           "[Other]\r\n"
                           "Host=other\r\n");
    IniFile ini(path);
    // Both section and key match regardless of case, and the trailing space after the address is
    // trimmed.
    EXPECT_EQ(ini.readString("calrig", "HOST", "def"), "127.0.0.1");
    EXPECT_EQ(ini.readInteger("CalRig", "Port", 0), 43843); // first of two keys
    // A pair of matching quotes is stripped and the spaces inside it kept; single quotes work the
    // same, and a lone quote stays part of the value.
    EXPECT_EQ(ini.readString("CalRig", "Quoted", ""), "  padded  ");
    EXPECT_EQ(ini.readString("CalRig", "Single", ""), "x");
    EXPECT_EQ(ini.readString("CalRig", "Lone", ""), "\"x");
    EXPECT_EQ(ini.readString("CalRig", "Empty", "def"), ""); // present empty is not the default
    EXPECT_EQ(ini.readString("CalRig", "Missing", "def"), "def");
    // Commas, quotes and colons inside a value do not split it, and only the first '=' separates
    // key from value.
    EXPECT_EQ(ini.readString("CalRig", "Json", ""), "{\"a\":\"b,c\",\"d\":[1,2]}");
    EXPECT_EQ(ini.readString("CalRig", "Eq", ""), "a=b");
    // Lookups use only the first section of a name; keys under the later [calrig] header are never
    // found.
    EXPECT_EQ(ini.readString("CalRig", "Extra", "def"), "def"); // second section of that name unseen
    EXPECT_EQ(ini.readString("Other", "Host", ""), "other");
    EXPECT_EQ(ini.readString("Nowhere", "Host", "def"), "def");
    // Key names come in file order with their own spelling, duplicates such as Port and port
    // included, and only from the first section of that name.
    EXPECT_EQ(ini.readSection("CALRIG"), (std::vector<std::string>{"Host", "Port", "port", "Quoted", "Single",
                                                                   "Lone", "Empty", "Json", "Eq"}));
    // Each section name is listed once, in its first spelling.
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"CalRig", "Other"}));
    // A key with an empty value still counts as present.
    EXPECT_TRUE(ini.valueExists("calrig", "empty"));
    EXPECT_FALSE(ini.valueExists("calrig", "missing"));
}

TEST_F(IniFileTest, LongValuesAreNotCut) {
    IniFile ini(path);
    const std::string big(5000, 'x');
    // 5000 characters are written and read back without any length cap cutting them.
    ini.writeString("S", "Big", big);
    EXPECT_EQ(ini.readString("S", "Big", ""), big);
}

TEST_F(IniFileTest, TypedReads) {
    kvtest::writeAll(path, "[S]\nHex1=0x1F\nHex2=$1f\nNeg=-12\nBad=12a\nTrue=true\nOne=1\nZero=0\n"
                           "Blank=\nF1=2.5\nF2=2,5\nFBad=abc\n");
    IniFile ini(path);
    // Both the "0x" and "$" prefixes read as hexadecimal, so "0x1F" and "$1f" give 31.
    EXPECT_EQ(ini.readInteger("S", "Hex1", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "Hex2", 0), 31);
    EXPECT_EQ(ini.readInteger("S", "Neg", 0), -12);
    // A value that is not a whole integer, such as "12a", or an empty one, gives the default back.
    EXPECT_EQ(ini.readInteger("S", "Bad", 7), 7);
    EXPECT_EQ(ini.readInteger("S", "Blank", 7), 7);
    // "true" is no integer, so the default comes back either way.
    EXPECT_TRUE(ini.readBool("S", "True", true));
    EXPECT_FALSE(ini.readBool("S", "True", false));
    // Only "1" and "0" read as booleans here.
    EXPECT_TRUE(ini.readBool("S", "One", false));
    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    EXPECT_TRUE(ini.readBool("S", "Missing", true));
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F1", 0), 2.5);
    // With '.' as decimal separator, "2,5" does not parse and the default -1 comes back.
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F2", -1), -1);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "Blank", -1), -1);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "FBad", -1), -1);
    ScopedDecimalSeparator sep(',');
    // Under ',' the roles swap: "2,5" reads as 2.5 and "2.5" falls back to the default.
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F2", -1), 2.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("S", "F1", -1), -1);
}

TEST_F(IniFileTest, WritesNewFileWithCrlfInOrder) {
    IniFile ini(path);
    ini.writeString("CalRig", "Host", "127.0.0.1");
    ini.writeInteger("CalRig", "Port", 43843);
    ini.writeBool("Directions", "Reverse", true);
    ini.writeBool("Directions", "Skip", false);
    ini.writeFloat("KolvexThresholds", "Azimuth", 30.0);
    ini.writeFloat("KolvexThresholds", "Inc", 0.25);
    // A new key goes to the end of its own section, even when later sections follow.
    ini.writeString("CalRig", "Timeout", "5"); // new key: end of its own section
    // Booleans are written as 1 and 0, and 30.0 as "30" with no fraction.
    EXPECT_EQ(kvtest::readAll(path), "[CalRig]\r\nHost=127.0.0.1\r\nPort=43843\r\nTimeout=5\r\n"
                                     "[Directions]\r\nReverse=1\r\nSkip=0\r\n"
                                     "[KolvexThresholds]\r\nAzimuth=30\r\nInc=0.25\r\n");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"CalRig", "Directions", "KolvexThresholds"}));
    EXPECT_EQ(ini.readSection("CalRig"), (std::vector<std::string>{"Host", "Port", "Timeout"}));

    {
        ScopedDecimalSeparator sep(',');
        // writeFloat uses the separator in force, so the file keeps "0,5" after the scope restores
        // '.'.
        ini.writeFloat("KolvexThresholds", "Inc", 0.5);
        EXPECT_DOUBLE_EQ(ini.readFloat("KolvexThresholds", "Inc", 0), 0.5);
    }
    EXPECT_EQ(ini.readString("KolvexThresholds", "Inc", ""), "0,5");
}

TEST_F(IniFileTest, UpdateKeepsLayoutCommentsAndLineEndings) {
    kvtest::writeAll(path, "; settings\n[A]\nx=1\n; note\n\n[B]\ny=2\n");
    IniFile ini(path);
    // The key is replaced on its own line and keeps the file's spelling, so the file reads x=10,
    // not X=10.
    ini.writeString("a", "X", "10"); // replaced in place
    // The comment line counts as part of section A, so z=3 lands after "; note"; the blank line
    // stays as the separator.
    ini.writeString("A", "z", "3");  // after the last entry, before the blank line
    // The new section and its key take the file's LF line endings rather than CRLF.
    ini.writeString("C", "w", "4");  // new section at the end
    EXPECT_EQ(kvtest::readAll(path), "; settings\n[A]\nx=10\n; note\nz=3\n\n[B]\ny=2\n[C]\nw=4\n");
    ini.deleteKey("A", "X");
    // Erasing [B] removes its header and y=2; the blank line above it belonged to A and stays.
    ini.eraseSection("b");
    EXPECT_EQ(kvtest::readAll(path), "; settings\n[A]\n; note\nz=3\n\n[C]\nw=4\n");
    ini.deleteKey("A", "missing"); // nothing to do
    ini.eraseSection("Missing");
    // Deleting a missing key or erasing a missing section leaves every byte as it was.
    EXPECT_EQ(kvtest::readAll(path), "; settings\n[A]\n; note\nz=3\n\n[C]\nw=4\n");
}

TEST_F(IniFileTest, SectionExistsNeedsAKey) {
    kvtest::writeAll(path, "[Empty]\r\n[Full]\r\nk=\r\n[Comment]\r\n;k=1\r\n");
    IniFile ini(path);
    // A section counts as existing only with at least one key line; a header alone or a
    // commented-out key is not enough, though readSections still lists all three.
    EXPECT_FALSE(ini.sectionExists("Empty"));
    EXPECT_TRUE(ini.sectionExists("full"));
    EXPECT_FALSE(ini.sectionExists("Comment"));
    EXPECT_FALSE(ini.sectionExists("Missing"));
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"Empty", "Full", "Comment"}));
}

TEST_F(IniFileTest, LineBreaksInAValueCannotInjectEntries) {
    IniFile ini(path);
    // The CR LF inside the value must not start new lines in the file, so no [Evil] section or x
    // key appears.
    ini.writeString("S", "k", "a\r\n[Evil]\r\nx=1");
    EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"S"}));
    EXPECT_EQ(ini.readSection("S"), (std::vector<std::string>{"k"}));
}

TEST_F(IniFileTest, TwoOwnersOfOneFileKeepEachOthersKeys) {
    IniFile settings(path);
    // A second path spelling of the same file; each owner's write keeps what the other wrote
    // before it, so neither overwrites with a stale copy.
    IniFile sticky(dir.path() + "/./Kolvexer.ini");
    settings.writeString("Settings", "A", "1");
    sticky.writeString("StickyKolvexer", "B", "2");
    settings.writeString("Settings", "C", "3");
    EXPECT_EQ(sticky.readString("Settings", "C", ""), "3");
    EXPECT_EQ(settings.readString("StickyKolvexer", "B", ""), "2");
    EXPECT_EQ(settings.readString("Settings", "A", ""), "1");

    // Concurrent writers from several threads lose nothing.
    std::vector<std::thread> threads;
    // Four threads, each with its own IniFile, write 25 keys apiece; all 100 must be found
    // afterwards.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            IniFile own(path);
            for (int i = 0; i < 25; ++i)
                own.writeInteger("T" + std::to_string(t), "K" + std::to_string(i), i);
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(settings.readSection("T" + std::to_string(t)).size(), 25u) << t;
}

TEST_F(IniFileTest, BatchReadsTheFileOnceAndWritesItOnceAtTheEnd) {
    kvtest::writeAll(path, "[A]\r\nx=1\r\n");
    IniFile ini(path);
    {
        // The batch's scope ends at the closing brace, which is where its writes reach the disk.
        IniFile::Batch batch(ini);
        EXPECT_EQ(ini.readString("A", "x", ""), "1");
        // Read once: a change on disk behind the batch's back is not seen.
        kvtest::writeAll(path, "[A]\r\nx=2\r\n");
        EXPECT_EQ(ini.readString("A", "x", ""), "1");
        // The inode taken here shows below whether anything rewrote the file during the batch.
        const ino_t before = inode();
        ini.writeInteger("A", "y", 5);
        ini.writeString("B", "z", "text");
        // This deletion also removes the x=2 put on disk behind the batch, so the file ends with
        // y=5 and no x at all.
        ini.deleteKey("A", "x");
        EXPECT_EQ(ini.readInteger("A", "y", 0), 5) << "the batch's own writes are read back";
        EXPECT_FALSE(ini.valueExists("A", "x"));
        EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(inode(), before) << "nothing written before the batch ends";
        // A fresh IniFile reads the disk directly and does not see the batch's pending y.
        EXPECT_EQ(IniFile(path).readString("A", "y", "none"), "none");
    }
    // The writes are applied to the file as it was on disk at the end.
    EXPECT_EQ(kvtest::readAll(path), "[A]\r\ny=5\r\n[B]\r\nz=text\r\n");
}

TEST_F(IniFileTest, BatchKeepsTheKeysAnotherOwnerWroteMeanwhile) {
    IniFile settings(path);
    IniFile sticky(path);
    IniFile::Batch batch(settings);
    settings.writeString("Settings", "A", "1");
    // sticky is outside the batch, so [Sticky] reaches the file first and the batch's [Settings]
    // follows it at commit.
    sticky.writeString("Sticky", "B", "2"); // straight to the file
    settings.writeString("Settings", "C", "3");
    // commit writes now instead of waiting for the batch to go out of scope.
    batch.commit();
    EXPECT_EQ(kvtest::readAll(path), "[Sticky]\r\nB=2\r\n[Settings]\r\nA=1\r\nC=3\r\n");
}

TEST_F(IniFileTest, NestedBatchesWriteOnceWhenTheOutermostEnds) {
    IniFile ini(path);
    {
        IniFile::Batch outer(ini);
        {
            IniFile::Batch inner(ini);
            ini.writeString("S", "a", "1");
            // Only the outermost batch writes, so the file still does not exist after the inner
            // batch ends.
            inner.commit(); // an inner batch leaves the writing to the outer one
            EXPECT_FALSE(fileExists(path));
        }
        EXPECT_FALSE(fileExists(path));
        ini.writeString("S", "b", "2");
    }
    EXPECT_EQ(kvtest::readAll(path), "[S]\r\na=1\r\nb=2\r\n");
}

TEST_F(IniFileTest, WritesThatChangeNothingLeaveTheFileAlone) {
    kvtest::writeAll(path, "[S]\na=1\nb=x\n");
    const ino_t before = inode();
    IniFile ini(path);
    // Writing the value the file already holds and deleting a missing key cause no rewrite.
    ini.writeInteger("S", "a", 1);
    ini.deleteKey("S", "missing");
    {
        IniFile::Batch batch(ini);
        ini.writeString("S", "b", "y");
        ini.writeString("S", "b", "x"); // back to what the file holds
        // The batch's net effect is nothing, so commit leaves the file untouched and the inode
        // matches below.
        batch.commit();
    }
    EXPECT_EQ(inode(), before);
    ini.writeString("S", "b", "z");
    // A real change rewrites the file, giving it a new inode while keeping its LF line endings.
    EXPECT_NE(inode(), before);
    EXPECT_EQ(kvtest::readAll(path), "[S]\na=1\nb=z\n");
}

TEST_F(IniFileTest, BatchThatCannotWriteRaisesOnCommitOnly) {
    // The folders in this path do not exist, so any write to the file fails.
    IniFile bad(dir.file("no/such/folder/x.ini"));
    {
        IniFile::Batch batch(bad);
        bad.writeString("S", "k", "v"); // kept in memory: no error yet
        // Inside a batch the failure appears only when commit tries to write.
        EXPECT_THROW(batch.commit(), EIniFileException);
    }
    {
        IniFile::Batch batch(bad);
        bad.writeString("S", "k", "v");
    } // the end of a batch never raises
    // The batch that ended without commit swallowed its failure and created nothing.
    EXPECT_FALSE(fileExists(dir.file("no/such/folder/x.ini")));
}

TEST_F(IniFileTest, MissingFileAndFailedWrite) {
    IniFile ini(dir.file("missing.ini"));
    // A missing file reads as empty: defaults come back and there are no sections.
    EXPECT_EQ(ini.readString("S", "k", "def"), "def");
    EXPECT_TRUE(ini.readSections().empty());
    IniFile bad(dir.file("no/such/folder/x.ini"));
    // Outside a batch a failed write raises at once.
    EXPECT_THROW(bad.writeString("S", "k", "v"), EIniFileException);
    EXPECT_EQ(ini.fileName(), dir.file("missing.ini"));
}

TEST_F(IniFileTest, AFailedWriteNamesTheFileAndSaysWhy) {
    // With a folder at the file's path, the write fails and the message carries the file name and
    // the system's reason.
    ASSERT_TRUE(forceDirectories(path)); // a folder in the file's place
    IniFile ini(path);
    try {
        ini.writeString("S", "k", "v");
        ADD_FAILURE() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + path + ": Is a directory");
    }
}

} // namespace
