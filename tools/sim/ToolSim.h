#pragma once
// The simulated tool: the tool's side of the link, byte in, bytes out, with
// no transport of its own (MemoryLink, a pseudo-terminal or the fake D2XX
// driver carry its bytes). It decodes one's-complement pairs (checking each
// complement) and command prefixes the way the tool expects them, looks each
// command up in a table and answers with the tool's packets. Faults can be
// switched on for the next packets. Thread-safe.
//
// Commands played (kind: 0 terminal, 1 survey, 2 control doubled, -1 bare):
//   ESC (bare, any mode)   status packet in hex text (+ ']' at the terminal)
//   '*' (bare)             digest header: hex text + ']' at the terminal, else binary
//   1 '&'                  system information: hex text + ']' at the terminal, else binary
//   1 'a' / 1 'A'          accelerometer packet (binary)
//   1 'g'                  continuous gyro update (binary)
//   1 'e'                  survey settings (binary)
//   1 'm' 'n' 'o' 't'      measurement: status packet now, gyro data after the
//                          measurement delay (binary, version 5 unless set),
//                          then the processed result when sendProcessed
//   2 '[' / 2 ']'          one's-complement reception on / off, answered ">]"
//                          at the terminal
//   0 'r'                  back to the terminal: "[000]>"
//   2 '!'                  abort: leaves the terminal's survey mode, "[000]>"
// Later work adds rows to the table (registerCommand).

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/sim/ForwardModel.h"
#include "tools/sim/SimDevice.h"

namespace kvsim {

enum class Fault {
    None,
    Silent,         ///< no answer at all
    StallMidPacket, ///< half of the packet, then nothing
    BadCrc,         ///< a CRC that does not match
    CrcLowFirst,    ///< the CRC stored low byte first (accepted by the program)
    OversizeLength, ///< a length field far beyond any reader's buffer
};

struct ToolSimConfig {
    std::string serial = "QZ1-0001";
    uint16_t firmwareTimes1000 = 2150;
    uint16_t hardware = 3;
    uint32_t systemFlags = 0;
    int32_t calibrationChecksum = 0x1234;
    uint32_t memoryUsed = 1000;
    uint32_t memorySize = 4000;
    uint32_t toolTime = 1700000000;
    uint16_t measurementCount = 0;
    bool atTerminal = true;
    bool expectsPrefix = true;
    bool expectsComplement = true;
    // System information converter counts.
    uint16_t currentCount = 100, temperatureCount = 2000, batteryCount = 1000, externalCount = 2500;
    // Accelerometer readings.
    uint32_t accel[3] = {2147483648u, 2147483648u, 2147483648u + 5084005u};
    uint16_t accelTemperature = 2048;
    // Gyro data: the truth the measurement is made from.
    ToolOrientation orientation{};
    double latitude = 0.9;
    MeasurementScheme scheme{};
    int gyroVersion = 5;
    char gyroLetter = 'N';
    uint32_t measurementDelayMs = 200;
    bool sendProcessed = false;
};

class ToolSim : public SimDevice {
public:
    /// Where the tool's bytes go: the bytes and a delay (ms) from now.
    using Output = std::function<void(const std::string& bytes, uint32_t delayMs)>;
    /// A command handler: returns nothing, answers through send().
    using Handler = std::function<void(ToolSim&)>;

    explicit ToolSim(ToolSimConfig config = {});

    void setOutput(Output out) override;
    /// Bytes the program sent.
    void receive(const std::string& bytes) override;

    /// Applies fault to the next `count` packets (0: until cleared).
    void setFault(Fault fault, int count = 0);
    Fault currentFault();
    /// Adds or replaces a command (kind -1: sent without prefix).
    void registerCommand(int kind, char letter, Handler handler);

    /// Answers through the output (handlers use these).
    void send(const std::string& bytes, uint32_t delayMs = 0);
    /// Sends a binary packet, or its hex text, with the current fault.
    void sendPacket(std::vector<uint8_t> packet, bool hexText, uint32_t delayMs = 0);

    ToolSimConfig config();
    void setConfig(const ToolSimConfig& config);
    /// Commands decoded so far, as "<kind><letter>" ("1&", "-1*", "2[").
    std::vector<std::string> commands();
    /// Complement pairs that did not check.
    int complementErrors();

    /// The gyro data packet of the current configuration.
    std::vector<uint8_t> gyroDataPacket();

private:
    void handleByte(uint8_t b);
    void dispatch(int kind, uint8_t letter);
    void registerDefaults();

    std::recursive_mutex m_mutex;
    ToolSimConfig m_config;
    Output m_output;
    std::map<std::pair<int, char>, Handler> m_table;
    std::vector<std::string> m_commands;
    Fault m_fault = Fault::None;
    int m_faultCount = 0;
    int m_complementErrors = 0;
    // Decoder state.
    bool m_haveComplement = false;
    uint8_t m_complement = 0;
    int m_pendingPrefix = -1;  // 0 or 1 after a prefix byte
    int m_pendingControl = -1; // a byte that may be doubled
};

} // namespace kvsim
