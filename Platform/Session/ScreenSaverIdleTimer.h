#pragma once
// The session's idle timer reset through the desktop's screen saver service
// on the session D-Bus: org.freedesktop.ScreenSaver.SimulateUserActivity,
// which GNOME, KDE and most desktops serve. The session counts the call as
// the user's activity, which also holds off an idle suspend.
//
// The first reset connects to the bus and asks whether anyone serves the
// name, each round trip bounded by a short time-out; every reset then sends
// the call without waiting for a reply and without having the bus start a
// service for it. Where there is no session bus, or nobody serves the name,
// the screen saver is not reached and one log line says so, once for the
// life of the object. While the bus is there the calls still go out, so a
// service that starts later gets them.
//
// Threads: any thread may call reset() and flush() (the tool thread resets);
// the connection is used under the object's mutex.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/SessionIdleTimer.h"

struct DBusConnection;

namespace plat {

class ScreenSaverIdleTimer : public ISessionIdleTimer {
public:
    /// Receives the one line on a missing bus or service.
    using Log = std::function<void(const std::string&)>;

    /// busAddress: the D-Bus address of the session bus ("unix:path=...");
    /// empty: there is none. log may be empty.
    ScreenSaverIdleTimer(std::string busAddress, Log log);
    ~ScreenSaverIdleTimer() override;
    ScreenSaverIdleTimer(const ScreenSaverIdleTimer&) = delete;
    ScreenSaverIdleTimer& operator=(const ScreenSaverIdleTimer&) = delete;

    /// The session bus of this process (DBUS_SESSION_BUS_ADDRESS), empty
    /// when it is not set.
    static std::string sessionBusAddress();

    void reset() override;
    /// One round trip to the bus on the connection of the calls: true when
    /// the bus has answered, and with that has passed on every call sent
    /// before; false when there is no connection or the bus did not answer
    /// in time.
    bool flush();

private:
    struct Closer {
        void operator()(DBusConnection* connection) const;
    };
    enum class State { Unopened, Open, Closed };

    /// Connects and asks for the service; what is missing, or empty.
    std::string open();
    void sendActivity();
    /// Drops what the bus sent us (its greeting, errors of our calls).
    void dropIncoming();
    void tellOnce(const std::string& missing);

    const std::string m_address;
    const Log m_log;
    std::mutex m_mutex;
    State m_state = State::Unopened;
    bool m_told = false;
    std::unique_ptr<DBusConnection, Closer> m_bus;
};

} // namespace plat
