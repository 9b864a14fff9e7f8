// The rig client against the simulated rig on a loopback port (and, for the
// failures a real socket cannot stage on demand, against a scripted link).
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <regex>
#include <thread>

#include "Application/CalRig/CalRigCommunicator.h"
#include "support/TestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"
#include "support/RigTestSupport.h"
#include "support/TestSupport.h"

namespace {

using kvtest::containsInOrder;
using kvtest::joined;
using kvtest::rigLogLines;

// Parses hex two digits at a time, ignoring spaces. An odd last digit is dropped. Example: "36 00"
// gives {0x36, 0x00}.
std::vector<uint8_t> fromHex(std::string hex) {
    hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Two upper-case hex digits per byte, so a failed comparison shows exactly where the bytes differ.
std::string toHex(const uint8_t* bytes, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += plat::intToHex(bytes[i], 2);
    return out;
}

// Each test gets a fresh temporary directory for the rig log, a simulated rig started on a
// loopback port, and a client with fast timings. SetUp stops the test if the simulator cannot
// start.
class CalRigCommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.start()) << sim.error();
        rig = makeClient();
    }

    // Clients made here log under the fixture's directory and use the fast timings, so fault waits
    // stay short.
    std::unique_ptr<TCalRigCommunicator> makeClient() {
        auto client = std::make_unique<TCalRigCommunicator>(nullptr, dir.path());
        client->vSetTimings(kvtest::fastRigTimings());
        return client;
    }

    // Connects to the simulator's actual port, passed as text the way settings hold it.
    bool connect(TCalRigCommunicator& client) { return client.bConnectTo("127.0.0.1", portText()); }
    std::string portText() const { return plat::intToStr(sim.port()); }

    kvtest::TempDir dir;
    kvsim::RigSim sim{kvtest::fastRigConfig()};
    std::unique_ptr<TCalRigCommunicator> rig;
};

// ------------------------------------------------------------ wire formats

TEST_F(CalRigCommunicatorTest, requestBytesOnTheWire_equalTheDocumentedVectors) {
    // Each case sends one request through the public API and compares the bytes the simulator
    // received with a fixed vector. The spaces in the hex only group fields.
    struct Case {
        const char* name;
        std::function<bool(TCalRigCommunicator&)> send;
        const char* hex;
    };
    const Case cases[] = {
        {"move azimuth 45", [](TCalRigCommunicator& r) { return r.bMoveAzimuth(45); },
         "36000000 0100 0700 0100 0000000000804640 0000000000007940 0000000000000040 9A9999999999B93F "
         "0000000000000000 00000000"},
        {"move dip 30", [](TCalRigCommunicator& r) { return r.bMoveDip(30); },
         "36000000 0100 0700 0200 0000000000003E40 0000000000004E40 0000000000000040 9A9999999999B93F "
         "0000000000000000 00000000"},
        {"move tool face 270", [](TCalRigCommunicator& r) { return r.bMoveToolFace(270); },
         "36000000 0100 0700 0300 0000000000E07040 0000000000407F40 0000000000000040 9A9999999999B93F "
         "0000000000000000 00000000"},
        {"read azimuth", [](TCalRigCommunicator& r) { return r.bUpdateAzimuth(); },
         "36000000 0100 0300 0100 0000000000000000 0000000000000000 0000000000000000 0000000000000000 "
         "0000000000000000 00000000"},
        {"read dip", [](TCalRigCommunicator& r) { return r.bUpdateDip(); },
         "36000000 0100 0300 0200 0000000000000000 0000000000000000 0000000000000000 0000000000000000 "
         "0000000000000000 00000000"},
        {"read tool face", [](TCalRigCommunicator& r) { return r.bUpdateToolFace(); },
         "36000000 0100 0300 0300 0000000000000000 0000000000000000 0000000000000000 0000000000000000 "
         "0000000000000000 00000000"},
    };
    ASSERT_TRUE(connect(*rig));
    // n counts requests so far. Waiting for n requests makes sure this case's request is recorded
    // before back() reads it.
    size_t n = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(c.send(*rig)) << c.name;
        ASSERT_TRUE(sim.waitForRequests(++n, kvtest::WAIT_LIMIT_MS)) << c.name;
        const kvsim::RigRequest seen = sim.requests().back();
        const std::vector<uint8_t> want = fromHex(c.hex);
        // Checks the table itself: every vector must be 54 bytes.
        ASSERT_EQ(want.size(), 54u) << c.name;
        EXPECT_EQ(toHex(seen.bytes.data(), seen.bytes.size()), toHex(want.data(), want.size())) << c.name;
    }
}

TEST_F(CalRigCommunicatorTest, replyVector_isDecodedAndDescribed) {
    // length 38, two unread bytes, response 7, flags 1, return 0, axis 2,
    // position -5.25, sixteen unread bytes.
    const std::vector<uint8_t> bytes =
        fromHex("26000000 AAAA 0700 0100 0000 0200 00000000000015C0 BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
    // The vector fills the 38-byte reply, copied into raw from its start.
    ASSERT_EQ(bytes.size(), 38u);
    TCalRigReply reply;
    std::copy(bytes.begin(), bytes.end(), reply.raw.begin());
    EXPECT_EQ(reply.uLength(), 38u);
    EXPECT_EQ(reply.uResponse(), 7);
    EXPECT_EQ(reply.uFlags(), 1);
    EXPECT_EQ(reply.uReturn(), 0);
    EXPECT_EQ(reply.uAxis(), 2);
    EXPECT_DOUBLE_EQ(reply.dPosition(), -5.25);
    // The expected text prints the position with a zero-padded integer part and three decimals
    // (-005.250), the flags as two hex digits, the whole packet in upper-case hex, and a trailing
    // ", ".
    EXPECT_EQ(rig->sDescribeResponse(reply),
              "Length: 38, Response: 7, Flags: 0x01, Return: 0, Axis: 2, Position: -005.250, "
              "Packet: 0x26000000AAAA070001000000020000000000000015C0BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB, ");
}

TEST_F(CalRigCommunicatorTest, commandDescriptions_showTheTargetOfMovesOnly) {
    // A move request's description includes its target.
    const TCalRigRequest move = TCalRigRequest::MoveRequest(raAzimuth, 45, 400, 2.0, 0.1);
    EXPECT_EQ(rig->sDescribeCommand(move), "Length: 54, Type: 0x07, Axis: 0x01, Target: 045.000, Packet: 0x"
                                           "36000000"
                                           "0100"
                                           "0700"
                                           "0100"
                                           "0000000000804640"
                                           "0000000000007940"
                                           "0000000000000040"
                                           "9A9999999999B93F"
                                           "0000000000000000"
                                           "00000000, ");
    const TCalRigRequest read = TCalRigRequest::PositionRequest(raDip);
    // A position read has no Target field. Its packet is 10 header bytes then 44 zero bytes (88
    // hex digits), 54 bytes in all.
    EXPECT_EQ(rig->sDescribeCommand(read),
              "Length: 54, Type: 0x03, Axis: 0x02, Packet: 0x36000000010003000200" + std::string(88, '0') +
                  ", ");
}

// -------------------------------------------------------------- main paths

TEST_F(CalRigCommunicatorTest, positionReads_storeEachAxis) {
    // Positions are set on the simulator before connecting. Each update reads one axis, and the
    // text getters use three decimals, so 12.5 becomes "012.500".
    sim.setPosition(1, 12.5);
    sim.setPosition(2, 91.25);
    sim.setPosition(3, 359.999);
    ASSERT_TRUE(connect(*rig));
    EXPECT_TRUE(rig->bUpdateAzimuth());
    EXPECT_TRUE(rig->bUpdateDip());
    EXPECT_TRUE(rig->bUpdateToolFace());
    EXPECT_EQ(rig->sGetAzimuthText(), "012.500");
    EXPECT_EQ(rig->sGetDipText(), "091.250");
    EXPECT_EQ(rig->sGetToolFaceText(), "359.999");
    EXPECT_TRUE(containsInOrder(rigLogLines(*rig), {":Info:Azimuth Update", ":Info:Getting Position",
                                                    ":Info:Send Command", ":Info:Sending Rig Command"}));
}

// A successful move leaves the stored azimuth at TCalRig::NOT_SET; only a read stores a position.
TEST_F(CalRigCommunicatorTest, move_reachesTheRig_logsEachStep_andLeavesTheStoredPositionAlone) {
    ASSERT_TRUE(connect(*rig));
    ASSERT_TRUE(rig->bMoveAzimuth(45));
    EXPECT_DOUBLE_EQ(sim.position(1), 45);
    EXPECT_DOUBLE_EQ(rig->dGetAzimuth(), TCalRig::NOT_SET) << "the caller reads the position back";

    const std::vector<std::string> lines = rigLogLines(*rig);
    // The expected Sent and Received lines come from the client's own describers applied to a
    // hand-built request and reply, so they match only if the exchanged bytes equal those.
    const std::string sent =
        ":Info:Sent: " + rig->sDescribeCommand(TCalRigRequest::MoveRequest(1, 45, 400, 2, 0.1));
    const std::string received =
        ":Info:Received: " + rig->sDescribeResponse(TCalRigReply::Make(7, 0, 0, 1, 45));
    EXPECT_TRUE(
        containsInOrder(lines, {":Info:Azimuth Changed: 45", ":Info:Setting Position", ":Info:Send Command",
                                ":Info:Sending Rig Command", sent, ":Info:Wait For Response",
                                ":Info:Receiving Rig Response", ":Erro:Response Read: 38 Bytes", received}))
        << joined(lines);
}

// With a ManualClock installed, the 15000 ms settle pause must advance that clock, not real time.
// The test needs at least 15 s of clock time and under 5 s of wall time. The last three checks pin
// the default timings.
TEST_F(CalRigCommunicatorTest, movePause_isSleptOnTheInjectableClock) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    TCalRigTimings t = kvtest::fastRigTimings();
    t.moveSettleMs = 15000;
    rig->vSetTimings(t);
    ASSERT_TRUE(connect(*rig));
    const int64_t before = clock.nowMs();
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_TRUE(rig->bMoveDip(-30));
    EXPECT_GE(clock.nowMs() - before, 15000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5));
    EXPECT_EQ(TCalRigTimings{}.moveSettleMs, 15000u);
    EXPECT_EQ(TCalRigTimings{}.readTimeoutMs, 20000u);
    EXPECT_EQ(TCalRigTimings{}.connectTimeoutMs, 3000u);
}

// FailMove makes the simulator refuse the move. The client answers false, the rig stays at 10, and
// the link stays up for the following read.
TEST_F(CalRigCommunicatorTest, failedMoveFlags_answerFalse_whileAPositionReadWithTheSameFlagsAnswers) {
    ASSERT_TRUE(connect(*rig));
    sim.setPosition(1, 10);
    sim.setFault(kvsim::RigFault::FailMove);
    EXPECT_FALSE(rig->bMoveAzimuth(90));
    EXPECT_DOUBLE_EQ(sim.position(1), 10);
    EXPECT_TRUE(rig->bConnected()) << "a refused move is an answer, not a broken link";
    EXPECT_TRUE(rig->bUpdateAzimuth());
    EXPECT_DOUBLE_EQ(rig->dGetAzimuth(), 10);
    const std::vector<std::string> lines = rigLogLines(*rig);
    EXPECT_TRUE(containsInOrder(
        lines, {":Info:Received: " + rig->sDescribeResponse(TCalRigReply::Make(7, 1, 1, 1, 10))}))
        << joined(lines);
}

// ------------------------------------------------------------------- faults

TEST_F(CalRigCommunicatorTest, injectedFaults_endInFalse_logTheCause_closeTheLink_andKeepTheStoredValue) {
    // Each fault uses a fresh client. A good read stores dip 10 and the simulator then moves to
    // 20. The faulted read must fail, keep 10, close the link and log the listed lines, and no
    // Received line for a reply of 20 may appear.
    struct Case {
        kvsim::RigFault fault;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {kvsim::RigFault::WrongCount,
         {":Erro:Response Read: 40 Bytes", ":Erro:Unexpected Byte Length - Expected 38"}},
        {kvsim::RigFault::HugeCount,
         {":Erro:Response Read: 4294967280 Bytes", ":Erro:Unexpected Byte Length - Expected 38"}},
        {kvsim::RigFault::NoReply, {":Erro:Failed To Receive: No Response: Read timed out after 400 ms"}},
        {kvsim::RigFault::LateReply, {":Erro:Failed To Receive: No Response: Read timed out after 400 ms"}},
        {kvsim::RigFault::CloseMidReply,
         {":Erro:Failed To Receive: No Response: Connection closed by the peer after 10 of 38 bytes"}},
        {kvsim::RigFault::WrongAxis, {":Erro:Unexpected Axis 3 - Expected 2"}},
    };
    for (const Case& c : cases) {
        const char* name = kvsim::rigFaultName(c.fault);
        auto client = makeClient();
        // The fault is cleared first so the good read that sets up the stored value succeeds.
        sim.setFault(kvsim::RigFault::None);
        sim.setPosition(2, 10);
        ASSERT_TRUE(connect(*client)) << name;
        ASSERT_TRUE(client->bUpdateDip()) << name;
        sim.setPosition(2, 20);
        // The simulated rig answers in real time, which a loaded machine
        // can stretch: only the rig that answers late or not at all meets
        // the short time-out.
        if (c.fault == kvsim::RigFault::NoReply || c.fault == kvsim::RigFault::LateReply)
            client->vSetTimings(kvtest::shortReadRigTimings());
        // The fault is armed only after the good read, so it hits the read checked below.
        sim.setFault(c.fault, 1);
        EXPECT_FALSE(client->bUpdateDip()) << name;
        EXPECT_DOUBLE_EQ(client->dGetDip(), 10) << name;
        EXPECT_FALSE(client->bConnected()) << name;
        const std::vector<std::string> lines = rigLogLines(*client);
        EXPECT_TRUE(containsInOrder(lines, c.lines)) << name << joined(lines);
        EXPECT_EQ(
            std::count(lines.begin(), lines.end(),
                       ":Info:Received: " + client->sDescribeResponse(TCalRigReply::Make(3, 0, 0, 2, 20))),
            0)
            << name;
    }
}

// After a late reply the client closes the link. The next read therefore finds no connection
// instead of taking the stale dip reply as the azimuth. After reconnecting, the azimuth read gets
// 33 and the dip stays unset.
TEST_F(CalRigCommunicatorTest, lateReply_isNeverTakenForTheNextRequest) {
    sim.setPosition(1, 33);
    sim.setPosition(2, 77);
    ASSERT_TRUE(connect(*rig));
    // Only the late reply meets the short time-out (see above).
    rig->vSetTimings(kvtest::shortReadRigTimings());
    sim.setFault(kvsim::RigFault::LateReply, 1);
    EXPECT_FALSE(rig->bUpdateDip());
    rig->vSetTimings(kvtest::fastRigTimings());
    // The late dip reply would arrive while the next request waits: the
    // client has closed the link, so it cannot be read as the answer.
    EXPECT_FALSE(rig->bUpdateAzimuth());
    EXPECT_DOUBLE_EQ(rig->dGetAzimuth(), TCalRig::NOT_SET);
    EXPECT_TRUE(containsInOrder(rigLogLines(*rig), {":Info:Azimuth Update", ":Erro:Rig Not Connected"}));

    ASSERT_TRUE(connect(*rig));
    EXPECT_TRUE(rig->bUpdateAzimuth());
    EXPECT_DOUBLE_EQ(rig->dGetAzimuth(), 33);
    EXPECT_DOUBLE_EQ(rig->dGetDip(), TCalRig::NOT_SET);
}

// Without a connection nothing reaches the simulator: it accepts no connection and records no
// request.
TEST_F(CalRigCommunicatorTest, sendingWhileDisconnected_logsAndNothingReachesTheNetwork) {
    EXPECT_FALSE(rig->bMoveAzimuth(10));
    EXPECT_FALSE(rig->bUpdateToolFace());
    const std::vector<std::string> lines = rigLogLines(*rig);
    EXPECT_TRUE(containsInOrder(lines, {":Info:Sending Rig Command", ":Erro:Rig Not Connected",
                                        ":Info:Sending Rig Command", ":Erro:Rig Not Connected"}))
        << joined(lines);
    EXPECT_EQ(sim.connectionsAccepted(), 0);
    EXPECT_EQ(sim.requestCount(), 0u);
}

// The refusal text, built from host and port, is both the last error and an Info log line.
// Clearing the fault lets the same client connect again.
TEST_F(CalRigCommunicatorTest, refusedConnection_answersFalseWithTheReasonInTheLog) {
    sim.setFault(kvsim::RigFault::RefuseConnection);
    EXPECT_FALSE(connect(*rig));
    EXPECT_FALSE(rig->bConnected());
    const std::string reason =
        "Could Not Connect: Cannot connect to 127.0.0.1:" + portText() + ": Connection refused";
    EXPECT_EQ(rig->sGetLastError(), reason);
    const std::vector<std::string> lines = rigLogLines(*rig);
    EXPECT_TRUE(containsInOrder(lines, {":Info:Connect To Cal Rig", ":Info:" + reason})) << joined(lines);

    sim.setFault(kvsim::RigFault::None);
    EXPECT_TRUE(connect(*rig));
}

// bConnect on a connected client answers true without opening a second connection.
TEST_F(CalRigCommunicatorTest, connectingWhileConnected_keepsTheOneConnection_disconnectClosesIt) {
    ASSERT_TRUE(connect(*rig));
    EXPECT_TRUE(rig->bConnect());
    EXPECT_TRUE(rig->bConnected());
    EXPECT_TRUE(sim.waitForConnections(1, kvtest::WAIT_LIMIT_MS));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a second connection would show by now
    EXPECT_EQ(sim.connectionsAccepted(), 1);

    EXPECT_TRUE(rig->bDisconnect());
    EXPECT_FALSE(rig->bConnected());
    EXPECT_TRUE(sim.waitForNoConnection(kvtest::WAIT_LIMIT_MS));
    EXPECT_TRUE(containsInOrder(rigLogLines(*rig), {":Info:Disconnect From Cal Rig"}));
}

// Stopping the simulator closes its end, and the client must notice within waitUntil's limit.
TEST_F(CalRigCommunicatorTest, rigClosingTheConnection_isSeenAsDisconnected) {
    ASSERT_TRUE(connect(*rig));
    sim.stop();
    EXPECT_TRUE(kvtest::waitUntil([&] { return !rig->bConnected(); }));
}

// -------------------------------------------------------------- concurrency

TEST_F(CalRigCommunicatorTest, exchangesFromTwoThreads_runOneAtATime_andEachGetsItsOwnReply) {
    // Moves take 20 ms, so exchanges from the two threads would overlap if the client did not run
    // them one at a time. 8 moves to dip 1 to 8 plus 8 azimuth reads give 16 requests. Every read
    // must still see 123, and dip ends at 8 because the moves run in order on one thread.
    kvsim::RigSimConfig slow = kvtest::fastRigConfig();
    slow.moveTimeMs = 20;
    kvsim::RigSim slowSim(slow);
    ASSERT_TRUE(slowSim.start());
    slowSim.setPosition(1, 123);
    ASSERT_TRUE(rig->bConnectTo("127.0.0.1", plat::intToStr(slowSim.port())));

    std::atomic<int> failures{0};
    std::thread mover([&] {
        for (int i = 1; i <= 8; ++i)
            if (!rig->bMoveDip(i))
                ++failures;
    });
    std::thread reader([&] {
        for (int i = 0; i < 8; ++i)
            if (!rig->bUpdateAzimuth() || rig->dGetAzimuth() != 123)
                ++failures;
    });
    mover.join();
    reader.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_DOUBLE_EQ(slowSim.position(2), 8);
    EXPECT_EQ(slowSim.requestCount(), 16u);
}

TEST_F(CalRigCommunicatorTest, exchangeStartedFromInsideAnExchangeOnTheSameThread_isRefused) {
    // The GUI thread processes its messages while it sends: a handler that
    // starts another exchange there must not mix its request into this one.
    ASSERT_TRUE(connect(*rig));
    sim.setPosition(1, 5);
    bool nested = true;
    // The posted call runs while the outer exchange waits for its reply on the same thread. It
    // must be refused, so only one request reaches the simulator.
    plat::GuiDispatcher::instance().post([&] { nested = rig->bUpdateDip(); });
    EXPECT_TRUE(rig->bUpdateAzimuth());
    EXPECT_FALSE(nested);
    EXPECT_DOUBLE_EQ(rig->dGetAzimuth(), 5);
    EXPECT_EQ(sim.requestCount(), 1u);
    EXPECT_TRUE(containsInOrder(rigLogLines(*rig), {":Erro:Rig Busy - Another Exchange Is Running"}));
}

// ------------------------------------------------------------------ settings

TEST_F(CalRigCommunicatorTest, settingsWithoutTheRigSections_keepTheDefaults) {
    plat::IniFile ini(dir.file("Kolvexer.ini"));
    ini.writeString("Other", "Key", "1");
    rig->vLoadSettings(ini);
    EXPECT_EQ(rig->sGetHost(), "127.0.0.1");
    EXPECT_EQ(rig->sGetPortText(), "43843");
    const TCalRigMovement m = rig->movement();
    EXPECT_EQ(m.RigSpeedAz, 400);
    EXPECT_EQ(m.RigSpeedDip, 60);
    EXPECT_EQ(m.RigSpeedTF, 500);
    EXPECT_EQ(m.RigAcceleration, 2.0);
    EXPECT_EQ(m.RigTolerance, 0.1);
    EXPECT_EQ(m.PosConfirmationTolerance, 0.5);
}

TEST_F(CalRigCommunicatorTest, savedSettings_readBackIntoAnotherClient_andMovesUseThem) {
    TCalRigMovement m;
    m.RigSpeedAz = 321.5;
    m.RigSpeedDip = 11;
    m.RigSpeedTF = 99;
    m.RigAcceleration = 7;
    m.RigTolerance = 0.25;
    m.PosConfirmationTolerance = 1.5;
    rig->vSetMovement(m);
    rig->vSetAddress("127.0.0.1", portText());
    plat::IniFile ini(dir.file("Kolvexer.ini"));
    rig->vSaveSettings(ini);
    // Saving writes CRLF lines, two sections in a fixed key order, and floats in general format
    // (321.5, 7, 0.25).
    EXPECT_EQ(kvtest::readAll(ini.fileName()),
              "[CalRig]\r\nHost=127.0.0.1\r\nPort=" + portText() +
                  "\r\n[CalRigMovement]\r\nRigSpeedAz=321.5\r\nRigSpeedDip=11\r\nRigSpeedTF=99\r\n"
                  "RigAcceleration=7\r\nRigTolerance=0.25\r\nPosConfirmationTolerance=1.5\r\n");

    // A second client loaded from the file sends the saved speed and tolerance in its moves, while
    // the acceleration on the wire stays 2.0.
    auto other = makeClient();
    other->vLoadSettings(ini);
    EXPECT_EQ(other->sGetPortText(), portText());
    EXPECT_EQ(other->movement().RigSpeedAz, 321.5);
    EXPECT_EQ(other->movement().PosConfirmationTolerance, 1.5);
    ASSERT_TRUE(other->bConnect());
    ASSERT_TRUE(other->bMoveAzimuth(1));
    const kvsim::RigRequest seen = sim.requests().back();
    EXPECT_EQ(seen.speed, 321.5);
    EXPECT_EQ(seen.tolerance, 0.25);
    EXPECT_EQ(seen.acceleration, 2.0) << "moves always send 2.0";
}

// Reloading the same host and port keeps the one open connection. A different port closes it.
TEST_F(CalRigCommunicatorTest, loadingTheSameAddress_keepsTheConnection_aChangedPortClosesIt) {
    plat::IniFile ini(dir.file("Kolvexer.ini"));
    ini.writeString("CalRig", "Host", "127.0.0.1");
    ini.writeString("CalRig", "Port", portText());
    ASSERT_TRUE(connect(*rig));
    rig->vLoadSettings(ini);
    EXPECT_TRUE(rig->bConnected());
    ASSERT_TRUE(sim.waitForConnections(1, kvtest::WAIT_LIMIT_MS));
    EXPECT_EQ(sim.openConnections(), 1);

    // Port + 1 falls back to 65534 when the simulator has 65535, so the number stays a valid port.
    ini.writeString("CalRig", "Port", plat::intToStr(sim.port() == 65535 ? 65534 : sim.port() + 1));
    rig->vLoadSettings(ini);
    EXPECT_FALSE(rig->bConnected());
    EXPECT_TRUE(sim.waitForNoConnection(kvtest::WAIT_LIMIT_MS));
}

// Loading stops at the port that is not a number. The host is already taken, the port keeps 43843,
// and the movement section is never read.
TEST_F(CalRigCommunicatorTest, portTextThatIsNoNumber_raises_withTheHostAlreadyChanged) {
    plat::IniFile ini(dir.file("Kolvexer.ini"));
    ini.writeString("CalRig", "Host", "10.1.2.3");
    ini.writeString("CalRig", "Port", "rig");
    ini.writeFloat("CalRigMovement", "RigSpeedAz", 123);
    EXPECT_THROW(rig->vLoadSettings(ini), plat::EConvertError);
    EXPECT_EQ(rig->sGetHost(), "10.1.2.3");
    EXPECT_EQ(rig->sGetPortText(), "43843");
    EXPECT_EQ(rig->movement().RigSpeedAz, 400) << "the movement values are not read";
}

// ---------------------------------------------------------------- rig log

TEST_F(CalRigCommunicatorTest, rigLog_isADayLogNamedByTheDate_inTheStandardLineLayout) {
    // A UTC zone and a ManualClock fix the log file's name and the timestamps matched below.
    kvtest::ScopedTimeZone utc("UTC");
    plat::ManualClock clock; // 2022-07-21 14:03:07 UTC
    plat::ScopedClock scoped(clock);
    kvtest::TempDir logDir;
    auto client = std::make_unique<TCalRigCommunicator>(nullptr, logDir.path());
    TLogFile* log = client->pGetRigLog();
    const std::string path = logDir.path() + "/Logs/22-07-21#CalRig.txt";
    EXPECT_EQ(log->sGetCurrentFileName(), path);
    // Lets the queued lines drain. Destroying the client then ends the writer, so the file is
    // complete before it is read.
    kvtest::waitUntil([log] { return log->iQueuedLines() == 0; });
    client.reset(); // the writer ends its run

    const std::vector<std::string> lines = plat::splitLines(kvtest::readAll(path));
    ASSERT_GE(lines.size(), 2u);
    // The file starts with a "+" line. The initialization line follows, and its ":Info:" begins at
    // column 52 after the padded source name.
    EXPECT_EQ(lines[0], "+");
    const std::regex layout(R"(22/07/21 14:03:07\.\d{3}#\(\d{5}\)CalRigCommunicator +:Info:)"
                            R"(Cal Rig Client Initialized: 127\.0\.0\.1, 43843, 3000, 20000)");
    EXPECT_TRUE(std::regex_match(lines[1], layout)) << lines[1];
    EXPECT_EQ(lines[1].find(":Info:"), 52u);
}

// --------------------------------------------------- failures a fake stages

TEST(CalRigCommunicatorScriptedTest, failedSend_logsTheCommand_andClosesTheLink) {
    // A scripted link stages failures on demand. The test keeps a reference to it after handing
    // ownership to the client.
    kvtest::TempDir dir;
    auto link = std::make_unique<kvtest::ScriptedLink>();
    kvtest::ScriptedLink& l = *link;
    TCalRigCommunicator rig(std::move(link), dir.path());
    ASSERT_TRUE(rig.bConnect());
    // A failed send must close the link, set the last error, and log the command that failed.
    l.failSend = true;
    EXPECT_FALSE(rig.bUpdateAzimuth());
    EXPECT_FALSE(l.open);
    EXPECT_EQ(rig.sGetLastError(), "Could Not Send Command: Broken pipe");
    const std::vector<std::string> lines = rigLogLines(rig);
    EXPECT_TRUE(containsInOrder(
        lines, {":Erro:Failed To Send: Could Not Send Command: Broken pipe",
                ":Info:Command: " + rig.sDescribeCommand(TCalRigRequest::PositionRequest(raAzimuth))}))
        << joined(lines);
}

TEST(CalRigCommunicatorScriptedTest, disconnectThatDoesNotTakeEffect_givesUpAfterAFewAttempts) {
    kvtest::TempDir dir;
    auto link = std::make_unique<kvtest::ScriptedLink>();
    kvtest::ScriptedLink& l = *link;
    TCalRigCommunicator rig(std::move(link), dir.path());
    ASSERT_TRUE(rig.bConnect());
    // With the link stuck open, the client tries to close it three times and then answers false
    // with a "Could Not Disconnect" error.
    l.stuckOpen = true;
    EXPECT_FALSE(rig.bDisconnect());
    EXPECT_EQ(l.closeCalls, 3);
    EXPECT_EQ(rig.sGetLastError().rfind("Could Not Disconnect: ", 0), 0u);
    l.stuckOpen = false; // let the destructor close it
}

} // namespace
