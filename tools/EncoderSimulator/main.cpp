// The simulated depth units for trying the program by hand: a serial unit
// (AMD2A040, 603 series or WDT) on a pseudo-terminal whose path it prints, or
// the 4G wireline unit sending UDP datagrams to a port. It plays the unit
// until "quit" is typed or it is interrupted (Ctrl+C); commands on standard
// input change the cable and the unit's behaviour meanwhile.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "Platform/Text.h"
#include "tools/sim/Depth/SerialEncoderSim.h"
#include "tools/sim/Depth/Wireline4GSim.h"

namespace {

// Set by onSignal and read on every pass of serve's loop. Since serve polls with a 50 ms timeout,
// an interrupt is noticed within about that time even when no input arrives.
std::atomic<bool> g_stop{false};

// Only raises the flag. serve then returns, and main stops the unit and exits with 0.
void onSignal(int) {
    g_stop = true;
}

void usage() {
    std::printf(
        "kolvexer-encodersimulator MODEL [options]\n"
        "  MODEL  amd2a040 | 603 | wdt   a serial depth unit on a pseudo-terminal (its path is printed)\n"
        "         4g                     the 4G wireline unit sending UDP datagrams\n"
        "Options:\n"
        "  --depth M             depth in metres (default 100)\n"
        "  --speed M_PER_MIN     cable speed: positive runs in, negative pulls out (default 0)\n"
        "  --tension KG          cable tension (default 500)\n"
        "  --imperial            feet instead of metres (4G: feet and pounds)\n"
        "  --pounds              serial units: tension in pounds\n"
        "  --period MS           603: line period; 4G: packet period (default 100)\n"
        "  --delay MS            AMD2A040, WDT: reply delay (default 0)\n"
        "  --status-piece        AMD2A040: an \"s\" piece before the depth\n"
        "  --silent              start silent\n"
        "  --host ADDRESS        4G: destination address (default 127.0.0.1)\n"
        "  --port N              4G: destination UDP port (default 7536)\n"
        "  --version N           4G: packet version, 1 to 4 (default 4)\n"
        "  --scale N             4G: divisor of depth and speed (default 100)\n"
        "  --tension-scale N     4G: divisor of the tension, versions 3 and 4 (default 10)\n"
        "Commands on standard input, one a line:\n"
        "  depth M | speed M_PER_MIN | tension KG   change the cable\n"
        "  metric | imperial | pounds | kilograms   switch the units\n"
        "  silent | talk                            stop and resume answering or sending\n"
        "  burst N                                  serial: N bytes of backlog at once\n"
        "  vanish                                   serial: close the port, as if unplugged\n"
        "  short N | stray VERSION                  4G: a short datagram, a packet of another version\n"
        "  quit\n");
}

// A null text, which means an option at the end of the command line with no value after it, gives
// false without calling the parser. The decimal separator is always '.'.
bool number(const char* text, double& out) {
    return text && plat::tryStrToFloat(text, out, '.');
}

// Command-line settings. The serial fields are copied into the unit in main, and udp is handed
// whole to the 4G unit.
struct Options {
    std::string model;
    // Depth 100 m, speed 0 and tension 500 kg, the defaults the usage text gives.
    kvsim::CableState cable{100.0, 0.0, 500.0};
    bool imperial = false;
    bool pounds = false;
    uint32_t periodMs = 100;
    uint32_t delayMs = 0;
    bool statusPiece = false;
    bool silent = false;
    // Filled directly by --host, --port, --version, --scale and --tension-scale. main copies
    // metric and periodMs into it only when the model is 4g.
    kvsim::Wireline4GConfig udp;
};

// The first argument is the model, lowercased so "AMD2A040" matches "amd2a040". It is not checked
// here: main looks it up. Any unknown option, missing value or rejected value fails the whole
// parse, and main then prints the usage and exits with 2.
bool parse(int argc, char** argv, Options& o) {
    if (argc < 2)
        return false;
    o.model = plat::lowerAscii(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // The possible value of this option, or null when this is the last argument. Flags that
        // take no value leave it for the next pass.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        double d = 0;
        // Consumes the next argument (advances i) only when it parses as a number. If the range
        // check after it then fails, the chain falls through to the final else and the parse fails
        // anyway.
        auto value = [&]() {
            if (!number(v, d))
                return false;
            ++i;
            return true;
        };
        // The four flags take no value. --host takes the next argument unchecked. Numeric options
        // need a number, and some also need a range. Example: "--period 0" passes value() but
        // fails d >= 1, reaches the final else and fails the parse. Fractions are truncated by the
        // casts, so "--period 2.7" gives 2 ms. Each comparison to a name is checked before
        // value(), so no other option's branch consumes the argument.
        if (a == "--imperial")
            o.imperial = true;
        else if (a == "--pounds")
            o.pounds = true;
        else if (a == "--status-piece")
            o.statusPiece = true;
        else if (a == "--silent")
            o.silent = true;
        else if (a == "--host" && v)
            o.udp.host = v, ++i;
        else if (a == "--depth" && value())
            o.cable.depthM = d;
        else if (a == "--speed" && value())
            o.cable.speedMPerMin = d;
        else if (a == "--tension" && value())
            o.cable.tensionKg = d;
        else if (a == "--period" && value() && d >= 1)
            o.periodMs = static_cast<uint32_t>(d);
        else if (a == "--delay" && value() && d >= 0)
            o.delayMs = static_cast<uint32_t>(d);
        else if (a == "--port" && value() && d >= 1 && d <= 65535)
            o.udp.port = static_cast<uint16_t>(d);
        else if (a == "--version" && value() && d >= 0 && d <= 65535)
            o.udp.version = static_cast<uint16_t>(d);
        else if (a == "--scale" && value() && d >= 0 && d <= 65535)
            o.udp.scale = static_cast<uint16_t>(d);
        else if (a == "--tension-scale" && value() && d >= 0)
            o.udp.tensionScale = static_cast<uint32_t>(d);
        else
            return false;
    }
    return true;
}

/// Applies one command line of standard input; false on "quit".
template <class Sim> bool command(const std::string& line, Sim& sim, kvsim::CableModel& cable) {
    // Only the first two whitespace-separated words count, and the rest of the line is ignored. A
    // missing second word leaves arg empty.
    std::istringstream in(line);
    std::string word, arg;
    in >> word >> arg;
    double d = 0;
    // Computed before the word is known, so a number is required only by the commands that test
    // it. "depth abc" skips the cable branch and goes to extra, which does not know "depth"
    // either, so it is reported as unknown.
    const bool hasNumber = plat::tryStrToFloat(arg, d, '.');
    // "exit" is accepted as well as "quit". Both end serve.
    if (word == "quit" || word == "exit")
        return false;
    // The cable commands and silent/talk are shared by both units. Anything else goes to the
    // driver's extra, and only words that extra rejects are reported. An empty line does nothing.
    if (word == "depth" && hasNumber)
        cable.setDepth(d);
    else if (word == "speed" && hasNumber)
        cable.setSpeed(d);
    else if (word == "tension" && hasNumber)
        cable.setTension(d);
    else if (word == "silent")
        sim.setSilent(true);
    else if (word == "talk")
        sim.setSilent(false);
    else if (!word.empty() && !sim.extra(word, arg, hasNumber, d))
        std::printf("unknown command: %s\n", line.c_str());
    // Flushes so the message appears at once even when standard output is a pipe.
    std::fflush(stdout);
    return true;
}

// Adapts SerialEncoderSim to what command expects of Sim: setSilent, and extra for the commands
// only the serial unit has.
struct SerialDriver {
    kvsim::SerialEncoderSim& sim;
    void setSilent(bool s) { sim.setSilent(s); }
    bool extra(const std::string& word, const std::string&, bool hasNumber, double d) {
        // Edits a copy of the units and writes it back with setUnits at the end. burst and vanish
        // also reach that write-back, with the copy unchanged.
        auto units = sim.units();
        // "burst" needs a positive number, truncated to a byte count, so "burst 2.9" sends 2. Any
        // word not matched here returns false without touching the units.
        if (word == "metric")
            units.metric = true;
        else if (word == "imperial")
            units.metric = false;
        else if (word == "pounds")
            units.pounds = true;
        else if (word == "kilograms")
            units.pounds = false;
        else if (word == "burst" && hasNumber && d > 0)
            sim.sendBurst(static_cast<size_t>(d));
        else if (word == "vanish")
            sim.vanish();
        else
            return false;
        sim.setUnits(units);
        return true;
    }
};

// The same adapter for the 4G unit. pounds and kilograms are not handled here, so on 4G they are
// reported as unknown.
struct UdpDriver {
    kvsim::Wireline4GSim& sim;
    void setSilent(bool s) { sim.setSilent(s); }
    bool extra(const std::string& word, const std::string&, bool hasNumber, double d) {
        // A copy of the configuration: metric and imperial write it back through setConfig.
        auto config = sim.config();
        // short and stray return straight away and do not call setConfig. Their numbers are
        // truncated, and stray's must fit in 16 bits.
        if (word == "metric")
            config.metric = true;
        else if (word == "imperial")
            config.metric = false;
        else if (word == "short" && hasNumber && d >= 0)
            return sim.sendShort(static_cast<size_t>(d)), true;
        else if (word == "stray" && hasNumber && d >= 0 && d <= 65535)
            return sim.sendStray(static_cast<uint16_t>(d)), true;
        else
            return false;
        sim.setConfig(config);
        return true;
    }
};

/// Reads commands until "quit", the end of standard input or a signal.
template <class Driver> void serve(Driver& driver, kvsim::CableModel& cable) {
    // Input bytes collect here until a newline. A command split across two reads is applied only
    // once its line is complete, and a last line without a newline is never applied.
    std::string pending;
    bool inputOpen = true;
    while (!g_stop) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // After end of input, poll is skipped and the loop only sleeps. At end of file poll would
        // report the input ready on every pass, and the loop would spin. A poll interrupted by a
        // signal returns below zero and just loops back to check g_stop.
        if (!inputOpen || ::poll(&p, 1, 50) <= 0) {
            if (!inputOpen)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // A read of 0 or an error both count as the end of input.
        if (n <= 0) {
            // Standard input ended (a pipe closed, or </dev/null): keep
            // playing the unit until interrupted.
            inputOpen = false;
            continue;
        }
        pending.append(buf, static_cast<size_t>(n));
        size_t end = 0;
        // Every complete line from this read is trimmed and applied in order. "quit" returns at
        // once, so lines after it are dropped.
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = plat::trim(pending.substr(0, end));
            pending.erase(0, end + 1);
            if (!command(line, driver, cable))
                return;
        }
    }
}

} // namespace

// Exits with 2 on bad options or an unknown serial model, with 1 when the unit cannot start, and
// with 0 after quit or a signal.
int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        usage();
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // Only "4g" selects the UDP unit. Every other model name is looked up as a serial model below.
    if (o.model == "4g") {
        // Of the shared options, only units and period reach the 4G unit. --pounds, --delay and
        // --status-piece have no effect there.
        o.udp.metric = !o.imperial;
        o.udp.periodMs = o.periodMs;
        kvsim::Wireline4GSim sim(o.udp);
        sim.cable().set(o.cable);
        sim.setSilent(o.silent);
        if (!sim.start()) {
            std::fprintf(stderr, "cannot start: %s\n", sim.error().c_str());
            return 1;
        }
        std::printf("4G wireline unit sending to %s:%u every %u ms (version %u)\n"
                    "Connect the program's \"4G Wireline System\" encoder on UDP port %u.\n",
                    o.udp.host.c_str(), o.udp.port, o.udp.periodMs, o.udp.version, o.udp.port);
        std::fflush(stdout);
        UdpDriver driver{sim};
        // Blocks until quit or a signal. stop runs in both cases.
        serve(driver, sim.cable());
        sim.stop();
        return 0;
    }

    kvsim::SerialEncoderModel model{};
    // An unknown name is handled like a bad option: usage, then exit 2.
    if (!kvsim::SerialEncoderSim::modelFromName(o.model, model)) {
        usage();
        return 2;
    }
    kvsim::SerialEncoderSim sim(model);
    sim.cable().set(o.cable);
    sim.setUnits({!o.imperial, o.pounds});
    // Both timings are set whatever the model. The usage text names the models each one applies
    // to.
    sim.setStreamPeriodMs(o.periodMs);
    sim.setReplyDelayMs(o.delayMs);
    sim.setStatusPiece(o.statusPiece);
    sim.setSilent(o.silent);
    if (!sim.start()) {
        std::fprintf(stderr, "cannot start: %s\n", sim.error().c_str());
        return 1;
    }
    // The pseudo-terminal path is printed twice: once to show it, and once inside the environment
    // setting that maps COM9 to it.
    std::printf("Serial depth unit (%s) on %s\n"
                "Start the program with KOLVEXER_SERIAL_PORTS=\"COM9=%s\" and connect on COM9.\n",
                o.model.c_str(), sim.slavePath().c_str(), sim.slavePath().c_str());
    std::fflush(stdout);
    SerialDriver driver{sim};
    serve(driver, sim.cable());
    sim.stop();
    return 0;
}
