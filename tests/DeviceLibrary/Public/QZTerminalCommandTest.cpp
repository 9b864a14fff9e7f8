// The terminal commands against the simulated tool in virtual time: each
// dialogue's wire bytes in both sending modes and its effect at the tool,
// then the failure paths (prompts that do not come, a clock not set, a text
// too long, a silent tool), the calibration's long wait and the logs.
#include <gtest/gtest.h>

#include <chrono>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Calib.h"
#include "DialogueTestSupport.h"
#include "Platform/DateTime.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

using namespace dialoguetest;

/// A record with every byte value, so nothing can be lost to a mapping.
std::vector<uint8_t> everyByteRecord() {
    // Fills 3280 bytes with (i * 151 + i / 256) truncated to a byte. Because 151 is odd, each run
    // of 256 indices covers all 256 byte values, and the i / 256 term shifts each run. For
    // example, i = 0 gives 0, i = 1 gives 151, and i = 256 gives 1.
    std::vector<uint8_t> r(3280);
    for (size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<uint8_t>(i * 151 + i / 256);
    return r;
}

// Pads a survey name with spaces to 32 characters; "WELL-7" gets 26 spaces. The name must be at
// most 32 characters, or the subtraction wraps around.
std::string padded(const std::string& name) {
    return name + std::string(32 - name.size(), ' ');
}

// The current virtual time as UTC in the tool's clock text form, recomputed on each call so it
// matches what the dialogue sends at that moment.
std::string utcNowText() {
    return plat::formatDateTime("yy-mm-dd hh:nn:ss", plat::utcTime(plat::clock().nowUnix()));
}

/// Whole seconds on the wall clock, so a time text stays the same through a
/// table of dialogues that do not wait.
class QZTerminalCommandTest : public DialogueTest {
protected:
    // The table in the first test builds its expected clock text before any Bench runs, and it
    // stays valid only because no case in it waits a second.
    QZTerminalCommandTest() { clock.setUnixMs(1700000000000LL); }
};

TEST_F(QZTerminalCommandTest, dialoguesOnTheWireAndAtTheTool) {
    const std::vector<uint8_t> upload = everyByteRecord();
    // The upload record as a string, so it can serve as one expected wire segment.
    const std::string uploadBytes(upload.begin(), upload.end());
    struct Case {
        const char* name;
        std::function<void(kvsim::ToolSimConfig&)> setUp;
        std::function<bool(ICommunicator*)> run;
        bool result;
        std::vector<Seg> sent;
        std::function<void(kvsim::ToolSim&, const std::string&)> check;
    } cases[] = {
        {"clear flag M",
         {},
         [](ICommunicator* c) { return bClearToolFlag(c, 'M'); },
         true,
         {cmd(3, 0), text("M")},
         [](kvsim::ToolSim& t, const std::string& ctx) {
             EXPECT_EQ(t.terminalRecord().clearedFlags, "M") << ctx;
         }},
        {"clear all flags in order",
         {},
         [](ICommunicator* c) { return bClearToolFlags(c); },
         true,
         {cmd(3, 0), text("M"), cmd(3, 0), text("D"), cmd(3, 0), text("F"), cmd(3, 0), text("R")},
         [](kvsim::ToolSim& t, const std::string& ctx) {
             EXPECT_EQ(t.terminalRecord().clearedFlags, "MDFR") << ctx;
         }},
        {"clear memory",
         [](kvsim::ToolSimConfig& k) { k.surveyNames = {"WELL-1"}; },
         [](ICommunicator* c) { return bClearToolMemory(c); },
         true,
         {cmd(3, 0), text("Y")},
         [](kvsim::ToolSim& t, const std::string& ctx) {
             EXPECT_EQ(t.terminalRecord().memoryClears, 1) << ctx;
             // Clearing memory empties the survey names the tool holds, as well as counting the
             // clear.
             EXPECT_TRUE(t.config().surveyNames.empty()) << ctx;
         }},
        {"set the clock",
         {},
         [](ICommunicator* c) { return bSetToolTimeOnce(c); },
         true,
         {cmd('s', 0), text(utcNowText())},
         [](kvsim::ToolSim& t, const std::string& ctx) {
             EXPECT_EQ(t.terminalRecord().clockTexts, std::vector<std::string>{utcNowText()}) << ctx;
             // The tool's clock equals the current Unix seconds, which shows the text sent was
             // read as UTC and not local time.
             EXPECT_EQ(t.config().toolTime, static_cast<uint32_t>(plat::clock().nowUnix())) << ctx << ": UTC";
         }},
        {"survey name stored",
         [](kvsim::ToolSimConfig& k) { k.surveyNames = {"WELL-7"}; },
         [](ICommunicator* c) { return bSurveyNameExists(c, padded("WELL-7"), true); },
         true,
         {cmd('Q', 0), text("0040"), text("0040"), text(padded("WELL-7"), true), text("!")},
         [](kvsim::ToolSim& t, const std::string& ctx) {
             // Only a stored name gets the trailing "!" on the wire; the not-stored case expects
             // the dialogue to end after the name. The tool records the name without its padding.
             EXPECT_EQ(t.terminalRecord().queriedNames, std::vector<std::string>{"WELL-7"}) << ctx;
         }},
        {"survey name not stored",
         [](kvsim::ToolSimConfig& k) { k.surveyNames = {"WELL-7"}; },
         [](ICommunicator* c) { return bSurveyNameExists(c, padded("WELL-8"), true); },
         false,
         {cmd('Q', 0), text("0040"), text("0040"), text(padded("WELL-8"), true)},
         {}},
        {"tool log",
         {},
         [](ICommunicator* c) {
             std::vector<std::string> lines;
             // The case passes only if the call succeeds and the lines equal the simulator's
             // default tool log.
             return bGetToolLog(c, lines) && lines == kvsim::ToolSimConfig().toolLog;
         },
         true,
         {cmd(12, 0), text("R")},
         {}},
        {"calibration read",
         {},
         [](ICommunicator* c) {
             std::string reply;
             if (!bRequestCalibration(c, reply))
                 return false;
             CALIBRATION_DATA record;
             // The reply is prefixed with "N" before parsing, and the parsed record must match
             // byte for byte the test calibration made for serial "QZ1-0001".
             return iParseToolCalibrationText("N" + reply, record) == 0 &&
                    std::equal(record.data(), record.data() + CALIBRATION_DATA::SIZE,
                               kvsim::makeTestCalibration("QZ1-0001").data());
         },
         true,
         {cmd('N', 0)},
         {}},
        {"calibration upload",
         {},
         [&upload](ICommunicator* c) {
             return bUploadCalibration(c, upload.data(), static_cast<int32_t>(upload.size()));
         },
         true,
         {cmd(']', 2), cmd(22, 0, true), text("Y", true), text(uploadBytes, true), cmd('[', 2, true)},
         [&upload](kvsim::ToolSim& t, const std::string& ctx) {
             // The arrived bytes are compared as whole vectors, so one byte lost or changed
             // anywhere among the 3280 fails the case.
             EXPECT_TRUE(t.terminalRecord().uploadedCalibration == upload)
                 << ctx << ": the bytes arrived intact";
             EXPECT_TRUE(t.calibration() == upload) << ctx << ": the tool holds them";
             EXPECT_EQ(t.config().calibrationChecksum, kvsim::ToolSim::calibrationChecksum(upload)) << ctx;
             EXPECT_TRUE(t.config().expectsComplement) << ctx << ": complement form again";
         }},
    };
    // Only the two modes with the prefix on are run here; each case gets a fresh Bench and applies
    // its setUp and check only when they are given.
    for (const Modes& m : {kBothOn, kPrefixOnly}) {
        for (const auto& c : cases) {
            const std::string ctx = std::string(c.name) + " (" + m.name() + ")";
            Bench b(m);
            if (c.setUp)
                b.configure(c.setUp);
            EXPECT_EQ(c.run(b.comm()), c.result) << ctx;
            EXPECT_EQ(shown(b.link.takeSent()), shown(wire(c.sent, m))) << ctx;
            EXPECT_EQ(b.link.pending(), 0u) << ctx << ": the dialogue read to its end";
            EXPECT_EQ(b.tool.complementErrors(), 0) << ctx;
            EXPECT_EQ(b.tool.terminalRecord().aborts, 0) << ctx;
            if (c.check)
                c.check(b.tool, ctx);
        }
    }
}

TEST_F(QZTerminalCommandTest, clearFlagsStopsAtTheFirstPromptThatDoesNotCome) {
    // The first letter's prompt missing: nothing cleared, no later letter sent.
    Bench first;
    // The fault hits the first prompt, so the library answers it with "!" and never sends the
    // later letters.
    first.tool.setFault(kvsim::Fault::WrongPrompt, 1);
    EXPECT_FALSE(bClearToolFlags(first.comm()));
    EXPECT_EQ(shown(first.link.takeSent()), shown(wire({cmd(3, 0), text("!")}, kBothOn)));
    EXPECT_EQ(first.tool.terminalRecord().clearedFlags, "");

    // The second letter's prompt missing: M was cleared, D left, F and R not sent.
    Bench b;
    int clears = 0;
    // The hook counts the framed clear command and arms the fault just before the second one
    // reaches the tool, so the fault lands on D's prompt. The hook must still forward every send
    // to the tool, or the tool would see nothing.
    b.link.setSendHook([&b, &clears](const std::string& bytes) {
        if (bytes == wire({cmd(3, 0)}, kBothOn) && ++clears == 2)
            b.tool.setFault(kvsim::Fault::PromptNotNumber, 1);
        b.tool.receive(bytes);
    });
    EXPECT_FALSE(bClearToolFlags(b.comm()));
    EXPECT_EQ(shown(b.link.takeSent()), shown(wire({cmd(3, 0), text("M"), cmd(3, 0), text("!")}, kBothOn)));
    EXPECT_EQ(b.tool.terminalRecord().clearedFlags, "M");
}

TEST_F(QZTerminalCommandTest, clock_mismatchIsAnErrorButSucceeds_refusalFails) {
    struct Case {
        const char* name;
        kvsim::ClockAnswer answer;
        bool result;
        std::string logLine; ///< expected in the software log ("" for none)
    } cases[] = {
        {"equal", kvsim::ClockAnswer::Equal, true, ":Info:Time Set: " + utcNowText()},
        {"different", kvsim::ClockAnswer::Different, true,
         ":Erro:Returned Time Is Not Equal. Tool: 01-02-03 04:05:06 - PC: " + utcNowText()},
        {"refused", kvsim::ClockAnswer::Refused, false, ":Erro:Time Could Not Be Set"},
    };
    for (const auto& c : cases) {
        // A new watch on the software log is made for each case, so the expected line is looked
        // for only in what this case writes.
        linktest::LogWatch software(linktest::softwareLog());
        Bench b;
        b.configure([&](kvsim::ToolSimConfig& k) { k.clockAnswer = c.answer; });
        // A clock answered with a different time still counts as success but logs an error naming
        // both times. Only a refusal fails.
        EXPECT_EQ(bSetToolTimeOnce(b.comm()), c.result) << c.name;
        EXPECT_EQ(b.link.pending(), 0u) << c.name << ": the rest of the answer read or drained";
        EXPECT_TRUE(software.waitFor(c.logLine)) << c.name << ": " << c.logLine;
        EXPECT_NE(software.flush().find("QZTerminalCommand"), std::string::npos) << c.name;
    }
    // Tries: a refusing tool is asked as often as allowed.
    Bench b;
    b.configure([](kvsim::ToolSimConfig& k) { k.clockAnswer = kvsim::ClockAnswer::Refused; });
    // With 3 tries allowed, a refusing tool receives three clock texts, while an accepting tool
    // receives only one.
    EXPECT_FALSE(bSetToolTime(b.comm(), 3));
    EXPECT_EQ(b.tool.terminalRecord().clockTexts.size(), 3u);
    Bench ok;
    EXPECT_TRUE(bSetToolTime(ok.comm(), 3));
    EXPECT_EQ(ok.tool.terminalRecord().clockTexts.size(), 1u);
}

TEST_F(QZTerminalCommandTest, surveyQuery_missingPromptRaisesWithItsName) {
    struct Case {
        uint16_t prompt;
        const char* message;
    } cases[] = {
        {203, "No Pre-Window Prompt"},
        {205, "No Post-Window Prompt"},
        {202, "No Survey Name Prompt"},
    };
    for (const auto& c : cases) {
        Bench b;
        // faultPrompt picks which prompt number the WrongPrompt fault replaces. The message in the
        // exception names that prompt.
        b.configure([&](kvsim::ToolSimConfig& k) { k.faultPrompt = c.prompt; });
        b.tool.setFault(kvsim::Fault::WrongPrompt, 1);
        try {
            bSurveyNameExists(b.comm(), padded("WELL-7"), true);
            ADD_FAILURE() << c.message << ": nothing raised";
        } catch (const EQZCommNoResponse& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        const std::string sent = b.link.takeSent();
        // The wrong prompt was left with '!' (plain inside the name's scope).
        EXPECT_EQ(sent.back(), '!') << c.message;
        EXPECT_EQ(b.tool.terminalRecord().aborts, 1) << c.message;
        // The flags read back as "111" after the exception, so the failure path restores them.
        EXPECT_EQ(b.flags(), "111") << c.message << ": flags restored";
    }
}

TEST_F(QZTerminalCommandTest, surveyQuery_waitsForTheToolsSearch) {
    Bench b;
    b.configure([](kvsim::ToolSimConfig& k) {
        k.surveyNames = {"WELL-7"};
        k.queryDelayMs = 20000;
    });
    const int64_t start = clock.nowMs();
    EXPECT_TRUE(bSurveyNameExists(b.comm(), padded("WELL-7"), true));
    // A 20 s search still succeeds; a 30 s search runs out the wait, which therefore lies between
    // the two.
    EXPECT_GE(clock.nowMs() - start, 20000);
    Bench slow;
    slow.configure([](kvsim::ToolSimConfig& k) { k.queryDelayMs = 30000; });
    EXPECT_THROW(bSurveyNameExists(slow.comm(), padded("WELL-7"), true), ENoResponse)
        << "25 s for the tool's answer";
}

TEST_F(QZTerminalCommandTest, toolLog_staysOutOfTheCommunicationLog) {
    linktest::LogWatch comms(linktest::commsLog());
    Bench b;
    std::vector<std::string> lines;
    ASSERT_TRUE(bGetToolLog(b.comm(), lines));
    // A send made after the log read must show up in the communication log, which proves logging
    // was switched back on.
    b.link.vTxChar('~'); // a send after the read is logged again
    const std::string written = comms.flush();
    EXPECT_NE(written.find("<<RCV: 906"), std::string::npos) << "the prompt before the log is written";
    EXPECT_NE(written.find("====== LOGGING DISABLED ======"), std::string::npos);
    EXPECT_NE(written.find("====== LOGGING  ENABLED ======"), std::string::npos);
    // The prompt and the disable/enable markers are logged, but none of the log's own text is.
    EXPECT_EQ(written.find("POWER ON"), std::string::npos) << "the log's own lines are not";
    EXPECT_EQ(written.find("LOW BATTERY"), std::string::npos);
    EXPECT_NE(written.find("SND>>: <0x81 ~>"), std::string::npos);
}

TEST_F(QZTerminalCommandTest, toolLog_failures) {
    struct Case {
        const char* name;
        kvsim::Fault fault;
        bool raises; ///< else false
    } cases[] = {
        {"prompt 906 does not come", kvsim::Fault::WrongPrompt, false},
        {"a line beyond 2999 characters", kvsim::Fault::OverlongLine, true},
        {"the tool stops mid-log", kvsim::Fault::StallMidPacket, true},
    };
    for (const auto& c : cases) {
        linktest::LogWatch comms(linktest::commsLog());
        Bench b;
        // A missing prompt returns false, while an overlong line or a stall raises an exception of
        // the ERxConn kind. Each case must still leave the flags as "111" and logging on.
        b.tool.setFault(c.fault, 1);
        std::vector<std::string> lines;
        if (c.raises) {
            EXPECT_THROW(bGetToolLog(b.comm(), lines), ERxConn) << c.name;
        } else {
            EXPECT_FALSE(bGetToolLog(b.comm(), lines)) << c.name;
        }
        EXPECT_EQ(b.flags(), "111") << c.name;
        b.link.vTxChar('~');
        EXPECT_NE(comms.flush().find("SND>>: <0x81 ~>"), std::string::npos) << c.name << ": logging on again";
    }
}

TEST_F(QZTerminalCommandTest, saveToolLog) {
    kvtest::TempDir dir;
    Bench b;
    const std::string path = dir.file("QZ1-0001 Log - Flags Set.txt");
    // The saved file holds each default log line, empty lines included, followed by CR LF.
    ASSERT_TRUE(bSaveToolLog(b.comm(), path));
    std::string expected;
    for (const std::string& l : kvsim::ToolSimConfig().toolLog)
        expected += l + "\r\n";
    EXPECT_EQ(kvtest::readAll(path), expected) << "every line, the empty ones too, ended by CR LF";

    Bench failing;
    failing.tool.setFault(kvsim::Fault::WrongPrompt, 1);
    const std::string notWritten = dir.file("not written.txt");
    EXPECT_FALSE(bSaveToolLog(failing.comm(), notWritten));
    // A failed read writes no file at all.
    EXPECT_FALSE(plat::fileExists(notWritten));

    linktest::LogWatch software(linktest::softwareLog());
    Bench unwritable;
    EXPECT_FALSE(bSaveToolLog(unwritable.comm(), dir.file("no such folder/log.txt")))
        << "a file that cannot be written is no success";
    // Saving into a missing folder returns false and logs the path together with the system's
    // error text.
    EXPECT_TRUE(software.waitFor(":Erro:Tool Log Could Not Be Saved: " + dir.file("no such folder/log.txt") +
                                 ": No such file or directory"));
}

TEST_F(QZTerminalCommandTest, flagsSetLogFileName_usesTheSafeSerialNumber) {
    struct Case {
        const char* serial;
        const char* name;
    } cases[] = {
        {"QZ1-0001", "QZ1-0001 Log - Flags Set.txt"},
        {"../../x", "______x Log - Flags Set.txt"},
        {"", "unknown Log - Flags Set.txt"},
        {"a/b", "a_b Log - Flags Set.txt"},
    };
    for (const auto& c : cases) {
        // Each '.' and '/' in the serial becomes '_', so "../../x" gives six underscores and then
        // x. An empty serial becomes "unknown", so the file always stays in the given folder.
        const std::string path = sFlagsSetLogFileName("/data/Logs", c.serial);
        EXPECT_EQ(path, std::string("/data/Logs/") + c.name) << c.serial;
        EXPECT_EQ(plat::path::extractFilePath(path), "/data/Logs/") << c.serial << ": stays in its folder";
    }
}

TEST_F(QZTerminalCommandTest, calibration_longWaitInVirtualTime) {
    Bench b;
    // The 400 s delay passes in virtual time; the real time bound below shows no real waiting
    // happened.
    b.configure([](kvsim::ToolSimConfig& k) { k.calibrationDelayMs = 400000; }); // a slow modem line
    const auto realStart = std::chrono::steady_clock::now();
    const int64_t start = clock.nowMs();
    std::string reply;
    ASSERT_TRUE(bRequestCalibration(b.comm(), reply));
    EXPECT_GE(clock.nowMs() - start, 400000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(20)) << "no real waiting";
    EXPECT_EQ(reply.back(), '>');
    // The eight hex digits after the reply's last ':' must equal the checksum of the calibration
    // the tool holds.
    EXPECT_EQ(
        reply.substr(reply.rfind(':') + 1, 8),
        plat::intToHex(static_cast<uint32_t>(kvsim::ToolSim::calibrationChecksum(b.tool.calibration())), 8))
        << "the checksum the loader takes after the last ':'";

    Bench silent;
    silent.tool.setFault(kvsim::Fault::Silent);
    const int64_t silentStart = clock.nowMs();
    EXPECT_THROW(bRequestCalibration(silent.comm(), reply), ENoResponse);
    // A silent tool makes the call time out within one second after 550 s of virtual time.
    EXPECT_GE(clock.nowMs() - silentStart, 550000) << "55 units of a DIRECT link";
    EXPECT_LT(clock.nowMs() - silentStart, 551000);
}

TEST_F(QZTerminalCommandTest, calibration_failures) {
    Bench tooLong;
    // This replaces the tool's 'N' handler with a reply of 10000 characters before its closing
    // '>', so the library's read gives up with ERxCharNotFound.
    tooLong.tool.registerCommand(0, 'N',
                                 [](kvsim::ToolSim& t) { t.send("N\r\n" + std::string(10000, 'A') + ">"); });
    std::string reply;
    EXPECT_THROW(bRequestCalibration(tooLong.comm(), reply), ERxCharNotFound) << "longer than the buffer";

    Bench stalled;
    stalled.tool.setFault(kvsim::Fault::StallMidPacket, 1);
    EXPECT_THROW(bRequestCalibration(stalled.comm(), reply), ERxTooLongBetweenBytes);
}

TEST_F(QZTerminalCommandTest, upload_withoutTheMainPromptAfterTheDataFails) {
    linktest::LogWatch software(linktest::softwareLog());
    Bench b;
    // The handler for command 22 asks with "?", takes the confirmation, and then takes the 3280
    // raw bytes. It then answers with ">\r\n[901]", a reply the library does not accept as
    // confirming the upload.
    b.tool.registerCommand(0, 22, [](kvsim::ToolSim& t) {
        kvsim::ToolSim::Input confirm;
        confirm.done = [](kvsim::ToolSim& t, const std::string&) {
            kvsim::ToolSim::Input data;
            data.raw = true;
            data.bang = kvsim::ToolSim::Input::Bang::Text;
            data.width = 3280;
            data.done = [](kvsim::ToolSim& t, const std::string&) { t.send(">\r\n[901]"); };
            t.expectInput(data);
        };
        t.expectInput(confirm);
        t.send("?");
    });
    const std::vector<uint8_t> record = everyByteRecord();
    EXPECT_FALSE(bUploadCalibration(b.comm(), record.data(), 3280));
    // Complement mode is back on even though the upload failed.
    EXPECT_TRUE(b.link.bIsOnesComplementMode()) << "switched back all the same";
    EXPECT_TRUE(software.waitFor(":Erro:Calibration Upload Not Confirmed"));

    Bench silent;
    silent.tool.setFault(kvsim::Fault::Silent);
    EXPECT_THROW(bUploadCalibration(silent.comm(), record.data(), 3280), ENoResponse)
        << "the switch to plain form is not answered";
    EXPECT_TRUE(silent.link.bIsOnesComplementMode());
    // When the switch to plain form goes unanswered, only the switch command's bytes are sent and
    // no data follows.
    EXPECT_EQ(silent.link.takeSent(), "\xA2]\xA2]") << "no data after a failed switch";
}

TEST_F(QZTerminalCommandTest, upload_noCommunicationLogLineIsLostSilently) {
    // 3280 one-byte sends in a burst outrun the log writer; whatever it drops
    // it counts in an overflow marker.
    linktest::LogWatch comms(linktest::commsLog());
    Bench b;
    const std::vector<uint8_t> record = everyByteRecord();
    // The burst is one 'Y' byte plus 3280 data bytes, which is 3281 one-byte sends in all.
    ASSERT_TRUE(bUploadCalibration(b.comm(), record.data(), 3280));
    // Let the writer work through (or drop) the burst before the watcher's
    // own marker line is queued behind it.
    kvtest::waitUntil([] { return linktest::commsLog()->iQueuedLines() == 0; }, std::chrono::seconds(30));
    const std::string written = comms.flush();
    // One-byte sends (the 'Y' and the data), not the commands' vTxChars.
    const std::string label = "MemoryLink::vTxChar ";
    size_t byteLines = 0;
    // Counts the logged one-byte sends by their label.
    for (size_t at = written.find(label); at != std::string::npos; at = written.find(label, at + 1))
        ++byteLines;
    size_t dropped = 0;
    const std::string marker = "====== LOG OVERFLOW: ";
    for (size_t at = written.find(marker); at != std::string::npos; at = written.find(marker, at + 1))
        dropped += std::stoul(written.substr(at + marker.size()));
    EXPECT_GE(byteLines + dropped, 3281u) << "written " << byteLines << ", dropped " << dropped;
}

} // namespace
