// Connection state: types with their time-outs, statistics and the
// recoverable rule, the cancel flag and the observer.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/Types/ModemType.h"
#include "DeviceLibrary/Support/Presenter.h"
#include "LinkTestSupport.h"
#include "Platform/Clock.h"

namespace {

class ConnectionStateTest : public ::testing::Test {
protected:
    // The clock starts at 5000 ms. The logs are started because type changes write to the software
    // log.
    ConnectionStateTest() : clock(5000), scoped(clock) { linktest::ensureLogsStarted(); }
    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TConnectionState state;
};

// A fresh state is named UNKNOWN but carries the disconnected time-outs of 2 and 1. With no
// deadline the seconds left read "0.0", and with no activity the time since activity reads 99999.
TEST_F(ConnectionStateTest, freshState_isDisconnected) {
    EXPECT_EQ(state.sGetTypeName(), "UNKNOWN");
    EXPECT_TRUE(state.bIsUnknown());
    EXPECT_FALSE(state.bIsDirect());
    EXPECT_FALSE(state.bIsModem());
    EXPECT_EQ(state.iGetTimeout(), 2u);
    EXPECT_EQ(state.iGetInterByteTimeout(), 1u);
    EXPECT_FALSE(state.bIsRecoverable());
    EXPECT_EQ(state.dGetSecondsLeft(), 0.0);
    EXPECT_EQ(state.sGetSecondsLeft(), "0.0");
    EXPECT_EQ(state.iGetMsSinceActivity(), 99999u);
    EXPECT_FALSE(state.bIsCancelled());
}

// vSetUnknown gives the MODEM time-outs of 20000 and 10000 ms, while vSetDisconnected gives 2 and
// 1 under the same name, UNKNOWN.
TEST_F(ConnectionStateTest, typesAnswerTheirTimeouts) {
    struct Case {
        void (TConnectionState::*set)();
        uint32_t timeout, interByte;
        const char* name;
    } cases[] = {{&TConnectionState::vSetDirect, 10000, 5000, "DIRECT"},
                 {&TConnectionState::vSetModem, 20000, 10000, "MODEM"},
                 {&TConnectionState::vSetUnknown, 20000, 10000, "UNKNOWN"},
                 {&TConnectionState::vSetDisconnected, 2, 1, "UNKNOWN"}};
    for (const auto& c : cases) {
        (state.*c.set)();
        EXPECT_EQ(state.iGetTimeout(), c.timeout) << c.name;
        EXPECT_EQ(state.iGetInterByteTimeout(), c.interByte) << c.name;
        EXPECT_EQ(state.sGetTypeName(), c.name);
    }
}

// vResetCounters clears the earlier success and failure. After 10 successes, 4 failures still
// leave the state recoverable and a fifth failure does not.
TEST_F(ConnectionStateTest, recoverableRule) {
    state.vReadSucceeded();
    EXPECT_TRUE(state.bIsRecoverable());
    state.vReadFailed();
    EXPECT_FALSE(state.bIsRecoverable()) << "1 consecutive failure is not below 1 success";
    state.vResetCounters();
    for (int i = 0; i < 10; ++i)
        state.vReadSucceeded();
    for (int i = 0; i < 4; ++i)
        state.vReadFailed();
    EXPECT_TRUE(state.bIsRecoverable());
    state.vReadFailed();
    EXPECT_FALSE(state.bIsRecoverable());
}

TEST_F(ConnectionStateTest, secondsLeftAndActivity) {
    // 12345 ms left shows as "12.3". After 2845 ms, 9500 ms are left and show as "9.5".
    state.vSetDeadline(plat::GetTickCount() + 12345);
    EXPECT_EQ(state.sGetSecondsLeft(), "12.3");
    clock.advance(2845);
    EXPECT_EQ(state.sGetSecondsLeft(), "9.5");
    state.vMarkActivity();
    clock.advance(700);
    EXPECT_EQ(state.iGetMsSinceActivity(), 700u);
}

// Setting MODEM a second time keeps the same object, so revision 1 survives and only one
// "Connected By: MODEM" line is logged. Switching to DIRECT drops the revision, and setting a
// revision outside a MODEM type has no effect.
TEST_F(ConnectionStateTest, sameClassKeepsObjectAndRevision_newClassLogs) {
    linktest::LogWatch watch(linktest::softwareLog());
    state.vSetModem();
    state.vSetModemRevision(1);
    state.vSetModem();
    EXPECT_EQ(state.iGetModemRevision(), 1) << "second MODEM keeps the first object";
    state.vSetDirect();
    EXPECT_EQ(state.iGetModemRevision(), 0);
    state.vSetModemRevision(1);
    EXPECT_EQ(state.iGetModemRevision(), 0) << "revision only lives in a MODEM type";
    const std::string text = watch.flush();
    size_t modemLines = 0;
    for (size_t at = text.find("Connected By: MODEM"); at != std::string::npos;
         at = text.find("Connected By: MODEM", at + 1))
        ++modemLines;
    EXPECT_EQ(modemLines, 1u) << text;
    EXPECT_NE(text.find("Connected By: DIRECT"), std::string::npos) << text;
}

TEST_F(ConnectionStateTest, resetClearsCancelAndType) {
    state.vSetDirect();
    state.vSetCancel();
    EXPECT_TRUE(state.bIsCancelled());
    state.vReset();
    EXPECT_FALSE(state.bIsCancelled());
    EXPECT_TRUE(state.bIsUnknown());
}

TEST_F(ConnectionStateTest, observerRunsWithoutStateMutexHeld) {
    // The callback reads the state from the observer's side. If the state still held its mutex
    // while notifying, that read would deadlock, and the observer records whether it did.
    linktest::CrossThreadObserver observer([this] { state.bIsModem(); });
    state.vSetObserver(&observer);
    state.vSetModem();
    state.vSetModem();
    state.vNotifyObserver();
    // Both vSetModem calls notify, even though the second keeps the type, and so does
    // vNotifyObserver, which makes 3. Once the observer is cleared, vSetDirect notifies nobody.
    EXPECT_EQ(observer.refreshes, 3);
    EXPECT_FALSE(observer.deadlocked);
    state.vClearObserver();
    state.vSetDirect();
    EXPECT_EQ(observer.refreshes, 3);
    // A refresh still running when the test ends would read a dead state.
    if (observer.deadlocked)
        std::abort();
}

} // namespace
