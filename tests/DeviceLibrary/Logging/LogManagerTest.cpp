/*
 * Tests TLogManager, which makes a Logs subfolder in a data folder, runs three day-named TLogFile
 * logs for software, communication and packets, and archives logs into a zip. Each log file starts
 * with a header: the running program's file name, underlined with as many asterisks. The fixture
 * fixes UTC, a manual clock on a known day and a temporary data folder, and logPath builds the
 * "22-07-21#" names from that day. The archive tests check the zip by running the unzip command
 * through popen.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "DeviceLibrary/Logging/LogManager.h"
#include "support/TestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"

namespace {

// 21 July 2022, 14:03:07 UTC.
constexpr int64_t DAY_UNIX_MS = 1658412187046LL;

// Runs the command and returns everything it printed to standard output. The exit status from
// pclose is stored only when a pointer is given. If popen fails, the result is empty and status is
// left untouched.
std::string shell(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    const int rc = pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

// Single quotes keep a temporary path with spaces in it as one shell argument.
std::string shellQuoted(const std::string& path) {
    return "'" + path + "'";
}

class LogManagerTest : public ::testing::Test {
protected:
    kvtest::ScopedTimeZone m_zone{"UTC"};
    // A tick counter of 1000000 gives milliseconds of 000, which the communication line is
    // expected to show.
    plat::ManualClock m_clock{1000000, DAY_UNIX_MS};
    plat::ScopedClock m_scoped{m_clock};
    kvtest::TempDir m_dir;
    std::string m_folder = m_dir.file("data/Kolvexer");
    std::string m_program = plat::path::extractFileName(plat::exePath());

    std::string logPath(const std::string& ending) const { return m_folder + "/Logs/22-07-21" + ending; }
    // Both lines end in CRLF, and the asterisk line is exactly as long as the program name.
    std::string header() const { return m_program + "\r\n" + std::string(m_program.size(), '*') + "\r\n"; }
};

TEST_F(LogManagerTest, StartCreatesFoldersAndDayLogsWithHeaders) {
    {
        TLogManager manager;
        manager.vStart(m_folder);
        manager.pGetSoftwareLog()->vLogRaw("software line");
        manager.pGetCommunicationLog()->vLogLabelled("ABC", "TD2XXConn::iTxOutput");
        manager.pGetPacketsLog()->vLogRaw("0A0B");
        manager.vShutdown();
        EXPECT_EQ(manager.sGetFolder(), m_folder);
        EXPECT_EQ(manager.pGetSoftwareLog()->sGetFolder(), m_folder + "/Logs/");
    }
    ASSERT_FALSE(m_program.empty());
    EXPECT_EQ(kvtest::readAll(logPath("#Software.txt")), "+\r\n" + header() + "software line\r\n-");
    EXPECT_EQ(kvtest::readAll(logPath("#Packets.txt")), "+\r\n" + header() + "0A0B\r\n-");
    const std::string comm = kvtest::readAll(logPath("#Communication.txt"));
    EXPECT_EQ(comm.substr(0, 3 + header().size()), "+\r\n" + header());
    // The label's leading 'T' is dropped, and ".000" comes from the tick counter.
    EXPECT_NE(comm.find("22/07/21 14:03:07.000#D2XXConn::iTxOutput"), std::string::npos) << comm;
}

TEST_F(LogManagerTest, TwoStartsOnOneDayAppendToTheSameFiles) {
    for (int run = 0; run < 2; ++run) {
        TLogManager manager;
        manager.vStart(m_folder);
        // The destructor shuts the logs down.
    }
    const std::string oneRun = "+\r\n" + header() + "-";
    for (const char* ending : {"#Packets.txt", "#Communication.txt", "#Software.txt"})
        EXPECT_EQ(kvtest::readAll(logPath(ending)), oneRun + oneRun) << ending;
    // The second run appended to the same three files instead of making numbered ones.
    EXPECT_EQ(plat::listFiles(m_folder + "/Logs").size(), 3u);
}

TEST_F(LogManagerTest, OnlyTheEnabledLogsAreStarted) {
    TLogManager manager;
    // With only the last flag true, only the software file is made. A line logged to the unstarted
    // packets log goes nowhere.
    manager.vStartLogs(m_folder, false, false, true);
    manager.pGetPacketsLog()->vLogRaw("never written");
    manager.vShutdown();
    EXPECT_TRUE(plat::fileExists(logPath("#Software.txt")));
    EXPECT_FALSE(plat::fileExists(logPath("#Packets.txt")));
    EXPECT_FALSE(plat::fileExists(logPath("#Communication.txt")));
}

TEST_F(LogManagerTest, ShutdownWritesEveryLineStillQueued) {
    TLogManager manager;
    manager.vStart(m_folder);
    std::string expected = "+\r\n" + header();
    // 900 lines stay within the 1000 waiting lines that would otherwise be dropped.
    for (int i = 0; i < 900; ++i) {
        manager.pGetSoftwareLog()->vLogRaw("line " + std::to_string(i));
        expected += "line " + std::to_string(i) + "\r\n";
    }
    manager.vShutdown();
    EXPECT_EQ(kvtest::readAll(logPath("#Software.txt")), expected + "-");
}

// Every thread gets the same pointer, and that instance's software and communication logs are
// separate objects.
TEST(LogManagerInstance, OneInstanceForEveryThread) {
    TLogManager* first = TLogManager::pGetInstance();
    std::vector<TLogManager*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = TLogManager::pGetInstance(); });
    for (std::thread& t : threads)
        t.join();
    for (TLogManager* p : seen)
        EXPECT_EQ(p, first);
    EXPECT_NE(first->pGetSoftwareLog(), nullptr);
    EXPECT_NE(first->pGetSoftwareLog(), first->pGetCommunicationLog());
}

class LogArchiveTest : public LogManagerTest {
protected:
    std::string m_zip = m_dir.file("out/archives/AllLogs#22-07-21.zip");

    // unzip -Z1 lists one entry name per line, and its error output is discarded.
    std::vector<std::string> entries() const {
        return plat::splitLines(shell("unzip -Z1 " + shellQuoted(m_zip) + " 2>/dev/null"));
    }
    // unzip -p prints the contents of a single entry.
    std::string entry(const std::string& name) const {
        return shell("unzip -p " + shellQuoted(m_zip) + " " + shellQuoted(name) + " 2>/dev/null");
    }
};

TEST_F(LogArchiveTest, ArchivesListedFilesLogsAndTheToolLogThenDeletesThem) {
    TLogManager manager;
    manager.vStart(m_folder);
    manager.pGetSoftwareLog()->vLogRaw("before the archive");
    manager.vShutdown();

    const std::string extra = m_dir.file("elsewhere/check.txt");
    kvtest::writeAll(extra, "check data");
    kvtest::writeAll(m_folder + "/Logs/AllLogs#22-07-20.zip", "older archive");
    kvtest::writeAll(m_folder + "/Logs/shouting.ZIP", "upper-case extension");
    kvtest::writeAll(m_folder + "/Logs/sub/nested.txt", "not taken");
    // The archive takes listed files, the day logs, any file whose extension is "ZIP" in upper
    // case and the data folder's top-level .log file. It leaves the lower-case .zip archive and
    // files in subfolders, as the checks below show.
    kvtest::writeAll(m_folder + "/VU2REzuviz.log", "tool log");

    manager.vArchiveLogs({extra}, m_zip);

    int status = -1;
    const std::string test = shell("unzip -t " + shellQuoted(m_zip) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << test;
    // Entries are stored by bare file name, without their folders.
    EXPECT_EQ(entries(),
              (std::vector<std::string>{"check.txt", "22-07-21#Communication.txt", "22-07-21#Packets.txt",
                                        "22-07-21#Software.txt", "shouting.ZIP", "VU2REzuviz.log"}));
    EXPECT_EQ(entry("check.txt"), "check data");
    EXPECT_EQ(entry("22-07-21#Software.txt"), "+\r\n" + header() + "before the archive\r\n-");
    EXPECT_EQ(entry("VU2REzuviz.log"), "tool log");
    // "Defl" in the verbose listing shows the entries are compressed with deflate.
    EXPECT_NE(shell("unzip -v " + shellQuoted(m_zip)).find("Defl"), std::string::npos);

    // Archived files are deleted. The older archive and the nested file keep their contents.
    EXPECT_FALSE(plat::fileExists(extra));
    EXPECT_FALSE(plat::fileExists(logPath("#Software.txt")));
    EXPECT_FALSE(plat::fileExists(m_folder + "/Logs/shouting.ZIP"));
    EXPECT_FALSE(plat::fileExists(m_folder + "/VU2REzuviz.log"));
    EXPECT_EQ(kvtest::readAll(m_folder + "/Logs/AllLogs#22-07-20.zip"), "older archive");
    EXPECT_EQ(kvtest::readAll(m_folder + "/Logs/sub/nested.txt"), "not taken");
}

TEST_F(LogArchiveTest, RunningLogsGoOnInNewFilesAndAnExistingArchiveIsReplaced) {
    kvtest::writeAll(m_zip, "an old archive of the same name");
    TLogManager manager;
    manager.vStart(m_folder);
    TLogFile* log = manager.pGetSoftwareLog();
    // Archived at once: the writer catches up with what was logged first.
    log->vLogRaw("archived");
    manager.vArchiveLogs({}, m_zip);
    log->vLogRaw("after");
    manager.vShutdown();

    // The archived part has no end marker. The file that follows has no start marker and no
    // header, only the later line and the end marker.
    EXPECT_EQ(entry("22-07-21#Software.txt"), "+\r\n" + header() + "archived\r\n");
    EXPECT_EQ(kvtest::readAll(logPath("#Software.txt")), "after\r\n-");
}

TEST_F(LogArchiveTest, NoLineIsLostWhileTheWriterKeepsWritingDuringTheArchive) {
    constexpr int LINES = 3000;
    TLogManager manager;
    manager.vStartLogs(m_folder, false, false, true);
    TLogFile* log = manager.pGetSoftwareLog();
    std::atomic<bool> halfway{false};
    std::thread producer([&] {
        for (int i = 0; i < LINES; ++i) {
            // Never near the overflow limit: every line must arrive.
            while (log->iQueuedLines() > 200)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            log->vLogRaw("n" + std::to_string(i));
            if (i == LINES / 3)
                halfway = true;
        }
    });
    // The archive starts with about a third of the lines logged, so it runs while the producer
    // keeps going.
    ASSERT_TRUE(kvtest::waitUntil([&] { return halfway.load(); }));
    manager.vArchiveLogs({}, m_zip);
    producer.join();
    manager.vShutdown();

    // Every line is either in the archive or in the file that followed it, once.
    const std::string all = entry("22-07-21#Software.txt") + kvtest::readAll(logPath("#Software.txt"));
    std::vector<int> seen(LINES, 0);
    for (const std::string& line : plat::splitLines(all))
        if (line.size() > 1 && line[0] == 'n')
            ++seen[std::stoi(line.substr(1))];
    for (int i = 0; i < LINES; ++i)
        ASSERT_EQ(seen[i], 1) << "line n" << i;
}

TEST_F(LogArchiveTest, FailuresRaiseAndDeleteNothing) {
    TLogManager manager;
    manager.vStart(m_folder);
    manager.vShutdown();
    const std::string software = kvtest::readAll(logPath("#Software.txt"));
    ASSERT_FALSE(software.empty());
    const std::string listed = m_dir.file("listed.txt");
    kvtest::writeAll(listed, "listed");

    // A listed file that cannot be read.
    EXPECT_THROW(manager.vArchiveLogs({listed, m_dir.file("missing.txt")}, m_zip), plat::EInOutError);
    // A zip folder that cannot be made (a file stands in its way).
    kvtest::writeAll(m_dir.file("blocker"), "file");
    EXPECT_THROW(manager.vArchiveLogs({listed}, m_dir.file("blocker/AllLogs.zip")), plat::EInOutError);
    // An archive that cannot be written (a folder of that name).
    std::filesystem::create_directories(m_dir.file("taken.zip/inside"));
    EXPECT_THROW(manager.vArchiveLogs({listed}, m_dir.file("taken.zip")), plat::EZipException);

    EXPECT_EQ(kvtest::readAll(listed), "listed");
    EXPECT_EQ(kvtest::readAll(logPath("#Software.txt")), software);
    EXPECT_TRUE(plat::fileExists(logPath("#Packets.txt")));
    EXPECT_TRUE(plat::fileExists(logPath("#Communication.txt")));
}

} // namespace
