/*
 * Simulated encoder whose state (depth, hold and connected flags) changes only under m_stateLock.
 * Each read reports the current depth and then advances it by STEP_M unless held, so released
 * reads give 0, 0.5, 1.0 and so on; connect and disconnect both put it back on hold.
 */
#include "DeviceLibrary/DepthCollection/TestEncoder.h"

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/Support/MXLock.h"

TTestEncoder::TTestEncoder() {
    vSetName("TEST ENCODER");
}

bool TTestEncoder::bReadPoint(TDepthPoint& point) {
    TMXLock lock(m_stateLock);
    // The point is reset first so that no field from a previous read is carried over.
    point = TDepthPoint();
    point.depth = m_depth;
    point.text = "TEST";
    point.speed = m_hold ? 0.0 : SPEED_M_PER_MIN;
    if (!m_hold)
        m_depth += m_step;
    return true;
}

bool TTestEncoder::bConnect(const std::string&) {
    TMXLock lock(m_stateLock);
    m_connected = true;
    m_hold = true;
    return true;
}

bool TTestEncoder::bDisconnect() {
    TMXLock lock(m_stateLock);
    m_connected = false;
    m_hold = true;
    return true;
}

bool TTestEncoder::bIsConnected() {
    return locked(m_stateLock, [&] { return m_connected; });
}

void TTestEncoder::vSetHold(bool hold) {
    locked(m_stateLock, [&] { m_hold = hold; });
}

bool TTestEncoder::bIsHeld() {
    return locked(m_stateLock, [&] { return m_hold; });
}

double TTestEncoder::dGetDepth() {
    return locked(m_stateLock, [&] { return m_depth; });
}
