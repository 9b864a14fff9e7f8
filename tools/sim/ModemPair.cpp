/*
 * Passes bytes between the line and the device behind it, watching the incoming stream for a
 * guarded "+++" and a command letter, which the pair (or, without modems, the tool) answers
 * itself. receive() runs each byte through the escape state under the lock and collects the
 * answers and the bytes for the device, then delivers both after releasing the lock. The device's
 * own output comes back through fromDevice(). The configuration, the sleep flag and the escape
 * state share one recursive mutex, and the status blocks are built afresh from the configuration
 * each time they are asked for.
 */
#include "tools/sim/ModemPair.h"

#include <limits>

#include "Platform/Clock.h"
#include "Platform/Text.h"

namespace kvsim {

namespace {

// Formats a reading with the given number of decimals and '.' as the decimal separator, as every
// value in a status line is printed.
std::string number(double v, int decimals) {
    return plat::floatToStrFixed(v, 7, decimals, '.');
}

/// A version as the program reads it: a number, or the first revision's mark.
bool isRev1(const SimModem& m) {
    return m.firmware == "Rev 1.0";
}

// Text that does not parse as a number gives 0, which falls below every version threshold checked
// here.
double firmwareValue(const SimModem& m) {
    double v = 0;
    return plat::tryStrToFloat(m.firmware, v, '.') ? v : 0;
}

/// Lines framed by '*', one after the other with CR LF between them.
std::string frame(const std::vector<std::string>& lines) {
    // Example: {"a", "b"} gives "*a*\r\n*b*". There is no trailing line break, and an empty list
    // gives an empty string.
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += "*" + lines[i] + "*";
    }
    return out;
}

} // namespace

ModemPair::ModemPair(SimDevice& device, ModemPairConfig config)
    : m_device(device), m_config(std::move(config)), m_lastRxMs(std::numeric_limits<int64_t>::min() / 2) {
    // Taking over the device's output makes everything the device sends pass the sleep and power
    // check in fromDevice() before it reaches the line.
    m_device.setOutput([this](const std::string& bytes, uint32_t delayMs) { fromDevice(bytes, delayMs); });
}

ModemPair::~ModemPair() {
    // Clearing the device's output keeps the device from calling into this object after it is
    // destroyed.
    m_device.setOutput({});
}

void ModemPair::setOutput(Output out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_output = std::move(out);
}

ModemPairConfig ModemPair::config() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_config;
}

void ModemPair::setConfig(const ModemPairConfig& config) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_config = config;
}

std::string ModemPair::commands() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_commands;
}

bool ModemPair::sleeping() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_sleeping;
}

std::string ModemPair::upholeBlock() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return upholeBlockLocked();
}

std::string ModemPair::downholeBlock() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return downholeBlockLocked();
}

bool ModemPair::passes() const {
    if (!m_config.present)
        return true;
    // Bytes pass only while the modems are awake and the tool has power, either from the downhole
    // modem or from its own batteries.
    return !m_sleeping && (m_config.toolPowered || m_config.toolBatteries);
}

void ModemPair::fromDevice(const std::string& bytes, uint32_t delayMs) {
    Output out;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Device output is dropped, not held back, while the pair does not pass.
        if (!passes())
            return;
        // The output is copied so that the callback runs without the lock held.
        out = m_output;
    }
    if (out)
        out(bytes, delayMs);
}

void ModemPair::receive(const std::string& bytes) {
    std::vector<Send> answers;
    std::string toDevice;
    Output out;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        for (char c : bytes)
            handleByte(static_cast<uint8_t>(c), answers, toDevice);
        // The answers go out only after the bytes for the device have been handed over, in the
        // order they were collected.
        out = m_output;
    }
    // Outside the lock: the device answers through fromDevice().
    if (!toDevice.empty())
        m_device.receive(toDevice);
    if (out)
        for (const auto& a : answers)
            out(a.bytes, a.delayMs);
}

void ModemPair::handleByte(uint8_t b, std::vector<Send>& out, std::string& toDevice) {
    // Every byte resets the quiet time, even one typed while waiting for '!'. Example with guardMs
    // 2000: last byte at 1000 ms and '+' at 3500 ms gives a quiet time of 2500, which starts an
    // escape. A '+' at 2500 ms gives 1500 and is passed on as data.
    const int64_t now = plat::clock().nowMs();
    const int64_t quiet = now - m_lastRxMs;
    m_lastRxMs = now;
    if (m_awaitingBang) {
        // No modems: the tool is in the middle of its answer to the escape
        // and takes what is typed until '!'.
        if (b == '!') {
            m_awaitingBang = false;
            out.push_back({"]", 0});
        }
        return;
    }
    const bool commandLetter = std::string("SZROoGg").find(static_cast<char>(b)) != std::string::npos;
    if (m_plus == 0 && b == '+' && quiet >= static_cast<int64_t>(m_config.guardMs)) {
        m_plus = 1;
        return;
    }
    // Only the first '+' needs the guard time; the second and third are taken at any pace.
    if (m_plus > 0 && m_plus < 3 && b == '+') {
        ++m_plus;
        return;
    }
    // The letter is recorded in m_commands even when silent or sleeping modems then ignore it.
    if (m_plus == 3 && commandLetter) {
        m_plus = 0;
        m_commands += static_cast<char>(b);
        if (m_config.present)
            command(b, out);
        else
            noModemCommand(b, out);
        return;
    }
    // Not an escape after all: what was held back goes on with this byte.
    std::string bytes(static_cast<size_t>(m_plus), '+');
    bytes += static_cast<char>(b);
    m_plus = 0;
    if (passes())
        toDevice += bytes;
}

void ModemPair::command(uint8_t letter, std::vector<Send>& out) {
    if (m_config.silent)
        return;
    // While asleep, only 'R' gets an answer.
    if (m_sleeping && letter != 'R')
        return;
    const uint32_t dh = m_config.downholeDelayMs;
    switch (letter) {
    case 'S':
        out.push_back({upholeBlockLocked(), 0});
        if (m_config.downholeAnswers)
            out.push_back({downholeBlockLocked(), dh});
        break;
    case 'Z':
        m_sleeping = true;
        // Each modem acknowledges, the uphole one at once and the downhole one after its delay.
        out.push_back({"*", 0});
        out.push_back({"*", dh});
        break;
    case 'R':
        m_sleeping = false;
        out.push_back({"*", 0});
        // Without tool power, waking gives only the acknowledgement and no prompt.
        if (m_config.toolPowered)
            out.push_back({">", m_config.toolStartMs});
        break;
    case 'O':
        // An already powered tool gets no answer and no second prompt.
        if (m_config.toolPowered)
            break;
        switch (m_config.powerOn) {
        case PowerOn::Powers:
            m_config.toolPowered = true;
            // The tool starts up and greets with its prompt.
            out.push_back({">", m_config.toolStartMs});
            break;
        case PowerOn::NoEffect:
            break;
        case PowerOn::ResetsDownhole:
            // The tool stays unpowered; only the downhole uptime in the next status block starts
            // again from 0.
            m_config.downhole.uptime = 0;
            break;
        }
        break;
    case 'o':
        m_config.toolPowered = false;
        break;
    case 'G':
        m_config.highPowerLevel = true;
        break;
    case 'g':
        m_config.highPowerLevel = false;
        break;
    default:
        break;
    }
}

void ModemPair::noModemCommand(uint8_t letter, std::vector<Send>& out) {
    // The tool reads the escape as typing at its prompt.
    if (letter == 'S') {
        // The tool echoes "S=" and then swallows everything up to '!', which handleByte() answers
        // with ']'.
        out.push_back({">S=", 0});
        m_awaitingBang = true;
    } else {
        out.push_back({">", 0});
    }
}

std::string ModemPair::upholeBlockLocked() const {
    const SimModem& m = m_config.uphole;
    // The first revision prints a short block with no version-dependent terminating line.
    if (isRev1(m))
        return frame({"Rev 1.0", "T\t" + number(m.temperature, 1) + " C", "V\t" + number(m.voltage, 1) + " V",
                      "Q\t" + number(m.quality, 1) + " %"});
    std::vector<std::string> lines = {
        "SW\t" + m.firmware,
        "HW\t" + number(m.hardware, 1),
        "T\t" + number(m.temperature, 1) + " C",
        "V\t" + number(m.voltage, 1) + " V",
        "Q\t" + number(m.quality, 1) + " %",
        "C\t" + std::to_string(m.uptime) + " s",
        std::string("A\t") + m.attenuationType + " " + std::to_string(m.attenuationLevel),
        "B\t" + std::to_string(m.bootloader) + " code",
        "Line is " + m_config.lineState,
        std::string("L\t") + (m_config.linkOn ? "ON" : "OFF"),
        "MOD\t" + m_config.modulation,
        "SN\t" + m.serial,
    };
    // From 1.006 on, a terminating "+" follows the serial line. Example: "1.008" gets it and
    // "1.005" does not.
    if (firmwareValue(m) >= 1.006)
        lines.push_back("+");
    return frame(lines);
}

std::string ModemPair::downholeBlockLocked() const {
    const SimModem& up = m_config.uphole;
    const SimModem& m = m_config.downhole;
    // Behind a first-revision uphole modem only the framing of two lines.
    if (isRev1(up))
        return "\r\n" + frame({"t\t" + number(m.temperature, 1) + " C", "v\t" + number(m.voltage, 1) + " V"});
    // Nothing comes up a wireline that is not live.
    if (!m_config.linkOn || m_config.lineState != "LIVE")
        return {};
    if (isRev1(m))
        return "\r\n" + frame({"Rev 1.0"}) + "\r\n\r\n\r\n";
    // The reported tool voltage follows the level last set by 'G' or 'g'.
    const double volts = m_config.highPowerLevel ? HIGH_POWER_VOLTS : LOW_POWER_VOLTS;
    std::vector<std::string> lines = {
        "sw\t" + m.firmware,
        "hw\t" + number(m.hardware, 1),
        "t\t" + number(m.temperature, 1) + " C",
        "v\t" + number(m.voltage, 1) + " V",
        "u\t" + number(m_config.minVoltage, 1) + " V",
        "q\t" + number(m.quality, 1) + " %",
        "c\t" + std::to_string(m.uptime) + " s",
        std::string("a\t") + m.attenuationType + " " + std::to_string(m.attenuationLevel),
        "b\t" + std::to_string(m.bootloader) + " code",
        std::string("o\t") + (m_config.toolPowered ? "ON" : "OFF"),
        m_config.toolPowerInvalid ? std::string("g\tInvalid") : "g\t" + number(volts, 1) + " V",
        "sn\t" + m.serial,
    };
    if (firmwareValue(m) >= 1.006)
        lines.push_back("-");
    // The leading CR LF starts the block on a new line, because frame() ends the uphole block
    // without one.
    return "\r\n" + frame(lines);
}

} // namespace kvsim
