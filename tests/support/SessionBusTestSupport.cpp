/*
 * Starts a dbus-daemon of the test's own from a generated configuration and reads back the address
 * it prints, and gives a screen saver on that bus that counts the activity calls it receives. The
 * constructor of PrivateSessionBus writes the configuration, spawns the daemon with its stdout on
 * a pipe and waits for one line; stop() may be called more than once, since it clears m_pid.
 * TestScreenSaver connects privately, registers and requests the name without queuing. calls()
 * makes a round trip to the bus before draining the message queue.
 */
#include "support/SessionBusTestSupport.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "support/TestSupport.h"

// Passed to posix_spawnp so that the daemon inherits the test's environment.
extern char** environ;

namespace kvtest {
namespace {

/// A bus of the session type that serves only this socket: no services to
/// start on demand, nothing read from the machine's bus configuration.
std::string busConfig(const std::string& socketPath) {
    std::string xml = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n";
    xml += "<busconfig>\n";
    xml += "  <type>session</type>\n";
    xml += "  <listen>unix:path=" + socketPath + "</listen>\n";
    xml += "  <auth>EXTERNAL</auth>\n";
    // The policy of the standard session bus: everyone may send, receive
    // and own names.
    xml += "  <policy context=\"default\">\n";
    xml += "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n";
    xml += "    <allow eavesdrop=\"true\"/>\n";
    xml += "    <allow own=\"*\"/>\n";
    xml += "  </policy>\n";
    xml += "</busconfig>\n";
    return xml;
}

/// The first line the descriptor delivers before the wait's limit; empty
/// when none came.
std::string readLine(int fd) {
    // The deadline is fixed once, so the whole wait stays within WAIT_LIMIT however many partial
    // reads it takes; any text after the first newline is dropped.
    const auto deadline = std::chrono::steady_clock::now() + WAIT_LIMIT;
    std::string text;
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        // An interrupted poll is retried with the time left recomputed.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return {};
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero means the daemon closed its stdout, for example by exiting, before a full line
        // came.
        if (n <= 0)
            return {};
        text.append(buffer, static_cast<size_t>(n));
    }
    return text.substr(0, text.find('\n'));
}

} // namespace

PrivateSessionBus::PrivateSessionBus(const std::string& folder) {
    const std::string config = folder + "/bus.conf";
    const std::string log = folder + "/bus.log";
    writeAll(config, busConfig(folder + "/bus"));
    int out[2];
    // Close-on-exec keeps the read end out of the daemon; the write end reaches it through dup2
    // onto stdout, which does not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        m_error = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    // The daemon prints its address on stdout once it listens; what it
    // says besides goes to a log in the folder.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::string program = "dbus-daemon";
    std::string configArg = "--config-file=" + config;
    std::string nofork = "--nofork";
    // Descriptor 1 is the pipe, so the address goes to readLine.
    std::string printAddress = "--print-address=1";
    std::vector<char*> argv{program.data(), configArg.data(), nofork.data(), printAddress.data(), nullptr};
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        // posix_spawnp returns the error number itself rather than setting errno.
        m_error = rc == ENOENT ? "dbus-daemon not found: install the dbus package (scripts/install-deps.sh)"
                               : std::string("dbus-daemon not started: ") + std::strerror(rc);
        return;
    }
    // Set before the read so that stop() can end a daemon that never printed an address.
    m_pid = pid;
    m_address = readLine(out[0]);
    ::close(out[0]);
    if (m_address.empty()) {
        stop();
        m_error = "dbus-daemon did not start listening: " + readAll(log);
    }
}

PrivateSessionBus::~PrivateSessionBus() {
    stop();
}

void PrivateSessionBus::stop() {
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    // Non-zero from waitpid means reaped or an error such as already reaped; either ends the wait,
    // and only a timeout leads to SIGKILL and a blocking wait.
    const bool ended = waitUntil([this] { return ::waitpid(m_pid, nullptr, WNOHANG) != 0; });
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // Makes the destructor's stop() do nothing after an explicit stop().
    m_pid = -1;
}

TestScreenSaver::TestScreenSaver(const std::string& busAddress) {
    DBusError error;
    dbus_error_init(&error);
    m_bus = dbus_connection_open_private(busAddress.c_str(), &error);
    // Registering sends Hello, which must come before any name request; DO_NOT_QUEUE makes the
    // request fail at once when another connection holds the name.
    if (m_bus && dbus_bus_register(m_bus, &error)) {
        const int reply =
            dbus_bus_request_name(m_bus, "org.freedesktop.ScreenSaver", DBUS_NAME_FLAG_DO_NOT_QUEUE, &error);
        m_owner = reply == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
    }
    if (!m_owner)
        m_error = dbus_error_is_set(&error) ? error.message : "the name has another owner";
    dbus_error_free(&error);
}

TestScreenSaver::~TestScreenSaver() {
    if (m_bus) {
        // A private connection must be closed before its last reference is dropped.
        dbus_connection_close(m_bus);
        dbus_connection_unref(m_bus);
    }
}

int TestScreenSaver::calls() {
    if (!m_bus)
        return -1;
    // The bus's answer follows whatever it passed on to us before it: those
    // calls are then in our queue.
    DBusMessage* question =
        dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "GetId");
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* answer = dbus_connection_send_with_reply_and_block(
        m_bus, question, static_cast<int>(WAIT_LIMIT.count()), &error);
    dbus_message_unref(question);
    dbus_error_free(&error);
    // Without an answer the queue is left undrained and the counts stay as they were.
    if (!answer)
        return -1;
    dbus_message_unref(answer);
    // Every queued message is taken; only method calls are counted, and both counts add up across
    // calls.
    while (DBusMessage* message = dbus_connection_pop_message(m_bus)) {
        if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            if (dbus_message_has_path(message, "/org/freedesktop/ScreenSaver") &&
                dbus_message_is_method_call(message, "org.freedesktop.ScreenSaver", "SimulateUserActivity"))
                ++m_calls;
            else
                ++m_strays;
        }
        dbus_message_unref(message);
    }
    return m_calls;
}

} // namespace kvtest
