#pragma once
// The cable as a simulated depth unit measures it: depth, speed and tension,
// the depth moving with the speed on plat::clock() time. Speed is signed:
// positive runs in (down the hole), negative pulls out. Thread-safe.

#include <cstdint>
#include <mutex>

namespace kvsim {

struct CableState {
    double depthM = 0.0;
    double speedMPerMin = 0.0; ///< positive down, negative up
    double tensionKg = 0.0;
};

class CableModel {
public:
    CableModel();
    void set(const CableState& state);
    void setDepth(double depthM);
    void setSpeed(double speedMPerMin);
    void setTension(double tensionKg);
    /// Holds the depth still whatever the speed (a test that compares exact
    /// replies while its clock runs).
    void setFrozen(bool frozen);
    /// The state now, the depth moved on by the speed since the last call.
    CableState now();

private:
    std::mutex m_mutex;
    CableState m_state;
    int64_t m_atMs;
    bool m_frozen = false;
};

} // namespace kvsim
