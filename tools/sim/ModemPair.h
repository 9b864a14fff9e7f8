#pragma once
// The simulated wireline modem pair in front of a simulated device (the
// tool): bytes pass through both ways, except that "+++" and a letter, sent
// after a quiet spell (the guard time, on plat::clock()), is a command for
// the modems:
//
//   S   both status blocks, uphole first, in the form of each modem's firmware
//   Z   sleep: both modems acknowledge, then nothing passes
//   R   wake: acknowledged at once; the powered tool's prompt follows
//   O o the downhole modem powers the tool (which then shows its prompt) /
//       stops powering it
//   G g tool power level 26.5 V / 12 V
//
// Firmware decides the block's form: below 1.006 a block ends with the
// serial-number line; from 1.006 on with a terminating line ("+" uphole,
// "-" downhole); "Rev 1.0" is the first revision's short block. Variants:
// the line or the link reported down (no downhole block), silent modems (no
// answer to any command), and no modems at all (the tool itself answers the
// escape: '>', and for 'S' its echo "S=" and ']' once '!' is typed).
// Thread-safe; the answers go out through the output with the pair's delays.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/sim/SimDevice.h"

namespace kvsim {

/// One modem as its status lines report it.
struct SimModem {
    /// Firmware version as the modem prints it; "Rev 1.0" for the first
    /// revision.
    std::string firmware = "1.008";
    double hardware = 3.0;
    std::string serial;
    double temperature = 23.5;
    double voltage = 24.0;
    double quality = 97.5;
    int32_t uptime = 3600;
    char attenuationType = 'A'; ///< 'A' auto, 'M' manual
    int32_t attenuationLevel = 12;
    int32_t bootloader = 7;
};

/// What the downhole modem's power-on command does to the tool.
enum class PowerOn {
    Powers,         ///< the tool comes up and shows its prompt after toolStartMs
    NoEffect,       ///< the command is taken, the tool stays unpowered
    ResetsDownhole, ///< the load browns the downhole modem out: it restarts
                    ///< (its uptime from 0) and the tool stays unpowered
};

struct ModemPairConfig {
    /// false: no modems; the line runs straight to the device.
    bool present = true;
    /// The modems pass bytes but answer no command.
    bool silent = false;
    SimModem uphole{"1.008", 3.0, "W12-3456", 23.5, 24.0, 97.5, 3600, 'A', 12, 7};
    SimModem downhole{"1.008", 3.0, "W12-3457", 41.0, 12.0, 96.0, 3590, 'M', 20, 7};
    /// The uphole modem's view of the wireline: "LIVE", "OPEN", "SHORTED", ...
    std::string lineState = "LIVE";
    /// The link between the modems is up.
    bool linkOn = true;
    std::string modulation = "QPSK";
    double minVoltage = 10.5;
    bool toolPowered = true;
    /// The tool runs on its own batteries: it answers while the downhole
    /// modem does not power it.
    bool toolBatteries = false;
    /// The downhole modem sends its status block (false: only the uphole
    /// one comes, as from a downhole modem that cannot be heard).
    bool downholeAnswers = true;
    bool highPowerLevel = true;
    /// The downhole modem reports its tool power voltage as "Invalid".
    bool toolPowerInvalid = false;
    /// Quiet time before "+++" that makes it an escape.
    uint32_t guardMs = 2000;
    /// Delay of the downhole modem's answers behind the uphole modem's.
    uint32_t downholeDelayMs = 300;
    /// From waking (or powering) to the tool's prompt.
    uint32_t toolStartMs = 1500;
    PowerOn powerOn = PowerOn::Powers;
};

class ModemPair : public SimDevice {
public:
    /// The device behind the pair; its output is taken over for the pair's
    /// lifetime (the device must outlive the pair).
    explicit ModemPair(SimDevice& device, ModemPairConfig config = {});
    ~ModemPair() override;
    ModemPair(const ModemPair&) = delete;
    ModemPair& operator=(const ModemPair&) = delete;

    void setOutput(Output out) override;
    void receive(const std::string& bytes) override;

    ModemPairConfig config();
    void setConfig(const ModemPairConfig& config);
    /// Command letters the modems (or, without modems, the tool) took, in order.
    std::string commands();
    bool sleeping();

    /// The status block of each modem as sent for 'S'.
    std::string upholeBlock();
    std::string downholeBlock();

    static constexpr double HIGH_POWER_VOLTS = 26.4;
    static constexpr double LOW_POWER_VOLTS = 12.1;

private:
    struct Send {
        std::string bytes;
        uint32_t delayMs;
    };
    void handleByte(uint8_t b, std::vector<Send>& out, std::string& toDevice);
    void command(uint8_t letter, std::vector<Send>& out);
    void noModemCommand(uint8_t letter, std::vector<Send>& out);
    bool passes() const;
    std::string upholeBlockLocked() const;
    std::string downholeBlockLocked() const;
    void fromDevice(const std::string& bytes, uint32_t delayMs);

    SimDevice& m_device;
    std::recursive_mutex m_mutex;
    ModemPairConfig m_config;
    Output m_output;
    std::string m_commands;
    bool m_sleeping = false;
    int64_t m_lastRxMs;
    int m_plus = 0;              ///< '+' of an escape seen so far
    bool m_awaitingBang = false; ///< no modems: the tool waits for '!' after "S="
};

} // namespace kvsim
