// The simulated modem pair on a pseudo-terminal, read by the real serial
// transport: the status of each firmware class and variant, both resets and
// the tool power. Real time runs 10 times faster on the test clock, which
// stands still while the pair answers (see SerialEndToEndTest). The pair
// takes an escape without a guard: it measures
// the quiet from the moment its reading thread handles a byte, and on a
// loaded machine that thread can handle one command late and the next on
// time, which at this speed-up shrinks a correctly kept guard below the
// pair's. The guard itself is checked in virtual time in
// ModemCommunicatorTest.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/Public/ModemExceptions.h"
#include "Platform/Hardware/PortNames.h"
#include "support/PtyAnswerHold.h"
#include "support/TestSupport.h"
#include "tools/sim/ModemPair.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

constexpr int kSpeedUp = 10;

kvsim::ModemPairConfig ptyConfig() {
    kvsim::ModemPairConfig c;
    c.guardMs = 0;
    c.downholeDelayMs = 30; // real ms on the pseudo-terminal
    c.toolStartMs = 50;
    return c;
}

/// The class of the modem exception an update raised; empty when it read.
std::string updateError(ICommunicator* comm) {
    try {
        TModemCommunicator::bUpdateModemStatus(comm, nullptr);
        return "";
    } catch (const EUHModemNoReply&) {
        return "EUHModemNoReply";
    } catch (const EDHModemNoReply&) {
        return "EDHModemNoReply";
    } catch (const EWirelineLinkOff&) {
        return "EWirelineLinkOff";
    } catch (const EWirelineNotLive&) {
        return "EWirelineNotLive";
    } catch (const EModemUnsupported&) {
        return "EModemUnsupported";
    } catch (const EModemException& e) {
        return "other: " + e.message();
    }
}

class ModemPairTest : public ::testing::Test {
protected:
    ModemPairTest()
        : clock(kSpeedUp), scoped(clock), pair(tool, ptyConfig()), host(pair), answering(clock),
          active(TLogManager::pGetInstance()->pGetCommunicationLog(), nullptr,
                 [this] { return answering.makePort(); }) {
        EXPECT_TRUE(host.start()) << host.error();
        answering.setHost(&host);
        plat::PortNames::instance().setMapping(87, host.slavePath());
        active.vUseSerial("COM87");
        comm = active.pGetCommunicator();
    }
    ~ModemPairTest() override {
        active.bClose();
        answering.setHost(nullptr);
        host.stop();
        plat::PortNames::instance().removeMapping(87);
    }
    TModemCommunicator& modems() { return *comm->pGetModemCommunicator(); }

    kvtest::FastClock clock;
    plat::ScopedClock scoped;
    kvsim::ToolSim tool;
    kvsim::ModemPair pair;
    kvsim::PtyHost host;
    kvtest::PtyAnswerHold answering;
    TActiveConnection active;
    ICommunicator* comm = nullptr;
};

TEST_F(ModemPairTest, statusOfEachFirmwareClassAndVariantOverASerialLink) {
    using Config = kvsim::ModemPairConfig;
    struct Case {
        const char* name;
        std::function<void(Config&)> setup;
        const char* error; // empty: read; else the exception's class
        bool modemType;    // the uphole block came: the link is MODEM
        const char* details;
    } cases[] = {
        {"terminated blocks", [](Config&) {}, "", true,
         "[1.008][3.0][W12-3456][Auto 12][97.5 %][3600][7]/[1.008][3.0][W12-3457][Manual 20][96.0 "
         "%][3590][7]"},
        {"blocks ending with the serial number",
         [](Config& c) { c.uphole.firmware = c.downhole.firmware = "1.005"; }, "", true,
         "[1.005][3.0][W12-3456][Auto 12][97.5 %][3600][7]/[1.005][3.0][W12-3457][Manual 20][96.0 "
         "%][3590][7]"},
        {"Rev 1.0", [](Config& c) { c.uphole.firmware = c.downhole.firmware = "Rev 1.0"; }, "", true,
         "[Rev 1.0][-][-][- -][-][-][-]/[Rev 1.0][-][-][- -][-][-][-]"},
        {"1.006: no end of block", [](Config& c) { c.uphole.firmware = c.downhole.firmware = "1.006"; },
         "EUHModemNoReply", false, ""},
        {"link off", [](Config& c) { c.linkOn = false; }, "EWirelineLinkOff", true, ""},
        {"line open", [](Config& c) { c.lineState = "OPEN"; }, "EWirelineNotLive", true, ""},
        {"silent modems", [](Config& c) { c.silent = true; }, "EUHModemNoReply", false, ""},
        {"no modems", [](Config& c) { c.present = false; }, "EModemUnsupported", false, ""},
    };
    ASSERT_TRUE(active.bOpen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = ptyConfig();
        c.setup(config);
        pair.setConfig(config);
        comm->vFlushRxQuiet();
        active.pGetState()->vSetUnknown();
        modems().vReset();
        EXPECT_EQ(updateError(comm), c.error);
        if (*c.details) {
            EXPECT_EQ(modems().sGetModemDetails(), c.details);
        }
        EXPECT_EQ(active.pGetState()->bIsModem(), c.modemType);
    }
    EXPECT_EQ(tool.complementErrors(), 0) << "nothing of the modem dialogue reached the tool";
}

TEST_F(ModemPairTest, resetsAndToolPowerOverASerialLink) {
    ASSERT_TRUE(active.bOpen());
    EXPECT_TRUE(TModemCommunicator::bResetModemAndUpdate(comm, nullptr));
    EXPECT_EQ(modems().sGetUHSerialNumber(), "W12-3456");
    EXPECT_TRUE(active.pGetState()->bIsModem());
    TModemCommunicator::bResetModem(comm); // its result only says whether more was waiting
    EXPECT_FALSE(pair.sleeping());

    modems().vToolPowerOff(comm);
    modems().vSetLowPowerLevel(comm);
    ASSERT_TRUE(TModemCommunicator::bUpdateModemStatus(comm, nullptr));
    EXPECT_FALSE(modems().bIsToolPowered());
    EXPECT_TRUE(modems().bIsLowPowerLevel());
    modems().vToolPowerOn(comm);
    modems().vSetHighPowerLevel(comm);
    ASSERT_TRUE(TModemCommunicator::bUpdateModemStatus(comm, nullptr));
    EXPECT_TRUE(modems().bIsToolPowered());
    EXPECT_FALSE(modems().bIsLowPowerLevel());
    EXPECT_EQ(pair.commands(), "ZRSZRogSOGS");

    // The tool answers through the powered, awake pair.
    comm->vFlushRxQuiet();
    comm->vTxCommand('r', ckTerminal);
    comm->vExpectChar('>', 1);
}

} // namespace
