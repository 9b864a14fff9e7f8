/*
 * Resets the desktop idle timer by calling the screen saver's SimulateUserActivity over a private
 * session-bus connection. Under the mutex, the first reset() opens the connection: Hello, then
 * NameHasOwner. Each reset() then sends the call without waiting. The state goes from Unopened to
 * Open or Closed, and a Closed object never connects again. What is missing is reported through
 * tellOnce() outside the lock, and only the first report reaches the log.
 */
#include "Platform/Session/ScreenSaverIdleTimer.h"

#include <dbus/dbus.h>

#include <cstdlib>
#include <utility>

namespace plat {
namespace {

constexpr const char* SERVICE = "org.freedesktop.ScreenSaver";
constexpr const char* OBJECT_PATH = "/org/freedesktop/ScreenSaver";
constexpr const char* INTERFACE = "org.freedesktop.ScreenSaver";
constexpr const char* METHOD = "SimulateUserActivity";
/// The bound of each round trip to the bus (the first reset makes two).
constexpr int ROUND_TRIP_MS = 1000;

// Owns a DBusError for one scope. When libdbus fails without setting it, as callBus() does when a
// message cannot be allocated, text() reports "out of memory".
class Error {
public:
    Error() { dbus_error_init(&m_error); }
    ~Error() { dbus_error_free(&m_error); }
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;

    DBusError* get() { return &m_error; }
    std::string text() const {
        if (!dbus_error_is_set(&m_error))
            return "out of memory";
        return m_error.message ? m_error.message : m_error.name;
    }

private:
    DBusError m_error;
};

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

/// A method of the bus itself, with an optional name argument; the reply,
/// or null with the error set when the bus did not answer in time.
Message callBus(DBusConnection* bus, const char* method, const char* name, Error& error) {
    // The call goes to the bus daemon itself and blocks for at most ROUND_TRIP_MS.
    Message call(
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, method));
    if (!call || (name && !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID)))
        return nullptr;
    return Message(dbus_connection_send_with_reply_and_block(bus, call.get(), ROUND_TRIP_MS, error.get()));
}

} // namespace

// A private connection must be closed before its last reference is dropped.
void ScreenSaverIdleTimer::Closer::operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

ScreenSaverIdleTimer::ScreenSaverIdleTimer(std::string busAddress, Log log)
    : m_address(std::move(busAddress)), m_log(std::move(log)) {
    // Turns on libdbus locking, since reset() and flush() may run on different threads.
    dbus_threads_init_default();
}

ScreenSaverIdleTimer::~ScreenSaverIdleTimer() = default;

std::string ScreenSaverIdleTimer::sessionBusAddress() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address ? address : "";
}

void ScreenSaverIdleTimer::reset() {
    std::string missing;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Unopened)
            missing = open();
        // A bus that drops the connection moves the state to Closed. Because only Unopened
        // triggers open(), later resets do nothing.
        if (m_state == State::Open) {
            if (dbus_connection_get_is_connected(m_bus.get())) {
                sendActivity();
            } else {
                m_bus.reset();
                m_state = State::Closed;
                missing = "the session bus has closed";
            }
        }
    }
    // The log runs outside the lock so that a slow or re-entrant log cannot hold up other callers.
    // tellOnce takes the mutex again only for m_told.
    tellOnce(missing);
}

bool ScreenSaverIdleTimer::flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Open)
        return false;
    Error error;
    // The bus handles messages on one connection in order, so an answer to GetId means every
    // earlier call has been passed on.
    const bool answered = callBus(m_bus.get(), "GetId", nullptr, error) != nullptr;
    dropIncoming();
    return answered;
}

std::string ScreenSaverIdleTimer::open() {
    // Every early return leaves the state Closed, so a failed open is not retried.
    m_state = State::Closed;
    if (m_address.empty())
        return "no session bus (DBUS_SESSION_BUS_ADDRESS is not set)";
    Error error;
    m_bus.reset(dbus_connection_open_private(m_address.c_str(), error.get()));
    if (!m_bus)
        return "no session bus (" + error.text() + ")";
    // Without this, libdbus would end the process when the bus goes away.
    dbus_connection_set_exit_on_disconnect(m_bus.get(), FALSE);
    // The bus takes nothing else from a connection before its hello.
    if (!callBus(m_bus.get(), "Hello", nullptr, error)) {
        m_bus.reset();
        return "no session bus (" + error.text() + ")";
    }
    // Open is set even when nobody serves the name, so activity calls still go out for a service
    // that appears later.
    m_state = State::Open;
    Message owned = callBus(m_bus.get(), "NameHasOwner", SERVICE, error);
    dbus_bool_t hasOwner = FALSE;
    // Both a failed call and a reply that cannot be read count as no owner.
    if (!owned ||
        !dbus_message_get_args(owned.get(), error.get(), DBUS_TYPE_BOOLEAN, &hasOwner, DBUS_TYPE_INVALID))
        hasOwner = FALSE;
    dropIncoming();
    return hasOwner ? std::string()
                    : std::string("no screen saver service on the session bus (") + SERVICE + ")";
}

void ScreenSaverIdleTimer::sendActivity() {
    Message call(dbus_message_new_method_call(SERVICE, OBJECT_PATH, INTERFACE, METHOD));
    if (!call)
        return;
    // No reply is awaited, and the bus must not start the service on demand.
    dbus_message_set_no_reply(call.get(), TRUE);
    dbus_message_set_auto_start(call.get(), FALSE);
    // Sending writes what the socket takes at once; the rest goes with the
    // next turn here.
    dbus_connection_send(m_bus.get(), call.get(), nullptr);
    // A zero timeout moves what is already queued without blocking.
    dbus_connection_read_write(m_bus.get(), 0);
    dropIncoming();
}

void ScreenSaverIdleTimer::dropIncoming() {
    while (DBusMessage* incoming = dbus_connection_pop_message(m_bus.get()))
        dbus_message_unref(incoming);
}

void ScreenSaverIdleTimer::tellOnce(const std::string& missing) {
    if (missing.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_told is set even when the log is empty, so at most one line is ever attempted.
        if (std::exchange(m_told, true))
            return;
    }
    if (!m_log)
        return;
    try {
        m_log("Session idle timer not reset: " + missing);
    } catch (...) {
        // A log that fails must not stop the tool's work.
    }
}

} // namespace plat
