#pragma once
// A simulated serial depth unit on a pseudo-terminal: the program opens the
// slave side as the unit's serial port. The polled models (AMD2A040, WDT)
// answer each "D" with a reply line; the streaming model (603 series) sends a
// line every period of its own accord. The unit can be made silent, switched
// between metric and imperial units, made to send a burst, or made to
// disappear (the pseudo-terminal closes, as an unplugged adapter does).
// Times (reply delay, stream period) run on plat::clock(). Thread-safe.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "tools/sim/Depth/CableModel.h"

namespace kvsim {

enum class SerialEncoderModel { Amd2a040, Benchmark603, Wdt };

/// Units of the unit's lines: depth and speed in metres (else feet),
/// tension in pounds (else kilograms; the WDT sends no tension).
struct SerialEncoderUnits {
    bool metric = true;
    bool pounds = false;
};

class SerialEncoderSim {
public:
    explicit SerialEncoderSim(SerialEncoderModel model);
    ~SerialEncoderSim();
    SerialEncoderSim(const SerialEncoderSim&) = delete;
    SerialEncoderSim& operator=(const SerialEncoderSim&) = delete;

    /// The model named on a command line: "amd2a040", "603" or "wdt".
    static bool modelFromName(const std::string& name, SerialEncoderModel& model);

    /// The reply or line the model sends for a state (terminator included).
    static std::string amd2a040Reply(const CableState& state, SerialEncoderUnits units,
                                     bool statusPiece = false);
    static std::string benchmark603Line(const CableState& state, SerialEncoderUnits units);
    static std::string wdtReply(const CableState& state, SerialEncoderUnits units);

    /// Opens the pseudo-terminal and starts serving; false (with error()) on
    /// failure.
    bool start();
    void stop();
    /// The slave side ("/dev/pts/N") that the program opens.
    const std::string& slavePath() const { return m_slavePath; }
    const std::string& error() const { return m_error; }
    SerialEncoderModel model() const { return m_model; }

    CableModel& cable() { return m_cable; }
    void setUnits(SerialEncoderUnits units);
    SerialEncoderUnits units() const;
    /// A silent unit neither answers polls nor streams.
    void setSilent(bool silent) { m_silent = silent; }
    void setReplyDelayMs(uint32_t ms) { m_replyDelayMs = ms; }
    void setStreamPeriodMs(uint32_t ms) { m_streamPeriodMs = ms == 0 ? 1 : ms; }
    /// The AMD2A040 puts an "s" piece before the depth.
    void setStatusPiece(bool on) { m_statusPiece = on; }

    /// The line the unit would send now.
    std::string currentReply();
    /// Sends bytes as they are, at once.
    void send(const std::string& bytes);
    /// Sends at least this many bytes at once: the unit's current line over
    /// and over, as a backlog arrives after a stall.
    void sendBurst(size_t bytes);
    /// Closes the pseudo-terminal: the program's port sees the device gone.
    void vanish();

    uint64_t polls() const { return m_polls.load(); }
    uint64_t linesSent() const { return m_lines.load(); }
    uint64_t bytesWritten() const { return m_bytesWritten.load(); }

private:
    struct Pending {
        int64_t dueMs;
        std::string bytes;
        bool line;
    };
    void run();
    void queue(int64_t dueMs, std::string bytes, bool line);
    bool writeAll(const std::string& bytes);
    void closeTerminal();

    const SerialEncoderModel m_model;
    CableModel m_cable;
    mutable std::mutex m_mutex; ///< guards units and the pending queue
    SerialEncoderUnits m_units;
    std::deque<Pending> m_pending;
    std::atomic<bool> m_silent{false};
    std::atomic<uint32_t> m_replyDelayMs{0};
    std::atomic<uint32_t> m_streamPeriodMs{100};
    std::atomic<bool> m_statusPiece{false};
    std::atomic<bool> m_vanish{false};
    std::atomic<uint64_t> m_polls{0};
    std::atomic<uint64_t> m_lines{0};
    std::atomic<uint64_t> m_bytesWritten{0};

    int m_master = -1;
    int m_slaveKeep = -1; ///< keeps the slave in raw mode while nobody has it open
    std::string m_slavePath;
    std::string m_error;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace kvsim
