#pragma once
// A session bus of the test's own and a screen saver service on it that
// counts the activity calls it receives, for the tests of the session's
// idle timer. The user's session bus is never touched: the bus daemon
// listens on a socket in the test's scratch folder and everything connects
// to that address.

#include <string>
#include <sys/types.h>

struct DBusConnection;

namespace kvtest {

/// A dbus-daemon started for the test, ended by stop() or the destructor.
class PrivateSessionBus {
public:
    /// Starts the daemon on a socket in folder and waits (bounded) until it
    /// listens.
    explicit PrivateSessionBus(const std::string& folder);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return m_pid > 0; }
    /// Why it did not start.
    const std::string& error() const { return m_error; }
    const std::string& address() const { return m_address; }
    /// Ends the daemon and waits for it (bounded).
    void stop();

private:
    pid_t m_pid = -1;
    std::string m_address;
    std::string m_error;
};

/// Owns org.freedesktop.ScreenSaver on a bus. It reads its messages only
/// when asked for its counts, so nothing runs between two questions.
class TestScreenSaver {
public:
    explicit TestScreenSaver(const std::string& busAddress);
    ~TestScreenSaver();
    TestScreenSaver(const TestScreenSaver&) = delete;
    TestScreenSaver& operator=(const TestScreenSaver&) = delete;

    /// Holds the name.
    bool owner() const { return m_owner; }
    /// Why it does not.
    const std::string& error() const { return m_error; }
    /// SimulateUserActivity calls on /org/freedesktop/ScreenSaver so far:
    /// all that the bus passed on before this question (a round trip to
    /// the bus comes first; -1 when the bus does not answer).
    int calls();
    /// Other method calls it received (another object, interface or
    /// method), counted by calls().
    int strays() const { return m_strays; }

private:
    DBusConnection* m_bus = nullptr;
    bool m_owner = false;
    std::string m_error;
    int m_calls = 0;
    int m_strays = 0;
};

} // namespace kvtest
