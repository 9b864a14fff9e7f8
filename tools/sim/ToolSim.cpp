#include "tools/sim/ToolSim.h"

#include <utility>

#include "tools/sim/SimPackets.h"

namespace kvsim {

ToolSim::ToolSim(ToolSimConfig config) : m_config(std::move(config)) {
    registerDefaults();
    registerTerminal();
}

void ToolSim::setOutput(Output out) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_output = std::move(out);
}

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
    m_table[{kind, letter}] = std::move(handler);
}

ToolSimConfig ToolSim::config() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_config;
}

void ToolSim::setConfig(const ToolSimConfig& config) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_config = config;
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
        if (m_fault == Fault::Silent)
            return;
        out = m_output;
    }
    if (out && !bytes.empty())
        out(bytes, delayMs);
}

void ToolSim::sendPacket(std::vector<uint8_t> packet, bool hexText, uint32_t delayMs) {
    Fault fault;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        fault = m_fault;
        if (fault != Fault::None && m_faultCount > 0 && --m_faultCount == 0)
            m_fault = Fault::None;
    }
    const size_t n = packet.size();
    switch (fault) {
    case Fault::Silent:
        return;
    case Fault::BadCrc:
        packet[n - 1] ^= 0x5A;
        break;
    case Fault::CrcLowFirst:
        std::swap(packet[n - 2], packet[n - 1]);
        break;
    case Fault::OversizeLength:
        packet[2] = 0xF0;
        packet[3] = 0xFF;
        break;
    default:
        break;
    }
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
    ToolSimConfig c = config();
    static const CALIBRATION_DATA calibration = makeTestCalibration();
    const RawReadings readings = simulate(calibration, c.latitude, c.orientation, c.scheme);
    return gyroPacket(readings, c.gyroVersion, c.gyroLetter, static_cast<uint16_t>(c.measurementCount),
                      c.toolTime);
}

void ToolSim::receive(const std::string& bytes) {
    for (char c : bytes)
        handleByte(static_cast<uint8_t>(c));
}

void ToolSim::handleByte(uint8_t raw) {
    uint8_t b = raw;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        const bool inputAsItComes = m_input && (m_input->raw || m_input->plain);
        if (m_config.expectsComplement && !inputAsItComes) {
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
    if (takeInput(b))
        return;
    // ESC, '*' and the wake-up CR are always bare.
    if (b == 27 || b == '*' || b == '\r') {
        {
            std::lock_guard<std::recursive_mutex> lock(m_mutex);
            m_pendingPrefix = m_pendingControl = -1;
        }
        dispatch(-1, b);
        return;
    }
    int kind = -2;
    uint8_t letter = b;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_config.expectsPrefix) {
            kind = -1;
        } else if (m_pendingPrefix >= 0) {
            kind = m_pendingPrefix;
            m_pendingPrefix = -1;
        } else if (m_pendingControl >= 0) {
            if (m_pendingControl == b) {
                kind = 2;
                m_pendingControl = -1;
            } else {
                m_pendingControl = -1;
            }
        }
        if (kind == -2) {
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
    if (handler)
        handler(*this);
}

void ToolSim::registerDefaults() {
    auto status = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        t.sendPacket(statusPacket(c.measurementCount, c.atTerminal, c.expectsPrefix, c.expectsComplement),
                     true);
        if (c.atTerminal)
            t.send("]");
    };
    m_table[{-1, 27}] = status;
    m_table[{-1, '*'}] = [](ToolSim& t) {
        const ToolSimConfig c = t.config();
        t.sendPacket(digestPacket(c.serial, c.firmwareTimes1000, c.hardware, c.systemFlags,
                                  c.calibrationChecksum, c.memoryUsed, c.memorySize, c.toolTime),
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
        t.sendPacket(accelPacket(c.accel[0], c.accel[1], c.accel[2], c.accelTemperature), false);
    };
    m_table[{1, 'a'}] = accel;
    m_table[{1, 'A'}] = accel;
    auto measure = [status](ToolSim& t) {
        ToolSimConfig c = t.config();
        c.atTerminal = false;
        t.setConfig(c);
        status(t);
        c.measurementCount++;
        t.setConfig(c);
        t.sendPacket(t.gyroDataPacket(), false, c.measurementDelayMs);
        if (c.sendProcessed)
            t.sendPacket(processedDataPacket(), false, c.measurementDelayMs);
    };
    m_table[{1, 'g'}] = [](ToolSim& t) { t.sendPacket(contGyroUpdatePacket(0), false); };
    m_table[{1, 'e'}] = [](ToolSim& t) { t.sendPacket(surveySettingsPacket(), false); };
    for (char l : {'m', 'n', 'o', 't'})
        m_table[{1, l}] = measure;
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
    m_table[{0, 'r'}] = toTerminal;
    m_table[{2, '!'}] = toTerminal;
}

} // namespace kvsim
