// The calibration loader's decision table, with the simulated tool on an
// in-memory link (virtual time) and scripted operator answers: which
// calibration is installed, what is read from the tool, asked, uploaded and
// written, and what the cache takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <thread>

#include "../Public/DialogueTestSupport.h"
#include "CalTestSupport.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/ToolInfo/CalibrationLoader.h"
#include "DeviceLibrary/ToolInfo/QZ2DException.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/ToolInfo/ToolCache.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "support/TestSupport.h"

namespace {

using namespace caltooltest;
using dialoguetest::Bench;

// T1 is one hour after T0, so in every row that compares the two, a record stamped T1 is the newer
// one.
constexpr int32_t T0 = 1700000000;
constexpr int32_t T1 = T0 + 3600;

// What the cache file holds before the load: nothing; the tool's own reply under its checksum; a
// record 60 seconds older under that record's checksum; a reply for serial QZ1-0002 under the
// tool's checksum; or a top-level JSON array.
enum class Cache { None, Current, Stale, Undecodable, Array };
// How the simulated tool answers the 'N' read: as usual; with the last ':' and the eight
// characters after it removed; or with "ID:7" put in front, so the text holds more than one ':'.
enum class Reply { Normal, NoColon, SeveralColons };

/// One row of the table. Times are the calibration time stamps; 0 = none.
struct Row {
    // Printed with every failed expectation so that the failing row can be found.
    const char* name;
    // Given
    int32_t fileTime = 0;
    int32_t toolTime = T0;
    std::string toolRecordSerial = kSerial; ///< serial number inside the tool's record
    // Empty skips vSetDigest, so the model has no serial number to look up the file or the cache
    // with.
    std::string digestSerial = kSerial;     ///< "" = no digest read
    bool surveying = false;
    Cache cache = Cache::None;
    Reply reply = Reply::Normal;
    // This answer is pushed for every row, but only rows with asks set use it.
    int answer = plat::IDNO;
    // Expected
    bool loaded = true;
    // 0 means the current item must be invalid after the load.
    int32_t installedTime = 0;
    // When set, exactly one "0N" is expected. When clear, no command at all may be sent.
    bool readsTool = true;
    bool asks = false;
    bool uploads = false;
    // When clear, an existing file must keep its inode, and a file that was absent must stay
    // absent.
    bool savesToolFile = false;
    bool cachesToolReply = true; ///< the cache holds the tool's reply afterwards
};

// Returns 0 when stat fails, as it does when the file is absent. Comparing inodes before and after
// the load catches a file that was replaced by a new one.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Sends every message box to the scripted m_dialogs while the fixture lives. The destructor
// detaches it so that no later test reaches a destroyed object.
class CalibrationLoaderTest : public dialoguetest::DialogueTest {
protected:
    CalibrationLoaderTest() { plat::setDialogs(&m_dialogs); }
    ~CalibrationLoaderTest() override { plat::setDialogs(nullptr); }

    plat::ScriptedDialogs m_dialogs;
};

// Formats the checksum's 32 bits as 8 hex digits, so negative checksums format too. This is the
// form used for the cache key and the value compared with sGetChecksum.
std::string hex8(int32_t checksum) {
    return plat::intToHex(static_cast<uint32_t>(checksum), 8);
}

// Rows name only what differs from the defaults of Row (GCC 12 warns about
// the members a designated initializer leaves out, which is the point here).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// clang-format off
const std::vector<Row> kRows = {
    {.name = "file and tool the same", .fileTime = T0, .installedTime = T0},
    {.name = "tool newer", .fileTime = T0, .toolTime = T1, .installedTime = T1, .savesToolFile = true},
    {.name = "no file", .installedTime = T0, .savesToolFile = true},
    {.name = "file newer, Yes", .fileTime = T1, .answer = plat::IDYES, .installedTime = T1, .asks = true, .uploads = true},
    {.name = "file newer, No", .fileTime = T1, .installedTime = T1, .asks = true},
    {.name = "tool holds another tool's record", .fileTime = T0, .toolRecordSerial = "QZ1-0002", .installedTime = T0, .asks = true, .cachesToolReply = false},
    {.name = "neither valid", .toolRecordSerial = "QZ1-0002", .loaded = false, .cachesToolReply = false},
    {.name = "surveying", .fileTime = T0, .surveying = true, .loaded = false, .readsTool = false, .cachesToolReply = false},
    {.name = "serial number unknown", .fileTime = T0, .digestSerial = "", .loaded = false, .cachesToolReply = false},
    {.name = "cache hit: no calibration read", .cache = Cache::Current, .installedTime = T0, .readsTool = false, .savesToolFile = true},
    {.name = "stale cache", .toolTime = T1, .cache = Cache::Stale, .installedTime = T1, .savesToolFile = true,},
    {.name = "cached reply no longer decodes", .cache = Cache::Undecodable, .installedTime = T0, .savesToolFile = true,},
    {.name = "cache file holds an array", .cache = Cache::Array, .installedTime = T0, .savesToolFile = true,},
    {.name = "reply without ':'", .reply = Reply::NoColon, .loaded = false, .cachesToolReply = false},
    {.name = "reply with several ':'", .reply = Reply::SeveralColons, .installedTime = T0, .savesToolFile = true,},
};
// clang-format on
#pragma GCC diagnostic pop

TEST_F(CalibrationLoaderTest, decisionTable) {
    // Each row builds its own folder, dialogs, simulated tool and model, so no state carries from
    // one row to the next.
    for (const Row& r : kRows) {
        kvtest::TempDir data;
        const std::string folder = data.file("Calibrations");
        const std::string calb = folder + "/" + kSerial + ".calb";
        // Clearing first makes shown() count only this row's question.
        m_dialogs.clear();
        m_dialogs.pushAnswer(r.answer);

        // The row's serial goes inside the record, so in "another tool's record" the record says
        // QZ1-0002 while the digest still reports kSerial.
        const CALIBRATION_DATA toolRecord = calibrationAt(r.toolTime, r.toolRecordSerial);
        const int32_t toolChecksum = checksumOf(toolRecord);
        kvsim::ToolSimConfig config;
        config.calibration = bytesOf(toolRecord);
        // The digest passes this same checksum to the model (see vSetDigest below), and it also
        // keys the Current and Undecodable caches.
        config.calibrationChecksum = toolChecksum;
        Bench bench(dialoguetest::kBothOn, config);
        // The 'N' handler is replaced only for the two odd replies. The replacement builds the
        // reply from the tool's current calibration bytes.
        if (r.reply != Reply::Normal) {
            const bool colon = r.reply == Reply::SeveralColons;
            bench.tool.registerCommand(0, 'N', [colon](kvsim::ToolSim& t) {
                std::string text = kvsim::ToolSim::calibrationText(t.calibration());
                if (colon)
                    text = "ID:7" + text;
                else
                    text.erase(text.rfind(':'), 9);
                t.send("N" + text + ">\r\n[000]");
            });
        }

        // Stays empty when the row has no file. It later decides between the inode check and the
        // absence check, and it supplies the bytes an upload must carry.
        std::optional<CALIBRATION_DATA> fileRecord;
        if (r.fileTime) {
            fileRecord = calibrationAt(r.fileTime);
            writeCalb(folder, *fileRecord);
        }
        // This is 0 when no file was written.
        const ino_t fileInode = inodeOf(calb);

        const CALIBRATION_DATA stale = calibrationAt(T0 - 60);
        switch (r.cache) {
        case Cache::None:
            break;
        case Cache::Current:
        case Cache::Stale:
        case Cache::Undecodable: {
            // Undecodable stores a reply for serial QZ1-0002 under a key that still matches. The
            // row then expects the tool to be read and its record installed.
            const CALIBRATION_DATA& cached = r.cache == Cache::Current ? toolRecord
                                             : r.cache == Cache::Stale ? stale
                                                                       : calibrationAt(T0, "QZ1-0002");
            plat::JsonObject obj;
            TCalibrationCache cache;
            // Only the Stale cache is keyed by a checksum other than the digest's, so only it
            // misses on the key.
            const int32_t checksum = r.cache == Cache::Stale ? checksumOf(stale) : toolChecksum;
            cache.vSet(hex8(checksum), toolResponse(cached));
            cache.vToJSON(obj);
            vWriteCacheFile(sGetCacheFilePath(data.path(), kSerial), obj.toString());
            break;
        }
        case Cache::Array:
            // An array where an object is expected. The cache reader treats this like an empty
            // object, so this row behaves like having no cache.
            vWriteCacheFile(sGetCacheFilePath(data.path(), kSerial), "[\"Cal Checksum\"]");
            break;
        }

        TQZTool tool(data.path());
        if (!r.digestSerial.empty())
            tool.vSetDigest(r.digestSerial, 4.5, 3.0, 10.0, toolChecksum, 0, 0);
        if (r.surveying)
            tool.vStartSurvey(true);
        // Taken before the load, so rows that must leave the cache alone can be checked against
        // it.
        const std::string checksumBefore = tool.GetCalibration().sGetChecksum();

        bool loaded = false;
        // An exception fails only this row and skips its checks, so the remaining rows still run.
        try {
            loaded = tool.bLoadCalibration(bench.comm());
        } catch (const std::exception& e) {
            ADD_FAILURE() << r.name << ": " << e.what();
            continue;
        }

        EXPECT_EQ(loaded, r.loaded) << r.name;
        const TCalItem& current = tool.GetCalibration().GetCurrent();
        EXPECT_EQ(current.bIsValid(), r.installedTime != 0) << r.name;
        if (r.installedTime) {
            EXPECT_EQ(current.GetRecord().iGetTimeStamp(), r.installedTime) << r.name;
            EXPECT_TRUE(tool.bCalibrationMatchesTool()) << r.name;
            // The installed record must also be the one the processing reads through
            // pGetCurrentCalibration.
            EXPECT_EQ(tool.GetCalibration().pGetCalRecord(), pGetCurrentCalibration()) << r.name;
        }

        const auto commands = bench.tool.commands();
        // The calibration read is recorded as the command "0N". Rows with a cache hit or a survey
        // expect none.
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "0N"), r.readsTool ? 1 : 0) << r.name;
        if (!r.readsTool) {
            EXPECT_TRUE(commands.empty()) << r.name << ": nothing else sent either";
        }

        const auto shown = m_dialogs.shown();
        // If this fails it ends the whole test, rows after it included, but it never reads
        // shown[0] from an empty list.
        ASSERT_EQ(shown.size(), r.asks ? 1u : 0u) << r.name;
        if (r.asks) {
            EXPECT_EQ(shown[0].caption, "Update tool calibration?") << r.name;
            EXPECT_EQ(shown[0].text,
                      "A more recent calibration was found on this computer. Do you want to update "
                      "the calibration being used on the tool to the most recent version? "
                      "\r\n\r\nThis may take some time.")
                << r.name;
            EXPECT_EQ(shown[0].flags, 36u) << r.name;
        }

        const auto record = bench.tool.terminalRecord();
        EXPECT_EQ(record.uploads, r.uploads ? 1 : 0) << r.name;
        if (r.uploads) {
            // The upload must carry exactly the file's record, and the tool must hold that record
            // afterwards.
            EXPECT_TRUE(record.uploadedCalibration == bytesOf(*fileRecord))
                << r.name << ": the file's 3280 bytes";
            EXPECT_TRUE(bench.tool.calibration() == bytesOf(*fileRecord)) << r.name;
        }

        if (r.savesToolFile) {
            // Compares the raw file bytes with the tool's record, whichever record the folder held
            // before.
            EXPECT_EQ(kvtest::readAll(calb),
                      std::string(reinterpret_cast<const char*>(toolRecord.data()), CALIBRATION_DATA::SIZE))
                << r.name << ": the tool's record kept as its file";
        } else if (fileRecord) {
            EXPECT_EQ(inodeOf(calb), fileInode) << r.name << ": the file is not rewritten";
        } else {
            EXPECT_FALSE(plat::fileExists(calb)) << r.name;
        }

        const std::string checksumAfter = tool.GetCalibration().sGetChecksum();
        if (r.cachesToolReply) {
            const std::string response = tool.GetCalibration().sGetResponse();
            EXPECT_EQ(checksumAfter, hex8(toolChecksum)) << r.name;
            // The cached reply's last ':' is followed by the same 8 digits as the cache checksum.
            // In the several-colons row, rfind skips the leading "ID:7".
            EXPECT_EQ(response.substr(response.rfind(':') + 1, 8), checksumAfter) << r.name;
        } else {
            EXPECT_EQ(checksumAfter, checksumBefore) << r.name;
        }
        EXPECT_EQ(bench.tool.complementErrors(), 0) << r.name;
    }
}

// The load runs on a worker thread while the test thread serves. The question must be shown by the
// serving thread, not by the worker.
TEST_F(CalibrationLoaderTest, theQuestionIsAskedOnTheGuiThreadWhileTheWorkerWaits) {
    // Records which thread called messageBox, then answers from the script as usual.
    struct ThreadRecordingDialogs : plat::ScriptedDialogs {
        int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
            thread = std::this_thread::get_id();
            return ScriptedDialogs::messageBox(text, caption, flags);
        }
        std::thread::id thread;
    } dialogs;
    plat::setDialogs(&dialogs);
    dialogs.pushAnswer(plat::IDYES);

    kvtest::TempDir data;
    writeCalb(data.file("Calibrations"), calibrationAt(T1));
    kvsim::ToolSimConfig config;
    config.calibration = bytesOf(calibrationAt(T0));
    Bench bench(dialoguetest::kBothOn, config);
    TQZTool tool(data.path());
    tool.vSetDigest(kSerial, 4.5, 3.0, 10.0, 1, 0, 0);

    std::atomic<bool> loaded{false};
    std::thread::id worker;
    // The lambda runs on another thread. Its result and the upload show that the Yes answer got
    // back to the worker.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        worker = std::this_thread::get_id();
        loaded = tool.bLoadCalibration(bench.comm());
    }));
    EXPECT_TRUE(loaded);
    EXPECT_EQ(dialogs.thread, std::this_thread::get_id()) << "shown by the GUI thread";
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(bench.tool.terminalRecord().uploads, 1);
    // The local dialogs object dies at the end of this test, so the fixture's object is put back
    // before then.
    plat::setDialogs(&m_dialogs);
}

TEST_F(CalibrationLoaderTest, failuresThatPassToTheCaller) {
    kvtest::TempDir data;
    const std::string folder = data.file("Calibrations");
    CALIBRATION_DATA changed = calibrationAt(T0);
    // Same time stamp as the tool's record but one changed offset, so comparing the time stamps
    // cannot settle which record wins.
    changed.vSetAccelOffset(0, 123.0);
    writeCalb(folder, changed);

    {
        SCOPED_TRACE("same time stamp, different contents");
        kvsim::ToolSimConfig config;
        config.calibration = bytesOf(calibrationAt(T0));
        Bench bench(dialoguetest::kBothOn, config);
        TQZTool tool(data.path());
        tool.vSetDigest(kSerial, 4.5, 3.0, 10.0, 1, 0, 0);
        try {
            tool.bLoadCalibration(bench.comm());
            ADD_FAILURE() << "nothing raised";
        } catch (const plat::Exception& e) {
            // The comparison result 3 is not one the loader handles, so it raises, and no
            // calibration is installed.
            EXPECT_EQ(e.message(), "Unknown Result Returned From iCompareCalibration: 3");
        }
        EXPECT_FALSE(tool.GetCalibration().GetCurrent().bIsValid());
    }
    {
        SCOPED_TRACE("the tool does not answer the read");
        Bench bench;
        // With a silent tool the read fails with EConnException, which reaches the caller. The
        // cache checksum stays empty.
        bench.tool.setFault(kvsim::Fault::Silent);
        TQZTool tool(data.path());
        tool.vSetDigest(kSerial, 4.5, 3.0, 10.0, 1, 0, 0);
        EXPECT_THROW(tool.bLoadCalibration(bench.comm()), EConnException);
        EXPECT_FALSE(tool.GetCalibration().GetCurrent().bIsValid());
        EXPECT_EQ(tool.GetCalibration().sGetChecksum(), "");
    }
    {
        SCOPED_TRACE("the tool's failure to serve the read is a failed read");
        Bench bench;
        // Here the tool's handler throws EQZ2DException, but bReadFromTool catches it: it returns
        // false and leaves the item invalid.
        bench.tool.registerCommand(0, 'N', [](kvsim::ToolSim&) { throw EQZ2DException("2D"); });
        TCalItem item;
        TQZTool tool(data.path());
        tool.vSetDigest(kSerial, 4.5, 3.0, 10.0, 1, 0, 0);
        TCalibrationLoader loader(tool, tool.GetCalibration());
        EXPECT_FALSE(loader.bReadFromTool(bench.comm(), item));
        EXPECT_FALSE(item.bIsValid());
    }
}

TEST_F(CalibrationLoaderTest, chooseRefusesWhenNeitherIsValid) {
    kvtest::TempDir data;
    TQZTool tool(data.path());
    TCalibrationLoader loader(tool, tool.GetCalibration());
    // Both items are default-constructed and so invalid, and ChooseCalibration raises instead of
    // picking one.
    TCalItem a, b;
    try {
        loader.ChooseCalibration(a, b, nullptr, kSerial);
        ADD_FAILURE() << "nothing raised";
    } catch (const plat::Exception& e) {
        EXPECT_EQ(e.message(), "No Valid Calibration Found");
    }
}

} // namespace
