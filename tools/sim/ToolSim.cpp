/*
 * Plays the surveying tool on a byte link. Bytes from the program pass through receive and
 * handleByte, which undo optional complement pairs and the optional prefix or doubled-control
 * framing to find a command kind and letter. dispatch looks that pair up in a handler table filled
 * at construction and runs the handler. Handlers read the configuration, build packets with the
 * forward model and packet builders, and pass them to send or sendPacket, which apply any injected
 * fault and hand the bytes to the output. A recursive mutex guards configuration, table, fault,
 * records and tool clock, and is released before a handler or the output is called.
 */
#include "tools/sim/ToolSim.h"

#include <cmath>
#include <utility>

#include "DeviceLibrary/Codec/LittleEndian.h"
#include "DeviceLibrary/Models/SurveySettingsModel.h"
#include "Platform/Clock.h"
#include "Platform/Text.h"
#include "tools/sim/SimPackets.h"

namespace kvsim {

namespace {

// Built once on first use and shared by every simulated reading.
const CALIBRATION_DATA& truthCalibration() {
    static const CALIBRATION_DATA calibration = makeTestCalibration();
    return calibration;
}

/// The orientation as the tool's quaternion (w, x, y, z): the turn about the
/// vertical by the azimuth, about the new y axis by the inclination, about
/// the tool axis by the tool face.
void orientationQuaternion(const ToolOrientation& o, double q[4]) {
    const double ca = std::cos(o.azimuth / 2), sa = std::sin(o.azimuth / 2);
    const double ci = std::cos(o.inclination / 2), si = std::sin(o.inclination / 2);
    const double ct = std::cos(o.toolFace / 2), st = std::sin(o.toolFace / 2);
    // rotZ(a) * rotY(i) = (ca ci, -sa si, ca si, sa ci); then * rotZ(t).
    const double w = ca * ci, x = -sa * si, y = ca * si, z = sa * ci;
    // Hamilton product with (ct, 0, 0, st), the turn about z by the tool face; all three angles
    // zero give (1, 0, 0, 0).
    q[0] = w * ct - z * st;
    q[1] = x * ct + y * st;
    q[2] = y * ct - x * st;
    q[3] = z * ct + w * st;
}

} // namespace

ToolSim::ToolSim(ToolSimConfig config) : m_config(std::move(config)) {
    // Anchors the tool clock: toolClock adds whole seconds of plat::clock time since now to the
    // configured tool time.
    m_clockSetTo = m_config.toolTime;
    m_clockSetMs = plat::clock().nowMs();
    registerDefaults();
    registerTerminal();
    registerSurveyStart();
}

void ToolSim::setOutput(Output out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_output = std::move(out);
}

// count is how many packets the fault spoils before clearing itself (see sendPacket); 0 keeps it
// until the next call.
void ToolSim::setFault(Fault fault, int count) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
}

Fault ToolSim::currentFault() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_fault;
}

void ToolSim::registerCommand(int kind, char letter, Handler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Assignment replaces any handler already under this kind and letter, a default one included.
    m_table[{kind, letter}] = std::move(handler);
}

ToolSim::Handler ToolSim::commandHandler(int kind, char letter) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto it = m_table.find({kind, letter});
    // A copy, or an empty handler when the exact pair has none; dispatch's fallback over kinds is
    // not applied here.
    return it == m_table.end() ? Handler() : it->second;
}

ToolSimConfig ToolSim::config() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_config;
}

void ToolSim::setConfig(const ToolSimConfig& config) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Re-anchored only when the tool time changes, so the usual copy, change and store through
    // config() keeps the clock running.
    if (config.toolTime != m_config.toolTime) {
        m_clockSetTo = config.toolTime;
        m_clockSetMs = plat::clock().nowMs();
    }
    m_config = config;
}

uint32_t ToolSim::toolClock() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int64_t elapsedMs = plat::clock().nowMs() - m_clockSetMs;
    // Cut to whole seconds, with a negative span counted as 0: set to 1000 at 5000 ms, the clock
    // reads 1002 at 7999 ms.
    return m_clockSetTo + static_cast<uint32_t>(std::max<int64_t>(0, elapsedMs) / 1000);
}

std::vector<uint8_t> ToolSim::surveySettings() {
    // The tool holds the last of each measurement value it was sent.
    auto packet = surveySettingsPacket();
    const auto put = [&](size_t at, uint16_t v) { lePut<uint16_t>(packet.data() + at, v); };
    // Entries apply in order, so a later value for a field overwrites an earlier one. Text that is
    // not a number becomes 0, and letters other than s, c and b with index 0, 1, 2 or 6 are
    // ignored.
    for (const SurveyValue& v : terminalRecord().surveyValues) {
        const auto value = static_cast<uint16_t>(plat::strToIntDef(v.value, 0));
        if (v.letter == 's')
            put(TSurveySettingsRecord::OFS_FILTER_CODE, value);
        else if (v.letter == 'c')
            put(TSurveySettingsRecord::OFS_FLIP_COUNT, value);
        else if (v.letter == 'b' && v.index == '6')
            put(TSurveySettingsRecord::OFS_BIN6, value);
        else if (v.letter == 'b' && v.index >= '0' && v.index <= '2')
            put(TSurveySettingsRecord::OFS_BIN0 + 2 * static_cast<size_t>(v.index - '0'), value);
    }
    // Resealed after the fields are written, or the blank image's CRC would remain.
    finishPacket(packet);
    return packet;
}

std::vector<uint8_t> ToolSim::lastPacket(char letter) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_lastPackets.find(letter);
    // Kept by first byte, the type letter, so only the latest packet of each type is held; empty
    // when none was sent.
    return it == m_lastPackets.end() ? std::vector<uint8_t>() : it->second;
}

std::vector<std::string> ToolSim::commands() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_commands;
}

int ToolSim::complementErrors() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_complementErrors;
}

void ToolSim::send(const std::string& bytes, uint32_t delayMs) {
    Output out;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Silent drops plain text here without using up the fault's count.
        if (m_fault == Fault::Silent)
            return;
        // Copied so the lock is released before the transport runs.
        out = m_output;
    }
    if (out && !bytes.empty())
        out(bytes, delayMs);
}

void ToolSim::sendPacket(std::vector<uint8_t> packet, bool hexText, uint32_t delayMs) {
    Fault fault;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Recorded before any fault spoils it, so lastPacket shows the intended image.
        if (!packet.empty())
            m_lastPackets[static_cast<char>(packet[0])] = packet;
        // Only the faults of a packet are used up by one; the dialogue's
        // faults wait for their prompt.
        const bool packetFault = m_fault == Fault::Silent || m_fault == Fault::StallMidPacket ||
                                 m_fault == Fault::BadCrc || m_fault == Fault::CrcLowFirst ||
                                 m_fault == Fault::OversizeLength;
        fault = packetFault ? m_fault : Fault::None;
        // A positive count falls by one per packet: with count 2 the first two packets are faulted
        // and the third goes out clean.
        if (packetFault && m_faultCount > 0 && --m_faultCount == 0)
            m_fault = Fault::None;
    }
    const size_t n = packet.size();
    switch (fault) {
    case Fault::Silent:
        return;
    case Fault::BadCrc:
        // Flips bits of the CRC's low byte so the check fails.
        packet[n - 1] ^= 0x5A;
        break;
    case Fault::CrcLowFirst:
        // The CRC goes out low byte first instead of high byte first.
        std::swap(packet[n - 2], packet[n - 1]);
        break;
    case Fault::OversizeLength:
        // The little-endian length field then reads 0xFFF0, far beyond the packet's size.
        packet[2] = 0xF0;
        packet[3] = 0xFF;
        break;
    default:
        break;
    }
    // Faults were applied to the binary image first, so hex text carries the spoiled bytes.
    std::string bytes = hexText ? toHexText(packet) : std::string(packet.begin(), packet.end());
    if (fault == Fault::StallMidPacket)
        bytes.resize(bytes.size() / 2);
    Output out;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        out = m_output;
    }
    if (out)
        out(bytes, delayMs);
}

std::vector<uint8_t> ToolSim::gyroDataPacket() {
    const ToolSimConfig c = config();
    // Uses the current measurement count, the tool clock and the configured orientation.
    return gyroDataPacket(c.measurementCount, toolClock(), c.orientation);
}

std::vector<uint8_t> ToolSim::gyroDataPacket(uint16_t number, uint32_t timeStamp,
                                             const ToolOrientation& orientation) {
    const ToolSimConfig c = config();
    const RawReadings readings = simulate(truthCalibration(), c.latitude, orientation, c.scheme);
    return gyroPacket(readings, c.gyroVersion, c.gyroLetter, number, timeStamp);
}

ToolOrientation ToolSim::measuredOrientation(const ToolSimConfig& c) {
    ToolOrientation measured = c.orientation;
    // Drift applies only with a drift rate set and the azimuth within half a degree of
    // driftAzimuth, compared modulo a full turn, so 359.8° and 0.1° count as near.
    if (c.driftPerShot == 0)
        return measured;
    constexpr double kNear = 0.5 * M_PI / 180;
    if (std::abs(std::remainder(c.orientation.azimuth - c.driftAzimuth, 2 * M_PI)) > kNear)
        return measured;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Each drifting shot adds one more step: with driftPerShot 0.01 rad the third such shot reads
    // 0.03 rad off. Nothing here resets the counter.
    measured.azimuth += ++m_driftShots * c.driftPerShot;
    return measured;
}

void ToolSim::receive(const std::string& bytes) {
    for (char c : bytes)
        handleByte(static_cast<uint8_t>(c));
}

void ToolSim::handleByte(uint8_t raw) {
    uint8_t b = raw;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Complement pairing is skipped while a pending input takes bytes as they come.
        const bool inputAsItComes = m_input && (m_input->raw || m_input->plain);
        if (m_config.expectsComplement && !inputAsItComes) {
            // Each byte comes as a pair with its bitwise complement first: 'e' (0x65) arrives as
            // 0x9A then 0x65. The first byte is only stored.
            if (!m_haveComplement) {
                m_haveComplement = true;
                m_complement = raw;
                return;
            }
            m_haveComplement = false;
            if (static_cast<uint8_t>(~raw) != m_complement) {
                // A pair that does not check: count it and take this byte as
                // the complement of the next one.
                ++m_complementErrors;
                m_haveComplement = true;
                m_complement = raw;
                return;
            }
        }
    }
    // A pending input claims the byte before any command framing.
    if (takeInput(b))
        return;
    // ESC, '*' and the wake-up CR are always bare.
    if (b == 27 || b == '*' || b == '\r') {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            // These also cancel a half-received prefix or control pair.
            m_pendingPrefix = m_pendingControl = -1;
        }
        dispatch(-1, b);
        return;
    }
    int kind = -2;
    uint8_t letter = b;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Without prefix mode every byte is a command of kind -1.
        if (!m_config.expectsPrefix) {
            kind = -1;
        } else if (m_pendingPrefix >= 0) {
            kind = m_pendingPrefix;
            m_pendingPrefix = -1;
        } else if (m_pendingControl >= 0) {
            // A control command is its letter sent twice: '!' '!' gives kind 2 '!'. A different
            // second byte drops the first and, with kind still -2, starts a new pair itself: 'x'
            // 'y' leaves 'y' pending.
            if (m_pendingControl == b) {
                kind = 2;
                m_pendingControl = -1;
            } else {
                m_pendingControl = -1;
            }
        }
        if (kind == -2) {
            // '0' or '1' opens a prefix whose next byte is the letter: '1' 'e' dispatches kind 1
            // 'e', and '1' '1' gives kind 1 letter '1'.
            if (b == '0' || b == '1')
                m_pendingPrefix = b - '0';
            else
                m_pendingControl = b;
            return;
        }
    }
    dispatch(kind, letter);
}

void ToolSim::dispatch(int kind, uint8_t letter) {
    Handler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Every dispatched byte is logged, handled or not, as the kind's number followed by the
        // letter, such as "1e".
        m_commands.push_back(std::to_string(kind) + static_cast<char>(letter));
        auto it = m_table.find({kind, static_cast<char>(letter)});
        if (it == m_table.end() && kind == -1) {
            // Without prefix mode the tool cannot tell the kind: take the
            // first row of any kind for the letter.
            for (int k : {1, 0, 2})
                if ((it = m_table.find({k, static_cast<char>(letter)})) != m_table.end())
                    break;
        }
        if (it != m_table.end())
            handler = it->second;
    }
    // Run on a copy outside the lock, so the handler may call back into the simulator or replace
    // its own row.
    if (handler)
        handler(*this);
}

void ToolSim::registerDefaults() {
    auto status = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        // Status goes out as hex text, followed by the ']' prompt at the terminal.
        t.sendPacket(statusPacket(c.measurementCount, c.atTerminal, c.expectsPrefix, c.expectsComplement),
                     true);
        if (c.atTerminal)
            t.send("]");
    };
    m_table[{-1, 27}] = status;
    m_table[{-1, '*'}] = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        // The digest is hex text only at the terminal and binary elsewhere.
        t.sendPacket(digestPacket(c.serial, c.firmwareTimes1000, c.hardware, c.systemFlags,
                                  c.calibrationChecksum, c.memoryUsed, c.memorySize, t.toolClock()),
                     c.atTerminal);
        if (c.atTerminal)
            t.send("]");
    };
    m_table[{1, '&'}] = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        t.sendPacket(systemInfoPacket(c.currentCount, c.temperatureCount, c.batteryCount, c.externalCount),
                     c.atTerminal);
        if (c.atTerminal)
            t.send("]");
    };
    auto accel = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        // 'a' and 'A' both answer with this binary accelerometer packet.
        const RawReadings r = simulate(truthCalibration(), c.latitude, c.orientation, c.scheme);
        t.sendPacket(accelPacket(r.accelCounts[0], r.accelCounts[1], r.accelCounts[2], r.temperatureCount),
                     false);
    };
    m_table[{1, 'a'}] = accel;
    m_table[{1, 'A'}] = accel;
    auto measure = [status](ToolSim& t) {
        ToolSimConfig c = t.config();
        // An orientation source that returns a value replaces the configured orientation for this
        // shot, and the value stays in the config afterwards.
        if (c.orientationSource)
            if (const std::optional<ToolOrientation> now = c.orientationSource())
                c.orientation = *now;
        // Leaving the terminal first makes the status report 'S' and send no ']'; it carries the
        // count from before this shot.
        c.atTerminal = false;
        t.setConfig(c);
        status(t);
        c.measurementCount++;
        t.setConfig(c);
        const ToolOrientation measured = t.measuredOrientation(c);
        // Stamped when the measurement ends.
        const uint32_t time = t.toolClock() + c.measurementDelayMs / 1000;
        {
            std::lock_guard<std::recursive_mutex> lock(t.m_mutex);
            // Kept by number with the end time and the orientation actually measured, drift
            // included.
            t.m_measurements[c.measurementCount] = {time, measured};
        }
        // The gyro packet, and the processed result after it, carry the measurement delay, so they
        // become due when the measurement ends.
        t.sendPacket(t.gyroDataPacket(c.measurementCount, time, measured), false, c.measurementDelayMs);
        if (c.sendProcessed) {
            const ExpectedSolution e = expectedSolution(c.latitude, measured);
            t.sendPacket(
                processedDataPacket(time, e.azimuth, e.inclination, e.gravityToolFace, e.gyroToolFace, 0),
                false, c.measurementDelayMs);
        }
    };
    m_table[{1, 'g'}] = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        double q[4];
        orientationQuaternion(c.orientation, q);
        // Quality is fixed at 0.25 and the temperature code is the scheme's.
        t.sendPacket(contGyroUpdatePacket(c.sectionIndex, t.toolClock(), q, 0.25f, c.scheme.temperatureCount),
                     false);
    };
    m_table[{1, 'e'}] = [](ToolSim& t) { t.sendPacket(t.surveySettings(), false); };
    // 'm', 'n', 'o' and 't' all start the same measurement.
    for (char l : {'m', 'n', 'o', 't'})
        m_table[{1, l}] = measure;
    // Kind 2 '[' turns complement pairing on and ']' turns it off; handleByte applies the change
    // from the next byte on.
    auto complement = [](bool on) {
        return [on](ToolSim& t) {
            ToolSimConfig c = t.config();
            c.expectsComplement = on;
            t.setConfig(c);
            if (c.atTerminal)
                t.send(">]");
        };
    };
    m_table[{2, '['}] = complement(true);
    m_table[{2, ']'}] = complement(false);
    auto toTerminal = [](ToolSim& t) {
        ToolSimConfig c = t.config();
        c.atTerminal = true;
        t.setConfig(c);
        t.sendMainPrompt();
    };
    // Kind 0 'r' and the doubled '!' both return to the terminal and send its main prompt.
    m_table[{0, 'r'}] = toTerminal;
    m_table[{2, '!'}] = toTerminal;
}

} // namespace kvsim
