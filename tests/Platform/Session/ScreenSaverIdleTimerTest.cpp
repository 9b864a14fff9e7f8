// The session's idle timer reset through the screen saver service, against
// a session bus of the test's own: one activity call per reset, and where
// the bus or the service is missing or goes away, no failure and one log
// line for the life of the timer.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Session/ScreenSaverIdleTimer.h"
#include "support/SessionBusTestSupport.h"
#include "support/TestSupport.h"

namespace {

using ::testing::HasSubstr;

/// The timer's log lines.
class Lines {
public:
    // Returns a callback that appends each line under the mutex. all() copies the list under the
    // same lock, so a test reads a snapshot. The callback holds this, so each Lines is declared
    // before its timer and is destroyed after it.
    plat::ScreenSaverIdleTimer::Log log() {
        return [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        };
    }
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// Three resets in a row must reach the service as three calls, not one merged call. flush returns
// true once the pending calls have been delivered, and only then is the count compared.
TEST(ScreenSaverIdleTimerTest, eachResetIsOneActivityCallToTheScreenSaver) {
    kvtest::TempDir dir;
    kvtest::PrivateSessionBus bus(dir.path());
    ASSERT_TRUE(bus.running()) << bus.error();
    kvtest::TestScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.owner()) << saver.error();
    Lines lines;
    plat::ScreenSaverIdleTimer timer(bus.address(), lines.log());

    for (int i = 0; i < 3; ++i)
        timer.reset();
    ASSERT_TRUE(timer.flush());
    EXPECT_EQ(saver.calls(), 3);
    timer.reset();
    ASSERT_TRUE(timer.flush());
    EXPECT_EQ(saver.calls(), 4);
    EXPECT_EQ(saver.strays(), 0) << "another object, interface or method was called";
    EXPECT_TRUE(lines.all().empty());
}

// One timer per case, each with its own Lines. Three resets must still produce exactly one line
// naming the cause: a missing, unreachable or malformed address, or a bus without the service.
TEST(ScreenSaverIdleTimerTest, withoutBusOrServiceNothingFailsAndOneLineSaysSo) {
    kvtest::TempDir dir;
    kvtest::PrivateSessionBus bus(dir.path());
    ASSERT_TRUE(bus.running()) << bus.error();
    const struct Case {
        const char* name;
        std::string address;
        const char* said;
    } cases[] = {
        {"no session bus address", "", "no session bus"},
        {"nothing listens at the address", "unix:path=" + dir.file("nobody"), "no session bus"},
        {"not a bus address", "no-such-transport:", "no session bus"},
        {"a bus where nobody serves the screen saver", bus.address(), "no screen saver service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines;
        plat::ScreenSaverIdleTimer timer(c.address, lines.log());
        for (int i = 0; i < 3; ++i)
            timer.reset();
        const auto said = lines.all();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_THAT(said[0], HasSubstr(c.said));
    }
}

// The first reset finds no service and writes the timer's one line. The two resets after the
// service appears reach it, so calls is 2 and no second line is written.
TEST(ScreenSaverIdleTimerTest, aScreenSaverThatStartsLaterGetsTheCalls) {
    kvtest::TempDir dir;
    kvtest::PrivateSessionBus bus(dir.path());
    ASSERT_TRUE(bus.running()) << bus.error();
    Lines lines;
    plat::ScreenSaverIdleTimer timer(bus.address(), lines.log());
    timer.reset();

    kvtest::TestScreenSaver saver(bus.address());
    ASSERT_TRUE(saver.owner()) << saver.error();
    timer.reset();
    timer.reset();
    ASSERT_TRUE(timer.flush());
    EXPECT_EQ(saver.calls(), 2);
    EXPECT_EQ(lines.all().size(), 1u) << "the missing service is said once";
}

// The bus is stopped after one successful reset. Further resets and a failing flush must add no
// line beyond the one for this timer. When the service was missing, that line is the one already
// written, not one about the bus closing.
TEST(ScreenSaverIdleTimerTest, aBusThatEndsCostsOneLineAndNothingElse) {
    const struct Case {
        const char* name;
        bool service;
        const char* said; ///< the one line for the life of the timer
    } cases[] = {
        {"the screen saver was reached", true, "the session bus has closed"},
        {"the screen saver was missing", false, "no screen saver service"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir;
        kvtest::PrivateSessionBus bus(dir.path());
        ASSERT_TRUE(bus.running()) << bus.error();
        std::optional<kvtest::TestScreenSaver> saver;
        if (c.service) {
            saver.emplace(bus.address());
            ASSERT_TRUE(saver->owner()) << saver->error();
        }
        Lines lines;
        plat::ScreenSaverIdleTimer timer(bus.address(), lines.log());
        timer.reset();
        // flush is expected to succeed even without a service, since the bus itself is still
        // running.
        ASSERT_TRUE(timer.flush());
        if (saver) {
            ASSERT_EQ(saver->calls(), 1);
        }

        bus.stop();
        for (int i = 0; i < 3; ++i)
            timer.reset();
        EXPECT_FALSE(timer.flush());
        const auto said = lines.all();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_THAT(said[0], HasSubstr(c.said));
    }
}

} // namespace
