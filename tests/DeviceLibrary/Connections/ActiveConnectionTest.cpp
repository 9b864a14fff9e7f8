// The active connection: the switch between the transports, which keeps the
// state, and the cancel flag.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/SerialConn.h"
#include "LinkTestSupport.h"
#include "Platform/Clock.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "DeviceLibrary/Support/Presenter.h"
#include "support/FakeSerialPort.h"
#include "support/TestSupport.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include <atomic>

namespace {

class ActiveConnectionTest : public ::testing::Test {
protected:
    ActiveConnectionTest()
        : api(std::make_shared<plat::FakeFtdiApi>()),
          active(linktest::commsLog(), api, [this] { return line.makePort(); }) {}
    std::shared_ptr<plat::FakeFtdiApi> api;
    kvtest::FakeSerialLine line;
    TActiveConnection active;
};

TEST_F(ActiveConnectionTest, startsWithD2XX_useD2XXAgainKeepsOpenDevice) {
    EXPECT_TRUE(active.bIsD2XX());
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(active.bOpen());
    ICommunicator* before = active.pGetCommunicator();
    active.vUseD2XX();
    EXPECT_EQ(active.pGetCommunicator(), before);
    EXPECT_TRUE(active.pGetCommunicator()->bIsOpen());
}

TEST_F(ActiveConnectionTest, switchToSerial_closesD2XX_keepsState) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(active.bOpen());
    TConnectionState* state = active.pGetState();
    state->vReadSucceeded();
    active.vUseSerial("COM3");
    EXPECT_TRUE(active.bIsSerial());
    EXPECT_FALSE(api->isOpen()) << "the old transport is closed with its object";
    EXPECT_EQ(active.pGetState(), state);
    EXPECT_EQ(state->iGetSuccesses(), 1u);
    ASSERT_TRUE(active.bOpen());
    EXPECT_TRUE(state->bIsUnknown());
    EXPECT_EQ(active.pGetCommunicator()->sGetPortName(), "COM3");
}

TEST_F(ActiveConnectionTest, choosingAnotherSerialPort_opensTheNewPort) {
    active.vUseSerial("COM3");
    ASSERT_TRUE(active.bOpen());
    active.vUseSerial("com3");
    EXPECT_TRUE(active.pGetCommunicator()->bIsOpen()) << "same port: nothing changes";
    active.vUseSerial("COM5");
    ASSERT_TRUE(active.bOpen());
    ASSERT_EQ(line.openedNames().size(), 2u);
    EXPECT_EQ(line.openedNames()[1], "COM5");
    EXPECT_EQ(active.pGetCommunicator()->sGetPortName(), "COM5");
}

TEST_F(ActiveConnectionTest, cancelOverride_setsTheFlagOfTheSharedState) {
    active.vCancelOverride();
    EXPECT_TRUE(active.pGetState()->bIsCancelled());
    active.vUseSerial("COM1");
    EXPECT_TRUE(active.pGetState()->bIsCancelled());
}

TEST_F(ActiveConnectionTest, aShareOfAReplacedTransportStaysValidAndIsClosed) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    ASSERT_TRUE(active.bOpen());
    std::shared_ptr<ICommunicator> held = active.sharedCommunicator();
    active.vUseSerial("COM3");
    ASSERT_TRUE(held->bIsD2XX()) << "the old object is still there for its holder";
    EXPECT_FALSE(held->bIsOpen()) << "a switch closes the transport it replaces";
    EXPECT_FALSE(api->isOpen());
    EXPECT_THROW(held->vTxChar('x'), ENotConnected);
    EXPECT_NE(active.pGetCommunicator(), held.get());
}

// Another thread (the connection display, the poll timer) asks the link
// about itself while the link's driver switches the transport to and fro:
// each query works on a share, never on a freed object.
TEST_F(ActiveConnectionTest, queriesFromAnotherThreadSurviveSwitches) {
    std::atomic<bool> stop{false};
    std::atomic<int> queries{0};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::shared_ptr<ICommunicator> link = active.sharedCommunicator();
            link->sGetPortName();
            link->bIsOpen();
            link->iBytesWaiting();
            ++queries;
        }
    });
    // Switches go on until the reader has overlapped a good many of them.
    for (int i = 0; (i < 200 || queries.load() < 200) && i < 1000000; ++i) {
        active.vUseSerial(i % 2 ? "COM3" : "COM4");
        active.vUseD2XX();
    }
    stop = true;
    reader.join();
}

// The connection presenter's refresh runs on the GUI thread and asks the
// active connection which transport is current. Opening, closing and
// switching notify it; none of them may hold the active connection's mutex
// meanwhile, or the link thread waits for a GUI thread that waits for it.
TEST_F(ActiveConnectionTest, observerMayAskForTheTransportWhileItChanges) {
    api->addDevice("VRK 2DNSGyro", "GY1");
    linktest::CrossThreadObserver observer([this] { active.bIsSerial(); });
    active.pGetState()->vSetObserver(&observer);
    ASSERT_TRUE(active.bOpen());  // D2XX open: DIRECT, then "connected"
    active.vUseSerial("COM3");    // the open D2XX closes as it goes
    ASSERT_TRUE(active.bOpen());  // serial open: UNKNOWN
    EXPECT_TRUE(active.bClose()); // DISCONNECTED
    active.vUseD2XX();
    EXPECT_GE(observer.refreshes, 5);
    EXPECT_FALSE(observer.deadlocked);
    active.pGetState()->vClearObserver();
    // A refresh still blocked when the test ends would touch a dead object.
    if (observer.deadlocked)
        std::abort();
}

} // namespace
