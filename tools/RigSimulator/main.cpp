// The simulated rig on a TCP port: plays the rig-control program until
// stopped, and reports every request it reads on standard error.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Text.h"
#include "tools/sim/Rig/RigSim.h"

namespace {

// Set by onSignal. The main loop checks it every 50 ms.
std::atomic<bool> g_stop{false};

void onSignal(int) {
    g_stop = true;
}

void usage() {
    std::printf("kolvexer-rigsimulator [options]\n"
                "  --port N                  port to listen on (default 43843; 0: any free port)\n"
                "  --bind ADDRESS            IPv4 address to listen on (default 127.0.0.1)\n"
                "  --move-time MS            time a move takes before its reply (default 2000)\n"
                "  --late-time MS            extra delay of a late reply (default 25000)\n"
                "  --azimuth DEG --dip DEG --toolface DEG   starting positions (default 0 0 0)\n"
                "  --fault KIND              failmove|wrongcount|hugecount|noreply|latereply|\n"
                "                            closemidreply|wrongaxis|refuse\n"
                "  --fault-count N           only N requests are faulted (default: all)\n"
                "  --fault-after N           the first N requests are answered normally (default 0)\n");
}

// A missing value is passed as an empty string rather than null.
bool number(const char* text, double& out) {
    return plat::tryStrToFloat(text ? text : "", out, '.');
}

// Names the two known request types for the log. Any other type code is shown as "unknown".
const char* typeName(uint16_t type) {
    switch (type) {
    case kvsim::RigSim::TYPE_GET_POSITION:
        return "get position";
    case kvsim::RigSim::TYPE_SET_POSITION:
        return "set position";
    default:
        return "unknown";
    }
}

} // namespace

int main(int argc, char** argv) {
    kvsim::RigSimConfig config;
    kvsim::RigFault fault = kvsim::RigFault::None;
    int faultCount = 0;
    int faultAfter = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        double d = 0;
        // Computed for every argument, whether or not the option takes a value.
        const bool hasNumber = number(v, d);
        // True only for a number in [low, high] with no fractional part: "--port 80" passes,
        // "--port 80.5" fails. The cast to long long runs only after the range checks pass.
        auto whole = [&](double low, double high) {
            return hasNumber && d >= low && d <= high && d == static_cast<double>(static_cast<long long>(d));
        };
        // An option consumes its value (++i) only when the value is accepted. Angles take any
        // number. --fault takes a name that rigFaultFromName must know. Anything else ends in the
        // usage text below.
        if (a == "--port" && whole(0, 65535))
            config.port = static_cast<uint16_t>(d), ++i;
        else if (a == "--bind" && v)
            config.bindAddress = v, ++i;
        else if (a == "--move-time" && whole(0, 3600000))
            config.moveTimeMs = static_cast<uint32_t>(d), ++i;
        else if (a == "--late-time" && whole(0, 3600000))
            config.lateReplyMs = static_cast<uint32_t>(d), ++i;
        else if (a == "--azimuth" && hasNumber)
            config.azimuth = d, ++i;
        else if (a == "--dip" && hasNumber)
            config.dip = d, ++i;
        else if (a == "--toolface" && hasNumber)
            config.toolFace = d, ++i;
        else if (a == "--fault-count" && whole(0, 1e9))
            faultCount = static_cast<int>(d), ++i;
        else if (a == "--fault-after" && whole(0, 1e9))
            faultAfter = static_cast<int>(d), ++i;
        else if (a == "--fault" && v && kvsim::rigFaultFromName(v, fault))
            ++i;
        else {
            usage();
            // --help and -h reach here as unknown options, so they print the usage and exit with
            // 0. Every other failure exits with 2.
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    kvsim::RigSim rig(config);
    if (!rig.start()) {
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", config.bindAddress.c_str(),
                     static_cast<unsigned>(config.port), rig.error().c_str());
        return 1;
    }
    // Applied after start. The counts are those given on the command line, 0 by default.
    rig.setFault(fault, faultCount, faultAfter);
    // Prints rig.port() rather than config.port, so "--port 0" shows the port actually chosen.
    std::printf("listening on %s:%u\n", config.bindAddress.c_str(), static_cast<unsigned>(rig.port()));
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Index of the next request to print. Each pass copies the list and prints only entries from
    // here on, so each request is logged once and in order.
    size_t shown = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto requests = rig.requests();
        for (; shown < requests.size(); ++shown) {
            const kvsim::RigRequest& r = requests[shown];
            std::fprintf(
                stderr, "connection %d: %s, axis %u, target %s, speed %s, acceleration %s, tolerance %s\n",
                r.connection, typeName(r.type), static_cast<unsigned>(r.axis),
                plat::floatToStr(r.target, '.').c_str(), plat::floatToStr(r.speed, '.').c_str(),
                plat::floatToStr(r.acceleration, '.').c_str(), plat::floatToStr(r.tolerance, '.').c_str());
        }
    }
    // Reached only after a signal.
    rig.stop();
    return 0;
}
