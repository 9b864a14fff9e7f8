// The simulated tool on a pseudo-terminal: prints the slave path, which the
// program opens as a serial port (map it to a COM name with
// KOLVEXER_SERIAL_PORTS="COM9=<path>"), and plays the tool until stopped.

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Platform/Text.h"
#include "tools/sim/ModemPair.h"
#include "tools/sim/Rig/RigProbe.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace {

// Set by the signal handler and read by the main loop on each 50 ms pass; once set, the loop ends
// and the host is stopped.
std::atomic<bool> g_stop{false};

// Only stores to the atomic flag. It is installed for SIGINT and SIGTERM once the pseudo-terminal
// is running.
void onSignal(int) {
    g_stop = true;
}

// Prints to stdout and sets no exit code: callers exit with 0 for --help or -h and with 2 for bad
// arguments.
void usage() {
    std::printf(
        "kolvexer-toolsimulator [options]\n"
        "  --azimuth DEG --inclination DEG --toolface DEG   truth of the gyro data (default 0 90 0)\n"
        "  --latitude DEG                                   default 51.57\n"
        "  --gyro-version N                                 5 (default) or 6\n"
        "  --serial TEXT                                    tool serial number (8 characters at most)\n"
        "  --delay MS                                       measurement time before gyro data (default "
        "2000)\n"
        "  --surveying                                      start away from the terminal\n"
        "  --fault silent|stall|badcrc|crclow|oversize      fault on the packets\n"
        "          wrongprompt|notnumber|overlong|noise     faults of the terminal dialogue\n"
        "  --fault-count N                                  only the next N packets or prompts (default: "
        "all)\n"
        "  --survey-name NAME                               a survey stored on the tool (repeatable)\n"
        "  --clock equal|different|refused                 how the tool answers a clock setting\n"
        "  --calibration-delay MS                           before the calibration text (default 0)\n"
        "  --modems new|old|mid|rev1|silent|none            a wireline modem pair in front of the tool\n"
        "  --line-state TEXT                                the modems' line state (default LIVE)\n"
        "  --link-off                                       the link between the modems is down\n"
        "  --tool-unpowered                                 the downhole modem does not power the tool yet\n"
        "  --power-on powers|noeffect|reset                 what the modems' power-on does (default powers)\n"
        "  --flags HEX                                      the system flag word, active-low (default "
        "FFFFFFFF)\n"
        "  --rig HOST:PORT                                  each measurement points where the simulated rig\n"
        "                                                   has turned the tool (azimuth, dip + 90, tool "
        "face)\n"
        "  --drift DEG --drift-at AZ                        the n-th measurement at azimuth AZ (default 0) "
        "reads\n"
        "                                                   n * DEG further on\n");
}

// A missing value, as when the option is the last argument, is parsed as empty text, so it fails
// instead of dereferencing null. The decimal separator is always '.'.
bool number(const char* text, double& out) {
    return plat::tryStrToFloat(text ? text : "", out, '.');
}

} // namespace

// Defaults are set first and each option overrides its own field: inclination 90 degrees, latitude
// 51.57 degrees, 2000 ms delay, no fault and no modem pair.
int main(int argc, char** argv) {
    kvsim::ToolSimConfig config;
    // The default inclination is 90 degrees, matching the "0 90 0" in the usage text.
    config.orientation.inclination = M_PI / 2;
    config.latitude = 51.57 * M_PI / 180;
    config.measurementDelayMs = 2000;
    kvsim::Fault fault = kvsim::Fault::None;
    int faultCount = 0;
    bool modems = false;
    kvsim::ModemPairConfig modemConfig;
    std::string rigAddress;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // v is the next argument, or null after the last one. Value options test v or number(v,
        // d), so one left without a value reaches the final else and exits with 2.
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        double d = 0;
        // Reads the next argument as degrees, stores it in radians and consumes it. std::exit(2)
        // is used because a lambda cannot return from main. Example: --azimuth 45 stores 45 * pi /
        // 180, about 0.7854.
        auto angle = [&](double& field) {
            if (!number(v, d)) {
                usage();
                std::exit(2);
            }
            field = d * M_PI / 180;
            ++i;
        };
        if (a == "--azimuth")
            angle(config.orientation.azimuth);
        else if (a == "--inclination")
            angle(config.orientation.inclination);
        else if (a == "--toolface")
            angle(config.orientation.toolFace);
        else if (a == "--latitude")
            angle(config.latitude);
        else if (a == "--drift")
            angle(config.driftPerShot);
        else if (a == "--drift-at")
            angle(config.driftAzimuth);
        else if (a == "--rig" && v)
            rigAddress = v, ++i;
        else if (a == "--gyro-version" && number(v, d))
            config.gyroVersion = static_cast<int>(d), ++i;
        else if (a == "--delay" && number(v, d))
            config.measurementDelayMs = static_cast<uint32_t>(d), ++i;
        else if (a == "--fault-count" && number(v, d))
            faultCount = static_cast<int>(d), ++i;
        else if (a == "--serial" && v)
            config.serial = v, ++i;
        else if (a == "--surveying")
            config.atTerminal = false;
        else if (a == "--line-state" && v)
            modemConfig.lineState = v, ++i;
        else if (a == "--link-off")
            modemConfig.linkOn = false;
        else if (a == "--tool-unpowered")
            modemConfig.toolPowered = false;
        else if (a == "--power-on" && v) {
            // The value is copied and consumed before being checked; an unknown kind prints the
            // usage and exits with 2.
            const std::string kind = v;
            ++i;
            if (kind == "powers")
                modemConfig.powerOn = kvsim::PowerOn::Powers;
            else if (kind == "noeffect")
                modemConfig.powerOn = kvsim::PowerOn::NoEffect;
            else if (kind == "reset")
                modemConfig.powerOn = kvsim::PowerOn::ResetsDownhole;
            else {
                usage();
                return 2;
            }
        } else if (a == "--flags" && v) {
            // The option text gets a 0x prefix so the hexadecimal word of the usage is parsed.
            // Values outside 0 to 0xFFFFFFFF are refused. Example: FFFFFFFE stores 4294967294.
            int64_t word = 0;
            if (!plat::tryStrToInt64(std::string("0x") + v, word) || word < 0 || word > 0xFFFFFFFFLL) {
                usage();
                return 2;
            }
            config.systemFlags = static_cast<uint32_t>(word);
            ++i;
        } else if (a == "--modems" && v) {
            // The firmware is chosen before the kind is checked. An unknown kind would map to
            // "1.008" like new, silent and none, but it is refused below.
            const std::string kind = v;
            ++i;
            modems = true;
            const char* firmware = kind == "old"    ? "1.005"
                                   : kind == "mid"  ? "1.006"
                                   : kind == "rev1" ? "Rev 1.0"
                                                    : "1.008";
            modemConfig.uphole.firmware = modemConfig.downhole.firmware = firmware;
            // Only silent sets the silent flag, and only none clears present; the other kinds keep
            // the pair present and answering.
            modemConfig.silent = kind == "silent";
            modemConfig.present = kind != "none";
            if (kind != "new" && kind != "old" && kind != "mid" && kind != "rev1" && kind != "silent" &&
                kind != "none") {
                usage();
                return 2;
            }
        } else if (a == "--survey-name" && v)
            config.surveyNames.push_back(v), ++i;
        else if (a == "--calibration-delay" && number(v, d))
            config.calibrationDelayMs = static_cast<uint32_t>(d), ++i;
        else if (a == "--clock" && v) {
            const std::string answer = v;
            ++i;
            if (answer == "equal")
                config.clockAnswer = kvsim::ClockAnswer::Equal;
            else if (answer == "different")
                config.clockAnswer = kvsim::ClockAnswer::Different;
            else if (answer == "refused")
                config.clockAnswer = kvsim::ClockAnswer::Refused;
            else {
                usage();
                return 2;
            }
        } else if (a == "--fault" && v) {
            const std::string f = v;
            ++i;
            if (f == "silent")
                fault = kvsim::Fault::Silent;
            else if (f == "stall")
                fault = kvsim::Fault::StallMidPacket;
            else if (f == "badcrc")
                fault = kvsim::Fault::BadCrc;
            else if (f == "crclow")
                fault = kvsim::Fault::CrcLowFirst;
            else if (f == "oversize")
                fault = kvsim::Fault::OversizeLength;
            else if (f == "wrongprompt")
                fault = kvsim::Fault::WrongPrompt;
            else if (f == "notnumber")
                fault = kvsim::Fault::PromptNotNumber;
            else if (f == "overlong")
                fault = kvsim::Fault::OverlongLine;
            else if (f == "noise")
                fault = kvsim::Fault::Noise;
            else {
                usage();
                return 2;
            }
        } else {
            // Any unrecognised argument lands here, including a value option whose value is
            // missing or not a number.
            usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    // rfind takes the last colon, so everything before it is the host. Example: "localhost:5020"
    // gives host "localhost" and port 5020; a port of 0 or above 65535 is refused.
    if (!rigAddress.empty()) {
        const size_t colon = rigAddress.rfind(':');
        int64_t port = 0;
        if (colon == std::string::npos || !plat::tryStrToInt64(rigAddress.substr(colon + 1), port) ||
            port <= 0 || port > 65535) {
            usage();
            return 2;
        }
        // The probe is held by a shared pointer captured in the lambda, so it lives as long as the
        // orientation source does.
        auto probe =
            std::make_shared<kvsim::RigProbe>(rigAddress.substr(0, colon), static_cast<uint16_t>(port));
        // Each call asks the rig for its three axes and returns nullopt after logging to stderr
        // when they are not read.
        config.orientationSource = [probe]() -> std::optional<kvsim::ToolOrientation> {
            const auto axes = probe->positions();
            if (!axes) {
                std::fprintf(stderr, "rig position not read (%s): the orientation stays\n",
                             probe->error().c_str());
                return std::nullopt;
            }
            // The rig gives degrees; the tool's orientation is in radians. Example: dip 0 becomes
            // an inclination of 90 degrees, a horizontal tool.
            const double deg = M_PI / 180;
            std::fprintf(stderr, "rig at azimuth %.2f, dip %.2f, tool face %.2f\n", (*axes)[0], (*axes)[1],
                         (*axes)[2]);
            // The rig's dip axis counts from the horizontal.
            return kvsim::ToolOrientation{(*axes)[0] * deg, ((*axes)[1] + 90) * deg, (*axes)[2] * deg};
        };
    }

    // The digest reports the checksum of the calibration the tool holds, as
    // a real tool does (the in-process default keeps a fixed one).
    {
        // A throwaway ToolSim builds the calibration so its checksum can go into config. The real
        // tool below must be built after this, or its digest would miss the checksum.
        kvsim::ToolSim probe(config);
        config.calibrationChecksum = kvsim::ToolSim::calibrationChecksum(probe.calibration());
    }
    kvsim::ToolSim tool(config);
    // faultCount stays 0 unless --fault-count is given, the case the usage calls all.
    tool.setFault(fault, faultCount);
    std::unique_ptr<kvsim::ModemPair> pair;
    if (modems)
        pair = std::make_unique<kvsim::ModemPair>(tool, modemConfig);
    // The pseudo-terminal serves the modem pair when one was asked for, with the pair wrapping the
    // tool; otherwise it serves the tool directly. The cast gives both branches of the conditional
    // one type.
    kvsim::PtyHost host(pair ? static_cast<kvsim::SimDevice&>(*pair) : tool);
    if (!host.start()) {
        std::fprintf(stderr, "cannot open a pseudo-terminal: %s\n", host.error().c_str());
        return 1;
    }
    // The slave path is flushed at once, so a script reading stdout gets it while the simulator
    // keeps running.
    std::printf("%s\n", host.slavePath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Report what the program sends, so a person can follow the dialogue.
    size_t shown = 0;
    // Each counter records how much of a growing record has been reported, so every pass prints
    // only the new entries.
    size_t modemShown = 0;
    int complementErrors = 0;
    size_t shownValues = 0;
    size_t shownClocks = 0;
    int uploads = 0;
    while (!g_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Each command ends in its letter byte, and the rest is printed as its kind. Letters 32 to
        // 126 print as characters and others in hex, e.g. 5 as "0x05".
        const auto commands = tool.commands();
        for (; shown < commands.size(); ++shown) {
            const std::string& c = commands[shown];
            const unsigned char letter = static_cast<unsigned char>(c.back());
            std::fprintf(stderr, "command kind %s letter %s\n", c.substr(0, c.size() - 1).c_str(),
                         letter >= 32 && letter < 127 ? std::string(1, static_cast<char>(letter)).c_str()
                                                      : ("0x" + plat::intToHex(letter, 2)).c_str());
        }
        // The modem pair's commands form one string with a character per command; without a pair
        // it is empty.
        const std::string modemCommands = pair ? pair->commands() : std::string();
        for (; modemShown < modemCommands.size(); ++modemShown)
            std::fprintf(stderr, "modem command %c\n", modemCommands[modemShown]);
        // The error count is printed only when it has changed since the last pass.
        if (tool.complementErrors() != complementErrors) {
            complementErrors = tool.complementErrors();
            std::fprintf(stderr, "complement mismatches so far: %d\n", complementErrors);
        }
        const kvsim::TerminalRecord record = tool.terminalRecord();
        for (; shownValues < record.surveyValues.size(); ++shownValues) {
            // The index character is printed only when it is not zero.
            const kvsim::SurveyValue& v = record.surveyValues[shownValues];
            std::fprintf(stderr, "survey value %c%s %s\n", v.letter,
                         v.index ? std::string(1, v.index).c_str() : "", v.value.c_str());
        }
        for (; shownClocks < record.clockTexts.size(); ++shownClocks)
            std::fprintf(stderr, "clock set to %s (UTC)\n", record.clockTexts[shownClocks].c_str());
        // A change in the upload count reports the size of the calibration the tool now holds.
        if (record.uploads != uploads) {
            uploads = record.uploads;
            std::fprintf(stderr, "calibration uploaded (%zu bytes), now held by the tool\n",
                         record.uploadedCalibration.size());
        }
    }
    // Reached only after a signal has set g_stop.
    host.stop();
    return 0;
}
