/*
 * Tracks which of five replies the tool thread awaits, one bool per TQZWaitKind value behind one
 * mutex. Every setter funnels into vSetOnly, which clears all flags and then raises one. The
 * getters read single flags, and bIsWaiting scans all five under one lock.
 */
#include "DeviceLibrary/ToolState/QZWaitingState.h"

#include "DeviceLibrary/Support/MXLock.h"

TQZWaitingState::TQZWaitingState() = default;

void TQZWaitingState::vClear() {
    TMXLock lock(m_waitMutex);
    for (bool& flag : m_abWaiting)
        flag = false;
}

void TQZWaitingState::vSetOnly(int index) {
    // vClear takes and releases the lock itself, so clearing and raising are two locked steps and
    // a reader in between sees no flag. index must lie in 0..4.
    vClear();
    TMXLock lock(m_waitMutex);
    m_abWaiting[index] = true;
}

void TQZWaitingState::vSetWaiting(TQZWaitKind kind) {
    switch (kind) {
    case wkUpdate:
        vSetWaitingForUpdate();
        break;
    case wkLastGyroData:
        vSetWaitingForLastGyroData();
        break;
    case wkMeasurementStart:
        vSetWaitingForMeasurementStart();
        break;
    case wkMeasurementStop:
        vSetWaitingForMeasurementStop();
        break;
    case wkSurveyStop:
        vSetWaitingForSurveyStop();
        break;
    default:
        break;
    }
}

void TQZWaitingState::vSetWaitingForUpdate() {
    vSetOnly(wkUpdate);
}
void TQZWaitingState::vSetWaitingForLastGyroData() {
    vSetOnly(wkLastGyroData);
}
void TQZWaitingState::vSetWaitingForMeasurementStart() {
    vSetOnly(wkMeasurementStart);
}
void TQZWaitingState::vSetWaitingForMeasurementStop() {
    vSetOnly(wkMeasurementStop);
}
void TQZWaitingState::vSetWaitingForSurveyStop() {
    vSetOnly(wkSurveyStop);
}

bool TQZWaitingState::bIsWaitingForUpdate() const {
    return locked(m_waitMutex, [&] { return m_abWaiting[wkUpdate]; });
}

bool TQZWaitingState::bIsWaitingForMeasurementStart() const {
    return locked(m_waitMutex, [&] { return m_abWaiting[wkMeasurementStart]; });
}

bool TQZWaitingState::bIsWaitingForMeasurementStop() const {
    return locked(m_waitMutex, [&] { return m_abWaiting[wkMeasurementStop]; });
}

bool TQZWaitingState::bIsWaitingForSurveyStop() const {
    return locked(m_waitMutex, [&] { return m_abWaiting[wkSurveyStop]; });
}

// The last-gyro-data flag has no getter of its own; only this scan reports it.
bool TQZWaitingState::bIsWaiting() const {
    TMXLock lock(m_waitMutex);
    for (bool flag : m_abWaiting)
        if (flag)
            return true;
    return false;
}
