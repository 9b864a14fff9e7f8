/*
 * Stores the last system readings behind one mutex. Each setter writes its pair, and each getter
 * copies one value, under that lock, so a pair set together is never seen half-written.
 */
#include "DeviceLibrary/ToolState/QZSystemInfo.h"

#include <cmath>

#include "DeviceLibrary/Support/MXLock.h"

// Unset means within 0.1 of 99999: 99999.05 reads as unset, while 99998.8 counts as a real
// reading.
bool TQZSystemInfo::bIsSet(double value) {
    return std::fabs(value - 99999.0) > 0.1;
}

void TQZSystemInfo::vReset() {
    TMXLock lock(m_mutex);
    m_externalVoltage = 99999.0;
    m_batteryVoltage = 99999.0;
    m_current = 99999.0;
    m_temperature = 99999.0;
}

void TQZSystemInfo::vSetVoltages(double external, double battery) {
    TMXLock lock(m_mutex);
    m_externalVoltage = external;
    m_batteryVoltage = battery;
}

void TQZSystemInfo::vSetCurrentAndTemperature(double current, double temperature) {
    TMXLock lock(m_mutex);
    m_current = current;
    m_temperature = temperature;
}

double TQZSystemInfo::dGetExternalVoltage() const {
    return locked(m_mutex, [&] { return m_externalVoltage; });
}

double TQZSystemInfo::dGetBatteryVoltage() const {
    return locked(m_mutex, [&] { return m_batteryVoltage; });
}

double TQZSystemInfo::dGetCurrent() const {
    return locked(m_mutex, [&] { return m_current; });
}

double TQZSystemInfo::dGetTemperature() const {
    return locked(m_mutex, [&] { return m_temperature; });
}
