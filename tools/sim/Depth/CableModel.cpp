/*
 * Keeps one cable state under a mutex and moves the depth lazily: each now() adds speed times the
 * time elapsed since the stored timestamp, unless frozen, and restamps. setSpeed and setFrozen
 * call now() first, so the old speed is counted up to that moment. set and setDepth restamp
 * instead, so no movement before them is added.
 */
#include "tools/sim/Depth/CableModel.h"

#include "Platform/Clock.h"

namespace kvsim {

CableModel::CableModel() : m_atMs(plat::clock().nowMs()) {}

void CableModel::set(const CableState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state = state;
    m_atMs = plat::clock().nowMs();
}

void CableModel::setDepth(double depthM) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.depthM = depthM;
    m_atMs = plat::clock().nowMs();
}

void CableModel::setSpeed(double speedMPerMin) {
    now();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.speedMPerMin = speedMPerMin;
}

void CableModel::setTension(double tensionKg) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_state.tensionKg = tensionKg;
}

void CableModel::setFrozen(bool frozen) {
    now();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frozen = frozen;
}

// Example: at 30 m/min, 2000 ms after the last stamp, the depth gains 30 * 2000 / 60000 = 1 m.
CableState CableModel::now() {
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t at = plat::clock().nowMs();
    if (!m_frozen)
        m_state.depthM += m_state.speedMPerMin * static_cast<double>(at - m_atMs) / 60000.0;
    m_atMs = at;
    return m_state;
}

} // namespace kvsim
