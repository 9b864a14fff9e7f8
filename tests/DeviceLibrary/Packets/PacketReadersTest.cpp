// The packet readers against the simulated tool on an in-memory link, in
// virtual time: requests on the wire, framing, faults and log lines.
#include <gtest/gtest.h>

#include <functional>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/Models/ModelExceptions.h"
#include "DeviceLibrary/Packets/PacketExceptions.h"
#include "DeviceLibrary/Packets/AccelDataPacket.h"
#include "DeviceLibrary/Packets/ContGyroUpdatePacket.h"
#include "DeviceLibrary/Packets/DigestHeaderPacket.h"
#include "DeviceLibrary/Packets/GyroDataPacket.h"
#include "DeviceLibrary/Packets/NSProcessedDataPacket.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/Packets/SurveyParamsPacket.h"
#include "DeviceLibrary/Packets/SystemInfoPacket.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "Platform/Clock.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/SimPackets.h"
#include "tools/sim/ToolSim.h"

namespace {

// Each byte becomes one char, so link.feed puts raw binary on the link unchanged.
std::string str(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// Members are built in declaration order: clock before scoped, which takes it, and state before
// link, which takes its address. The link starts open with a direct state and the simulated tool
// attached. Tests that need binary traffic call binaryMode first.
class PacketReadersTest : public ::testing::Test {
protected:
    PacketReadersTest()
        : clock(1000), scoped(clock), link(linktest::commsLog(), &state), software(linktest::softwareLog()),
          packets(linktest::packetsLog()) {
        link.bOpen();
        state.vSetDirect();
        kvsim::attach(tool, link);
    }
    // Binary packet traffic: terminal flag off, the tool surveying.
    void binaryMode() {
        // Both the link's terminal mode and the tool's atTerminal flag are turned off, so the two
        // sides stay in step.
        link.vTerminalModeOff();
        auto c = tool.config();
        c.atTerminal = false;
        tool.setConfig(c);
    }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
    kvsim::MemoryLink link;
    kvsim::ToolSim tool;
    linktest::LogWatch software;
    linktest::LogWatch packets;
};

TEST_F(PacketReadersTest, status_escGoesOutComplemented_evenInPlainMode) {
    link.vClearOnesComplementFlag();
    link.vPrefixModeOff();
    // The lambda runs at once and returns a copy of the config with a measurement count of 7.
    tool.setConfig([&] {
        auto c = tool.config();
        c.measurementCount = 7;
        return c;
    }());
    TStatusPacket status;
    ASSERT_TRUE(status.bGetPacket(&link, 1));
    // 0xE4 is the ones' complement of ESC, 0x1B. The request goes out as that pair even though the
    // link's complement flag was cleared just before.
    EXPECT_EQ(link.takeSent(), "\xE4\x1B");
    EXPECT_FALSE(link.bIsOnesComplementMode()) << "the link's mode is restored";
    EXPECT_TRUE(status.bIsTerminalMode());
    EXPECT_TRUE(status.bIsSynchronized());
    EXPECT_EQ(status.iGetMeasurementCount(), 7);
    EXPECT_EQ(link.pending(), 0u) << "the closing ']' was read";
    TStatusPacket copy(status);
    EXPECT_TRUE(copy.bIsTerminalMode());
    EXPECT_EQ(copy.sGetPacketText(), status.sGetPacketText());
}

TEST_F(PacketReadersTest, status_keepsTheCommunicationLogAsTheCallerLeftIt) {
    // The watch is made before logging is disabled. A "LOGGING  ENABLED" line within the 200 wait
    // would mean the get turned logging back on.
    linktest::LogWatch watch(linktest::commsLog());
    link.vPrefixModeOff();
    link.vDisableLogging(); // a dialogue that keeps its traffic out of the log
    TStatusPacket status;
    EXPECT_TRUE(status.bGetPacket(&link, 1));
    EXPECT_FALSE(watch.waitFor("LOGGING  ENABLED", 200)) << "the status get switched the log back on";
    EXPECT_FALSE(link.bIsPrefixMode()) << "the flags are restored";
    // Logging is turned back on here, because the get must leave it off.
    link.vEnableLogging();
}

TEST_F(PacketReadersTest, status_atTerminalWithoutClosingBracket_failsTheRead) {
    // With the send hook emptied, nothing answers the request. The only input is the fed status
    // text, which lacks the closing ']'.
    link.setSendHook({});
    link.feed(kvsim::toHexText(kvsim::statusPacket(0, true, true, true)));
    TStatusPacket status;
    const int64_t start = clock.nowMs();
    EXPECT_FALSE(status.bGetPacket(&link, 1));
    // The wait for ']' runs on the manual clock, so at least 3000 virtual milliseconds pass before
    // the read gives up and logs both the timeout and the missing packet.
    EXPECT_GE(clock.nowMs() - start, 3000);
    EXPECT_TRUE(software.waitFor(":Erro:Status Rx Error: Timed Out: No Response"));
    EXPECT_TRUE(software.waitFor(":Erro:No Status Packet"));
}

TEST_F(PacketReadersTest, status_silentTool_raisesTheLinkError) {
    tool.setFault(kvsim::Fault::Silent);
    TStatusPacket status;
    // A tool that never answers makes the get throw ENoResponse instead of returning false. The
    // text keeps its initial "No Data".
    EXPECT_THROW(status.bGetPacket(&link, 3), ENoResponse);
    EXPECT_EQ(status.sGetPacketText(), "No Data");
}

TEST_F(PacketReadersTest, systemInfo_hexTextAtTerminal_andBinaryOtherwise) {
    // The first pass uses the link's starting terminal mode and the second uses binary mode. The
    // request bytes and the decoded battery voltage must be the same both times. 8.8623046875 is
    // what the model test gets from a battery count of 1000.
    for (bool terminal : {true, false}) {
        if (!terminal)
            binaryMode();
        TSystemInfoPacket info;
        ASSERT_TRUE(info.bGetPacket(&link, 1)) << "terminal " << terminal;
        EXPECT_EQ(link.takeSent(), std::string("\xCE"
                                               "1\xD9&"));
        EXPECT_DOUBLE_EQ(info.dGetBatteryVoltage(), 8.8623046875);
        EXPECT_EQ(link.pending(), 0u);
        EXPECT_TRUE(packets.waitFor(info.sGetPacketText()));
    }
    EXPECT_TRUE(software.waitFor("System Info Updated"));
}

TEST_F(PacketReadersTest, systemInfo_closedLink_sendsNothing) {
    link.bClose();
    TSystemInfoPacket info;
    // A closed link fails before any request is written. This reader's text stays "No Packet",
    // unlike the status reader's "No Data".
    EXPECT_FALSE(info.bGetPacket(&link, 3));
    EXPECT_EQ(link.takeSent(), "");
    EXPECT_TRUE(software.waitFor(":Warn:Not Connected"));
    EXPECT_EQ(info.sGetPacketText(), "No Packet");
}

TEST_F(PacketReadersTest, digestHeader_inTerminalMode) {
    TDigestHeaderPacket digest;
    ASSERT_TRUE(digest.bGetPacket(&link, 2));
    EXPECT_EQ(link.takeSent(), "\xD5*");
    EXPECT_EQ(digest.sGetSerialNumber(), "QZ1-0001");
    EXPECT_DOUBLE_EQ(digest.dGetFirmwareVersion(), 2.15);
    EXPECT_DOUBLE_EQ(digest.dGetMemoryUsed(), 25.0);
    EXPECT_EQ(digest.iGetCalibrationChecksum(), 0x1234);
    EXPECT_TRUE(packets.waitFor(digest.sGetPacketText()));
}

TEST_F(PacketReadersTest, digestHeader_missingBracketOnlyLogs) {
    binaryMode(); // the simulated tool sends no ']' away from its terminal
    TDigestHeaderPacket digest;
    // Outside terminal mode the missing ']' costs only an error line, and the get still succeeds.
    EXPECT_TRUE(digest.bGetPacket(&link, 1));
    EXPECT_TRUE(software.waitFor(":Erro:Timed Out: No Response"));
}

TEST_F(PacketReadersTest, accel_badCrc_failsOneAttempt_thenAsksAgain) {
    binaryMode();
    // With this fault the first answer fails its CRC and the second is accepted, so the request
    // appears twice on the wire.
    tool.setFault(kvsim::Fault::BadCrc, 1);
    TAccelDataPacket accel;
    ASSERT_TRUE(accel.bGetPacket(&link, 'a', 2));
    const std::string once = std::string("\xCE") + "1" + "\x9E" + "a";
    EXPECT_EQ(link.takeSent(), once + once);
    const std::string text = software.flush();
    // The CRC error line must follow the corrupted-data line, so its search starts at that line's
    // position.
    const size_t corrupted = text.find(":Erro:Corrupted Data Packet");
    ASSERT_NE(corrupted, std::string::npos) << text;
    EXPECT_NE(text.find(":Erro:Corrupted Packet: Invalid CRC", corrupted), std::string::npos) << text;
    EXPECT_NE(text.find("Accel Packet Received"), std::string::npos) << text;
}

TEST_F(PacketReadersTest, accel_faultTable) {
    struct Case {
        kvsim::Fault fault;
        bool ok;
        const char* line;
    } cases[] = {{kvsim::Fault::CrcLowFirst, true, "Accel Packet Received"},
                 {kvsim::Fault::OversizeLength, false, "Corrupted Packet: Packet Size Impossible"},
                 {kvsim::Fault::BadCrc, false, "Accel Data Not Received"}};
    // CrcLowFirst is still accepted, an impossible length is refused, and a bad CRC on every
    // answer uses up both tries. Each case flushes what the previous one left on the link and
    // reads the log through a fresh LogWatch.
    binaryMode();
    for (const auto& c : cases) {
        tool.setFault(c.fault);
        link.vFlushRxQuiet();
        linktest::LogWatch watch(linktest::softwareLog());
        TAccelDataPacket accel;
        EXPECT_EQ(accel.bGetPacket(&link, 'a', 2), c.ok) << c.line;
        EXPECT_TRUE(watch.waitFor(c.line)) << c.line;
    }
}

TEST_F(PacketReadersTest, gyroData_fromTheForwardModel) {
    binaryMode();
    auto c = tool.config();
    c.orientation = {1.0, 0.5, 0.25};
    tool.setConfig(c);
    // 'n' with ckSurvey starts a measurement. In binary mode a status packet is read first, then
    // gyro data whose letter 'N' comes back through the out parameter.
    link.vTxCommand('n', ckSurvey);
    TStatusPacket status;
    ASSERT_TRUE(status.bRxPacket(&link));
    EXPECT_FALSE(status.bIsTerminalMode());
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    gyro.vRxPacket(&link, letter);
    EXPECT_EQ(letter, 'N');
    EXPECT_EQ(gyro.sGetPacketText(), kvsim::toHexText(tool.lastPacket('N')));
    EXPECT_EQ(gyro.iGetMeasurementNumber(), 1);
    EXPECT_TRUE(software.waitFor(":Info:Gyro Packet Received"));
}

TEST_F(PacketReadersTest, gyroData_nonGyroPacket) {
    binaryMode();
    auto c = tool.config();
    c.gyroLetter = 'M';
    tool.setConfig(c);
    // The gyro packet, made with the letter 'M', is fed straight onto the link. The reader reports
    // the letter it found and then throws EUnexpectedPacketType.
    link.feed(str(tool.gyroDataPacket()));
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    EXPECT_THROW(gyro.vRxPacket(&link, letter), EUnexpectedPacketType);
    EXPECT_EQ(letter, 'M');
    EXPECT_TRUE(software.waitFor("Non-Gyro Packet Received"));
    EXPECT_TRUE(software.waitFor("Gyro Data Packet Not Found"));
}

TEST_F(PacketReadersTest, gyroData_stallMidPacket_tooLongBetweenBytes) {
    binaryMode();
    auto c = tool.config();
    c.measurementDelayMs = 600000; // the gyro data must not complete the status
    tool.setConfig(c);
    tool.setFault(kvsim::Fault::StallMidPacket);
    link.vTxCommand('n', ckSurvey);
    TStatusPacket status;
    // The status stalls too: its hex body has a fixed 3000 ms, shorter than
    // the 5000 ms between bytes of a direct link.
    EXPECT_THROW(status.bRxPacket(&link), ERxTimedOut);
    tool.setFault(kvsim::Fault::None);
    link.vFlushRxQuiet();
    // Only the first 40 bytes of a gyro packet arrive, and the gap after them exceeds the direct
    // link's limit between bytes.
    link.feed(str(tool.gyroDataPacket()).substr(0, 40));
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    EXPECT_THROW(gyro.vRxPacket(&link, letter), ERxTooLongBetweenBytes);
}

TEST_F(PacketReadersTest, requestedBinaryPackets_fromTheSimulatedTool) {
    binaryMode();
    TContGyroUpdatePacket update;
    // Each get sends its own request and turns the answer into hex text equal to the tool's last
    // packet of that kind.
    ASSERT_TRUE(update.bGetPacket(&link, 1));
    EXPECT_EQ(link.takeSent(), std::string("\xCE") + "1" + "\x98" + "g");
    EXPECT_EQ(update.sGetPacketText(), kvsim::toHexText(tool.lastPacket('u')));
    TSurveyParamsPacket params;
    ASSERT_TRUE(params.bGetPacket(&link));
    EXPECT_EQ(link.takeSent(), std::string("\xCE") + "1" + "\x9A" + "e");
    EXPECT_EQ(params.sGetPacketText(), kvsim::toHexText(kvsim::surveySettingsPacket()));
    EXPECT_TRUE(software.waitFor("Gyro Update Received"));
    EXPECT_TRUE(packets.waitFor(update.sGetPacketText()));
    EXPECT_TRUE(packets.waitFor(params.sGetPacketText()));
    auto c = tool.config();
    // With sendProcessed, the measurement brings a processed 'U' packet after the gyro data. The
    // status, gyro and processed readers therefore run in that order.
    c.sendProcessed = true;
    tool.setConfig(c);
    link.vTxCommand('n', ckSurvey);
    TStatusPacket status;
    ASSERT_TRUE(status.bRxPacket(&link));
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    gyro.vRxPacket(&link, letter);
    TNSProcessedDataPacket processed;
    processed.vRxPacket(&link);
    EXPECT_EQ(processed.sGetPacketText(), kvsim::toHexText(tool.lastPacket('U')));
    EXPECT_TRUE(software.waitFor(":Info:Packet Converted"));
}

TEST_F(PacketReadersTest, gyroData_fatalFlag_raisedAfterTheRawLine) {
    binaryMode();
    auto p = tool.gyroDataPacket(); // version 5: fatal flags at offset 10
    p[10] = 0x80;
    // The edited packet is resealed, so its CRC is good and the fatal flag is its only fault. The
    // thrown message shows the flag byte in hex.
    kvsim::finishPacket(p);
    link.feed(str(p));
    TGyroDataPacket gyro;
    uint16_t letter = 0;
    try {
        gyro.vRxPacket(&link, letter);
        FAIL() << "no exception";
    } catch (const EFatalPacketFlagSet& e) {
        EXPECT_STREQ(e.what(), "Fatal Flag Set In Gyro Data Packet: 0x80");
    }
    // The raw line is logged and the text kept before the exception leaves the reader.
    EXPECT_EQ(gyro.sGetPacketText(), kvsim::toHexText(p)) << "the model stays with the reader";
    EXPECT_TRUE(packets.waitFor(kvsim::toHexText(p)));
    EXPECT_TRUE(software.waitFor(":Erro:Fatal Flags Set"));
}

// Every reader that turns a bad packet into a failed get, with its lines.
TEST_F(PacketReadersTest, badCrc_failedGetTable) {
    struct Case {
        const char* name;
        bool terminal;
        std::function<bool(ICommunicator*)> get;
        std::vector<const char*> lines;
    } cases[] = {
        {"digest",
         true,
         [](ICommunicator* c) { return TDigestHeaderPacket().bGetPacket(c, 2); },
         {":Erro:Failed To Get Digest Packet", ":Erro:Corrupted Packet: CRC Invalid"}},
        {"system info",
         false,
         [](ICommunicator* c) { return TSystemInfoPacket().bGetPacket(c, 2); },
         {":Erro:Failed To Get System Info", ":Erro:Could Not Get System Info Packet"}},
        {"survey settings",
         false,
         [](ICommunicator* c) { return TSurveyParamsPacket().bGetPacket(c); },
         {":Erro:Failed Settings Packet: Corrupted Packet: Invalid CRC"}},
        {"status",
         true,
         [](ICommunicator* c) { return TStatusPacket().bGetPacket(c, 1); },
         {":Erro:Corrupted Data Packet", ":Erro:Status Rx Error: Corrupted Packet: CRC Invalid",
          ":Erro:No Status Packet"}},
    };
    // Each case first turns the link's terminal mode on and sets the tool's atTerminal to match.
    // Only binary cases then turn the link's terminal mode off, so no case inherits the previous
    // one's mode. The digest and status paths log "CRC Invalid", while the survey settings path
    // logs "Invalid CRC".
    for (const auto& c : cases) {
        link.vFlushRxQuiet();
        link.vTerminalModeOn();
        auto cfg = tool.config();
        cfg.atTerminal = c.terminal;
        tool.setConfig(cfg);
        if (!c.terminal)
            link.vTerminalModeOff();
        tool.setFault(kvsim::Fault::BadCrc);
        linktest::LogWatch watch(linktest::softwareLog());
        EXPECT_FALSE(c.get(&link)) << c.name;
        const std::string text = watch.flush();
        for (const char* line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << c.name << ": " << line << "\n" << text;
    }
}

// A frame shorter than its version's image, with a good CRC: zeros after a
// good CRC keep it good, so a model handed the whole receive buffer would
// decode the missing fields as zeros. Every reader hands over only the
// frame, and the packet is refused as a short hex text is.
TEST_F(PacketReadersTest, frameShorterThanItsVersionsImage_isRefused) {
    // Truncates a packet and reseals it, so the CRC is good and only the length is wrong.
    auto cut = [](std::vector<uint8_t> p, std::size_t size) {
        p.resize(size);
        kvsim::finishPacket(p);
        return p;
    };
    // refusal is matched against what read returns. For the binary readers that is the exception
    // text and the packet text. For the status reader, which returns false instead of throwing, it
    // is the logged lines.
    struct Case {
        const char* name;
        std::string wire;
        bool terminal;
        std::function<std::string()> read; // what the caller or the log sees
        const char* refusal;
    } cases[] = {
        {"gyro data, binary", str(cut(tool.gyroDataPacket(), 80)), false,
         [this] {
             TGyroDataPacket gyro;
             uint16_t letter = 0;
             try {
                 gyro.vRxPacket(&link, letter);
             } catch (const std::exception& e) {
                 return std::string(e.what()) + " / " + gyro.sGetPacketText();
             }
             return std::string("accepted");
         },
         "Packet Too Short: 80 of 106 bytes for version 5 / No Packet"},
        {"processed data, binary", str(cut(kvsim::processedDataPacket(), 40)), false,
         [this] {
             TNSProcessedDataPacket processed;
             try {
                 processed.vRxPacket(&link);
             } catch (const std::exception& e) {
                 return std::string(e.what()) + " / " + processed.sGetPacketText();
             }
             return std::string("accepted");
         },
         "Packet Too Short: 40 of 68 bytes for version 2 / No Data"},
        {"status, hex text", kvsim::toHexText(cut(kvsim::statusPacket(0, true, true, true), 10)) + "]", true,
         [this] {
             // The status case appends ']' because it is read as terminal hex text, and its
             // refusal is collected from this watch.
             linktest::LogWatch watch(linktest::softwareLog());
             TStatusPacket status;
             const bool ok = status.bRxPacket(&link);
             return (ok ? std::string("accepted") : watch.flush()) + " / " + status.sGetPacketText();
         },
         "Status Rx Error: Corrupted Packet: Status Model Corrupted: Packet Too Short: 10 of 12 bytes for "
         "version 2"},
    };
    // An empty send hook keeps the simulated tool from adding anything to the fed frames.
    link.setSendHook({});
    for (const auto& c : cases) {
        link.vFlushRxQuiet();
        if (c.terminal)
            link.vTerminalModeOn();
        else
            link.vTerminalModeOff();
        link.feed(c.wire);
        const std::string seen = c.read();
        EXPECT_NE(seen.find(c.refusal), std::string::npos) << c.name << ": " << seen;
    }
}

TEST_F(PacketReadersTest, processedData_badCrcReachesTheCaller) {
    binaryMode();
    // A 30-byte 'U' packet of version 1. Flipping the lowest bit of its last byte after
    // finishPacket makes the CRC fail.
    std::vector<uint8_t> p(30, 0);
    p[0] = 'U';
    p[1] = 1;
    kvsim::finishPacket(p);
    p.back() ^= 1;
    link.feed(str(p));
    TNSProcessedDataPacket processed;
    try {
        processed.vRxPacket(&link);
        FAIL() << "no exception";
    } catch (const ECorruptedPacket& e) {
        EXPECT_STREQ(e.what(), "Corrupted Packet: Invalid CRC");
    }
    // The bad packet never reaches the model, so the text keeps "No Data".
    EXPECT_EQ(processed.sGetPacketText(), "No Data");
}

TEST_F(PacketReadersTest, contGyroUpdate_failsAllTries_andFlushes) {
    binaryMode();
    // Every request gets a bad-CRC 'u' packet followed by junk. Both tries fail, and the junk must
    // be flushed as well.
    link.setSendHook([this](const std::string&) {
        std::vector<uint8_t> p(20, 0);
        p[0] = 'u';
        p[1] = 1;
        kvsim::finishPacket(p);
        p.back() ^= 1;
        link.feed(str(p) + "trailing junk");
    });
    TContGyroUpdatePacket update;
    EXPECT_FALSE(update.bGetPacket(&link, 2));
    EXPECT_EQ(link.pending(), 0u) << "what followed the bad packet was discarded";
    EXPECT_TRUE(software.waitFor(":Erro:Gyro Update Not Received"));
}

TEST_F(PacketReadersTest, surveyParams_unknownVersion_passesTheArgumentError) {
    binaryMode();
    std::vector<uint8_t> p(40, 0);
    p[0] = 'm';
    p[1] = 9;
    kvsim::finishPacket(p);
    // p is captured by reference and outlives the get. Each request is answered with the version 9
    // packet.
    link.setSendHook([&](const std::string&) { link.feed(str(p)); });
    TSurveyParamsPacket params;
    // The unknown version raises EArgumentException, which bGetPacket lets through instead of
    // returning false.
    EXPECT_THROW(params.bGetPacket(&link), plat::EArgumentException);
    EXPECT_EQ(params.sGetPacketText(), "No Packet");
}

// Framing of the base class alone.
class FramingTest : public PacketReadersTest {
protected:
    TNorthSeekerPacket framing;
};

TEST_F(FramingTest, binaryLengthAgainstBufferSize) {
    std::vector<uint8_t> p(24, 0);
    p[0] = 'A';
    p[1] = 2;
    kvsim::finishPacket(p);
    std::vector<uint8_t> buffer(25);
    // The packet is fed without its start byte, as if the caller had already read the 'A' it
    // passes in.
    link.feed(str(p).substr(1));
    EXPECT_NO_THROW(framing.vRxBinaryPacket('A', &link, buffer.data(), 24));
    link.feed(str(p).substr(1));
    try {
        // A limit of 23 is below the packet's 24 bytes, so the size is refused after the header
        // and before the body: 24 − 1 start byte − 3 header bytes = 20 bytes stay pending.
        framing.vRxBinaryPacket('A', &link, buffer.data(), 23);
        FAIL() << "no exception";
    } catch (const ECorruptedPacket& e) {
        EXPECT_STREQ(e.what(), "Corrupted Packet: Packet Size Impossible");
    }
    EXPECT_EQ(link.pending(), 20u) << "the body is not read";
}

TEST_F(FramingTest, lengthBelowHeader_isRejectedBeforeTheBody) {
    std::vector<uint8_t> buffer(101);
    // The length bytes 03 00 give a length below the header's own size. The binary path throws
    // ECorruptedPacket and the hex path ESizeIncorrectPacket for the same fault.
    link.feed(std::string("\x02\x03\x00", 3));
    EXPECT_THROW(framing.vRxBinaryPacket('A', &link, buffer.data(), 100), ECorruptedPacket);
    link.feed("020300");
    EXPECT_THROW(framing.vRxHexPacket('A', &link, buffer.data(), 100), ESizeIncorrectPacket);
}

TEST_F(FramingTest, startByteSearch_rejectsFourTimes) {
    // The wanted start letters are 'i' and 'c', hex 69 and 63, which the exception quotes as
    // "6963". No fed pair matches either. Afterwards "4x4C" finds 'L', hex 4C.
    link.feed("xx65yy6566zz6F61");
    uint8_t found = 0;
    try {
        framing.vFindStartByte(&link, "ic", found);
        FAIL() << "no exception";
    } catch (const EStartingByteNotFound& e) {
        EXPECT_STREQ(e.what(), "Starting Byte Not Found: 6963");
    }
    EXPECT_TRUE(software.waitFor(":Erro:Byte Not Found"));
    link.feed("4x4C");
    framing.vFindStartByte(&link, "Lc", found);
    EXPECT_EQ(found, 'L');
}

TEST_F(FramingTest, hexHeaderNotHex) {
    std::vector<uint8_t> buffer(101);
    // The second character, G, is not a hex digit, so the header conversion fails and the message
    // quotes the pair.
    link.feed("0G1600");
    try {
        framing.vRxHexPacket('L', &link, buffer.data(), 100);
        FAIL() << "no exception";
    } catch (const ECorruptedPacket& e) {
        EXPECT_STREQ(e.what(), "Corrupted Packet: Could Not Convert To Integer: $0G");
    }
}

TEST_F(FramingTest, hexPacket_lowerCaseAccepted_commTextKept) {
    auto p = kvsim::statusPacket(3, false, true, false);
    std::string hex = kvsim::toHexText(p);
    for (auto& ch : hex)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The first two hex characters, the start byte, are left out as if already consumed. The comm
    // text must still equal the whole lowercase text.
    link.feed(hex.substr(2));
    std::vector<uint8_t> buffer(51);
    framing.vRxHexPacket('s', &link, buffer.data(), 50);
    // The buffer has room for 51 bytes against a limit of 50, and only the first 12 bytes, the
    // packet itself, are compared.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 12), p);
    EXPECT_EQ(framing.sGetCommText(), hex);
}

} // namespace
