/*
 * Exercises TLogFile, which queues formatted lines from any thread and has a writer append them to
 * a file once vOpen names it. Each test gets a temporary folder and a path in a Logs subfolder
 * that does not exist yet. Lines are queued before or after vOpen, the writer is stopped, and the
 * file is compared byte for byte: each run writes "+\r\n" first and "-" last. The tests cover
 * level filtering, the overflow limit, roll-over by size, the disable and enable markers, draining
 * on stop, concurrent producers, idle waiting and a path that cannot be written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

// Terminate asks the writer to finish and WaitFor blocks until it has. Once this returns, the file
// holds every queued line and the end marker.
void stop(TLogFile& log) {
    log.Terminate();
    log.WaitFor();
}

// Counts matches that do not overlap, since each search resumes after the previous match: "aaaa"
// holds "aa" twice.
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

class LogFileTest : public ::testing::Test {
protected:
    kvtest::TempDir m_dir;
    std::string m_path = m_dir.file("Logs/test.txt");
    std::string content(const std::string& name = "Logs/test.txt") const {
        return kvtest::readAll(m_dir.file(name));
    }
};

TEST_F(LogFileTest, LevelDecidesWhichLinesAreQueued) {
    // Error, raw and labelled lines pass whatever the level; 6 passes what 5 does.
    for (TLogLevel level = 0; level <= 6; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        kvtest::TempDir dir;
        const std::string path = dir.file("level.txt");
        {
            TLogFile log;
            log.vSetLevel(level);
            log.vLogError("E", __FILE__, __LINE__);
            log.vLogWarning("W", __FILE__, __LINE__);
            log.vLogInfo("I", __FILE__, __LINE__);
            log.vLogVerbose("V", __FILE__, __LINE__);
            log.vLogDebug("D", __FILE__, __LINE__);
            log.vLogAll("A", __FILE__, __LINE__);
            log.vLogRaw("R");
            log.vLogLabelled("L", "TLabel");
            // Everything above was queued before the file was opened, so whether a line is kept is
            // decided when it is logged.
            log.vOpen(path);
            stop(log);
        }
        const std::string text = kvtest::readAll(path);
        EXPECT_EQ(countOf(text, ":Erro:E\r\n"), 1u);
        EXPECT_EQ(countOf(text, ":Warn:W\r\n"), level >= 1 ? 1u : 0u);
        EXPECT_EQ(countOf(text, ":Info:I\r\n"), level >= 2 ? 1u : 0u);
        EXPECT_EQ(countOf(text, ":Verb:V\r\n"), level >= 3 ? 1u : 0u);
        EXPECT_EQ(countOf(text, ":Debu:D\r\n"), level >= 4 ? 1u : 0u);
        EXPECT_EQ(countOf(text, ":All!:A\r\n"), level >= 5 ? 1u : 0u);
        EXPECT_EQ(countOf(text, "\r\nR\r\n"), 1u);
        // The label "TLabel" shows as "Label" after the 22-character time field, so 25 spaces take
        // it to column 52, with no tag.
        EXPECT_EQ(countOf(text, "#Label" + std::string(52 - 22 - 5, ' ') + "L\r\n"), 1u);
    }
}

TEST_F(LogFileTest, SetLevelEdgeCases) {
    TLogFile log;
    EXPECT_EQ(log.iGetLevel(), 1); // Info, the second entry of the settings list

    // Both values are out of range: the level stays as it was and nothing is queued.
    log.vSetLevel(7);
    log.vSetLevel(0xFFFF);
    EXPECT_EQ(log.iGetLevel(), 1);
    EXPECT_EQ(log.iQueuedLines(), 0u);

    log.vSetLevel(0); // announced: the old level lets Warnings through
    EXPECT_EQ(log.iGetLevel(), -1);
    EXPECT_EQ(log.iQueuedLines(), 1u);

    log.vSetLevel(2); // not announced: the old level 0 stops Warnings
    EXPECT_EQ(log.iGetLevel(), 1);
    EXPECT_EQ(log.iQueuedLines(), 1u);

    // Level 2 lets Warnings through, so this change is announced and becomes the second queued
    // line. iGetLevel reads one less than the value set, as with 0 giving -1.
    log.vSetLevel(6);
    EXPECT_EQ(log.iGetLevel(), 5);
    EXPECT_EQ(log.iQueuedLines(), 2u);

    log.vOpen(m_path);
    stop(log);
    const std::string text = content();
    // Each announcement names the tag of the new level: ":Erro:" for 0 and the bare ":" for 6. The
    // change to 2 was never logged.
    EXPECT_NE(text.find(")LogFile" + std::string(52 - 36, ' ') + ":Warn:Log Level Changed: :Erro:\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(":Warn:Log Level Changed: :\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Log Level Changed: :Info:"), std::string::npos) << text;
    EXPECT_NE(text.find("#(00279)LogFile "), std::string::npos) << text;
}

TEST_F(LogFileTest, LinesWithEmptyTextAreTakenOffButNeverWritten) {
    TLogFile log;
    log.vLogRaw("");
    log.vLogError("", __FILE__, __LINE__);
    log.vLogLabelled("", "TLabel");
    log.vLogRaw("end");
    log.vOpen(m_path);
    stop(log);
    // The lines with empty text were taken off the queue, as the zero count shows, yet only the
    // markers and "end" reach the file.
    EXPECT_EQ(content(), "+\r\nend\r\n-");
    EXPECT_EQ(log.iQueuedLines(), 0u);
}

TEST_F(LogFileTest, MoreThanAThousandWaitingLinesAfterAPopAreDiscardedWithAMarker) {
    // The backlog is queued before the writer starts, so the writer's first
    // pop sees it whole: 1,000 still waiting are kept, 1,001 are dropped and
    // the file says so where they are missing.
    for (int queued : {1001, 1002}) {
        SCOPED_TRACE(queued);
        kvtest::TempDir dir;
        const std::string path = dir.file("overflow.txt");
        std::string expected = "+\r\n";
        {
            TLogFile log;
            for (int i = 0; i < queued; ++i) {
                log.vLogRaw("L" + std::to_string(i));
                // With 1001 queued, the writer pops L0 and 1000 remain, which is still within the
                // limit. With 1002, the 1001 lines after L0 are dropped and counted in the marker.
                if (queued == 1001 || i == 0)
                    expected += "L" + std::to_string(i) + "\r\n";
            }
            if (queued == 1002)
                expected += "====== LOG OVERFLOW: 1001 LINES DROPPED ======\r\n";
            log.vOpen(path);
            stop(log);
            EXPECT_EQ(log.iQueuedLines(), 0u);
        }
        expected += "-";
        EXPECT_EQ(kvtest::readAll(path), expected);
    }
}

TEST_F(LogFileTest, RollsOverToNumberedNames) {
    const std::string l1(40, '1'), l2(40, '2'), l3(40, '3'), l4(40, '4'), l5(40, '5');
    TLogFile log;
    log.vSetMaxFileSize(50);
    // Each line takes 42 bytes. The first file holds 3 bytes of start marker, then 45, which is
    // not over 50, so l2 still goes in and it reaches 87. test(1).txt reaches 42 and then 84, and
    // l5 with the end marker goes to test(2).txt.
    for (const std::string* l : {&l1, &l2, &l3, &l4, &l5})
        log.vLogRaw(*l);
    log.vOpen(m_path);
    stop(log);
    // Each file takes lines while it is not larger than 50 bytes; the
    // numbering is searched from (1) again each time.
    EXPECT_EQ(content(), "+\r\n" + l1 + "\r\n" + l2 + "\r\n");
    EXPECT_EQ(content("Logs/test(1).txt"), l3 + "\r\n" + l4 + "\r\n");
    EXPECT_EQ(content("Logs/test(2).txt"), l5 + "\r\n-");
    EXPECT_EQ(log.sGetCurrentFileName(), m_dir.file("Logs/test(2).txt"));
}

TEST_F(LogFileTest, RollOverBoundaryIsStrictlyGreaterThanTheMaximum) {
    struct Case {
        int64_t size;
        bool rolls;
    };
    // No maximum is set here, and the test expects the roll-over between these two sizes. A file
    // of exactly 10000000 bytes still takes the start marker, while one byte more sends everything
    // to big(1).txt.
    for (const Case& c : {Case{10000000, false}, Case{10000001, true}}) {
        SCOPED_TRACE(c.size);
        kvtest::TempDir dir;
        const std::string path = dir.file("big.txt");
        kvtest::writeAll(path, "");
        // The file gets its size without any data being written.
        std::filesystem::resize_file(path, static_cast<uintmax_t>(c.size)); // sparse
        {
            TLogFile log;
            log.vLogRaw("x");
            log.vOpen(path);
            stop(log);
        }
        const std::string numbered = kvtest::readAll(dir.file("big(1).txt"));
        if (c.rolls) {
            EXPECT_EQ(plat::fileSize(path), c.size);
            EXPECT_EQ(numbered, "+\r\nx\r\n-");
        } else {
            // The start marker still fits; it takes the file over the limit.
            EXPECT_EQ(plat::fileSize(path), c.size + 3);
            std::ifstream in(path, std::ios::binary);
            in.seekg(c.size);
            std::string tail(3, '\0');
            in.read(tail.data(), 3);
            EXPECT_EQ(tail, "+\r\n");
            EXPECT_EQ(numbered, "x\r\n-");
        }
    }
}

TEST_F(LogFileTest, DisableAndEnableWriteTheirMarkersOnce) {
    TLogFile log;
    log.vOpen(m_path);
    // Waiting for the start marker makes sure the writer has the file open, so the markers written
    // by disable and enable have somewhere to go.
    ASSERT_TRUE(kvtest::waitUntil([&] { return content() == "+\r\n"; }));

    log.vDisable();
    // A second disable writes no second marker, and the raw line that follows never reaches the
    // file.
    log.vDisable();
    log.vLogRaw("dropped while disabled");
    // The queue has to empty before enabling, so the disabled marker is written first. Both
    // markers are 16 characters wide between the equals signs.
    ASSERT_TRUE(kvtest::waitUntil([&] { return log.iQueuedLines() == 0; }));
    log.vEnable();
    log.vEnable();
    log.vLogRaw("kept");
    stop(log);
    EXPECT_EQ(content(),
              "+\r\n====== LOGGING DISABLED ======\r\n====== LOGGING  ENABLED ======\r\nkept\r\n-");
}

TEST_F(LogFileTest, DisableDecidesWhenALineIsMadeNotWhenTheWriterGetsToIt) {
    // Queued before the writer runs, so every line is still waiting when the
    // log is switched off and on again.
    TLogFile log;
    log.vLogRaw("before");
    log.vDisable();
    log.vLogRaw("while off");
    log.vEnable();
    log.vLogRaw("after");
    log.vOpen(m_path);
    stop(log);
    // (The markers have no file to go to before the log is opened.)
    EXPECT_EQ(content(), "+\r\nbefore\r\nafter\r\n-");
}

TEST_F(LogFileTest, EndAndStartMarkersOfTwoRunsMeetOnOneLine) {
    for (const char* text : {"first", "second"}) {
        TLogFile log;
        log.vLogRaw(text);
        log.vOpen(m_path);
        stop(log);
    }
    // The end marker has no line break, so the next run's start marker follows it on the same
    // line.
    EXPECT_EQ(content(), "+\r\nfirst\r\n-+\r\nsecond\r\n-");
}

TEST_F(LogFileTest, LinesQueuedRightBeforeTheStopAreAllWritten) {
    std::string expected = "+\r\n";
    {
        TLogFile log;
        log.vOpen(m_path);
        ASSERT_TRUE(kvtest::waitUntil([&] { return content() == "+\r\n"; }));
        // 800 lines stay below the 1000 waiting lines at which a backlog is dropped.
        for (int i = 0; i < 800; ++i) {
            log.vLogRaw("line " + std::to_string(i));
            expected += "line " + std::to_string(i) + "\r\n";
        }
        // No explicit stop: the destructor stops, drains and waits.
    }
    EXPECT_EQ(content(), expected + "-");
}

TEST_F(LogFileTest, LinesOfConcurrentProducersAreAllWrittenInTheirOrder) {
    // 4 × 200 gives 800 lines in all.
    constexpr int PRODUCERS = 4, LINES = 200; // below the overflow limit in total
    TLogFile log;
    log.vOpen(m_path);
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p)
        producers.emplace_back([&log, p] {
            for (int i = 0; i < LINES; ++i)
                log.vLogInfo("p" + std::to_string(p) + " " + std::to_string(i), "Producer.cpp", i);
        });
    for (std::thread& t : producers)
        t.join();
    stop(log);

    std::vector<int> next(PRODUCERS, 0);
    int total = 0;
    for (const std::string& line : plat::splitLines(content())) {
        const size_t at = line.find(":Info:p");
        if (at == std::string::npos)
            continue;
        // Each of these lines has its tag at column 52, since "Producer" fits inside the padded
        // field.
        ASSERT_EQ(at, 52u) << line;
        // The producer digit comes right after ":Info:p" (7 characters). The line index starts
        // after that digit and a space, at offset 9.
        const int p = line[at + 7] - '0';
        const int i = std::stoi(line.substr(at + 9));
        ASSERT_TRUE(p >= 0 && p < PRODUCERS) << line;
        // Lines from different producers may interleave, but each producer's own lines must appear
        // in the order they were logged.
        EXPECT_EQ(i, next[p]) << line;
        next[p] = i + 1;
        ++total;
    }
    EXPECT_EQ(total, PRODUCERS * LINES);
}

TEST_F(LogFileTest, IdleWriterSleepsUntilALineIsQueued) {
    TLogFile log;
    log.vOpen(m_path);
    ASSERT_TRUE(kvtest::waitUntil([&] { return content() == "+\r\n"; }));
    // idleWakeups counts how often the idle writer has woken. It must stay the same while nothing
    // is queued.
    const uint64_t idle = log.idleWakeups();
    // A writer that polled would wake about twenty times meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(log.idleWakeups(), idle);
    std::string expected = "+\r\n";
    for (int i = 0; i < 5; ++i) {
        log.vLogRaw("line " + std::to_string(i));
        expected += "line " + std::to_string(i) + "\r\n";
        ASSERT_TRUE(kvtest::waitUntil([&] { return content() == expected; })) << i;
    }
    // Five lines, each awaited before the next, allow between one and five wake-ups.
    EXPECT_LE(log.idleWakeups() - idle, 5u) << "at most one wake-up a line";
    EXPECT_GE(log.idleWakeups() - idle, 1u);
    stop(log);
}

TEST_F(LogFileTest, StoppingAnIdleWriterTakesNoFixedPause) {
    // Ten idle writers opened and stopped one after the other: a writer that
    // paused 100 ms at its end would need that for every one of them, while
    // a loaded machine slows down some of them, not all.
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 10; ++i) {
        const auto start = std::chrono::steady_clock::now();
        TLogFile log;
        log.vOpen(m_path);
        log.vLogRaw("run " + std::to_string(i));
        stop(log);
        // Only the fastest of the ten runs counts, so one slow run cannot fail the test.
        quickest = std::min(quickest, std::chrono::steady_clock::now() - start);
    }
    EXPECT_LT(quickest, std::chrono::milliseconds(100));
    std::string expected;
    for (int i = 0; i < 10; ++i)
        expected += "+\r\nrun " + std::to_string(i) + "\r\n-";
    EXPECT_EQ(content(), expected) << "every line written before each stop";
}

TEST_F(LogFileTest, UnwritableFileDropsTheTextsAndStillStops) {
    // A plain file named blocker stands where a folder of the log path would have to be made.
    kvtest::writeAll(m_dir.file("blocker"), "not a folder");
    const std::string path = m_dir.file("blocker/sub/test.txt");
    TLogFile log;
    log.vLogError("lost", __FILE__, __LINE__);
    log.vOpen(path);
    log.vDisable(); // direct append fails too
    stop(log);
    // The queue is still emptied and the blocking file is left unchanged.
    EXPECT_EQ(log.iQueuedLines(), 0u);
    EXPECT_EQ(kvtest::readAll(m_dir.file("blocker")), "not a folder");
}

TEST_F(LogFileTest, FolderAndFileNameFollowTheOpenedPath) {
    TLogFile log;
    // Before vOpen there is no folder. After it, the folder is the opened path's folder with a
    // trailing slash.
    EXPECT_EQ(log.sGetFolder(), "");
    log.vOpen(m_path);
    EXPECT_EQ(log.sGetFolder(), m_dir.file("Logs/"));
    EXPECT_EQ(log.sGetCurrentFileName(), m_path);
    stop(log);
}

} // namespace
