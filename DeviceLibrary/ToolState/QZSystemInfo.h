#pragma once
// The tool's system information as last read: external and battery voltage
// (V), current (mA), temperature (degrees Celsius). 99999 marks an unset
// value, compared with an absolute tolerance of 0.1. Own mutex.

#include "Platform/Mutex.h"

class TQZSystemInfo {
public:
    TQZSystemInfo() { vReset(); }
    TQZSystemInfo(const TQZSystemInfo&) = delete;
    TQZSystemInfo& operator=(const TQZSystemInfo&) = delete;

    void vReset();
    void vSetVoltages(double external, double battery);
    void vSetCurrentAndTemperature(double current, double temperature);
    double dGetExternalVoltage() const;
    double dGetBatteryVoltage() const;
    double dGetCurrent() const;
    double dGetTemperature() const;

    static bool bIsSet(double value);

private:
    mutable TMutex m_mutex;
    double m_externalVoltage = 99999.0;
    double m_batteryVoltage = 99999.0;
    double m_current = 99999.0;
    double m_temperature = 99999.0;
};
