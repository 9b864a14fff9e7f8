#pragma once
// Helpers of the rig tests (header only; the including test links the rig
// client and the simulators): a simulated rig on a free loopback port with
// short waits, the moves it received, and the lines of a client's rig log.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Application/CalRig/CalRigCommunicator.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/TcpClient.h"
#include "support/TestSupport.h"
#include "tools/sim/Rig/RigSim.h"

namespace kvtest {

/// Waits for tests: a move does not pause (the pause has a test of its
/// own). The simulated rig answers at once and a read ends with the reply,
/// so its time-out (real time) is one a loaded machine cannot reach.
inline TCalRigTimings fastRigTimings() {
    TCalRigTimings t;
    t.connectTimeoutMs = 2000;
    t.readTimeoutMs = 20000;
    t.moveSettleMs = 0;
    return t;
}

/// For a rig that does not answer: a read gives up after 400 ms, well before
/// a late reply of the simulated rig (fastRigConfig) comes.
inline TCalRigTimings shortReadRigTimings() {
    TCalRigTimings t = fastRigTimings();
    t.readTimeoutMs = 400;
    return t;
}

/// A simulated rig on a free loopback port whose moves take no time.
inline kvsim::RigSimConfig fastRigConfig() {
    kvsim::RigSimConfig config;
    config.port = 0;
    config.moveTimeMs = 0;
    config.lateReplyMs = 1000;
    return config;
}

/// The moves the simulated rig received, in order: (axis, target).
inline std::vector<std::pair<uint16_t, double>> setPositionMoves(const kvsim::RigSim& rig) {
    std::vector<std::pair<uint16_t, double>> moves;
    for (const kvsim::RigRequest& r : rig.requests())
        if (r.type == kvsim::RigSim::TYPE_SET_POSITION)
            moves.emplace_back(r.axis, r.target);
    return moves;
}

/// The rig log's lines from the level tag on (":Info:Getting Position"),
/// once everything queued has been written; raw lines are left out.
inline std::vector<std::string> rigLogLines(TCalRigCommunicator& rig) {
    TLogFile* log = rig.pGetRigLog();
    waitUntil([log] { return log->iQueuedLines() == 0; });
    const std::string text = readAll(log->sGetCurrentFileName());
    std::vector<std::string> lines;
    for (const std::string& line : plat::splitLines(text))
        if (line.size() > 52 && line[52] == ':')
            lines.push_back(line.substr(52));
    return lines;
}

/// True when the wanted lines appear in the log in this order (others may
/// come between them).
inline bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    auto it = lines.begin();
    for (const std::string& w : wanted) {
        it = std::find(it, lines.end(), w);
        if (it == lines.end())
            return false;
        ++it;
    }
    return true;
}

/// A link whose failures the test sets, for what a real socket cannot stage
/// on demand: sending fails, or closing does not take effect.
class ScriptedLink : public plat::ITcpClient {
public:
    void connect(const std::string&, int32_t, uint32_t) override { open = true; }
    void close() override {
        ++closeCalls;
        if (!stuckOpen)
            open = false;
    }
    bool connected() override { return open; }
    void sendAll(const uint8_t*, size_t, uint32_t) override {
        if (failSend)
            throw plat::ENetClosed("Broken pipe");
    }
    void readExact(uint8_t*, size_t, uint32_t) override { throw plat::ENetTimeout("Read timed out"); }

    bool open = false;
    bool failSend = false;
    bool stuckOpen = false;
    int closeCalls = 0;
};

/// The lines joined for a failure message.
inline std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out;
}

} // namespace kvtest
