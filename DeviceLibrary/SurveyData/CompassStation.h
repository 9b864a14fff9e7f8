#pragma once
// The live orientation of the tool as last reported, with its temperature and
// depth: one process-wide instance. The tool thread's survey actions write it
// after every accelerometer update, continuous update and north-seeking
// measurement; the GUI thread reads it. Every update and every reader holds
// the instance's mutex, so a reader never sees half an update.

#include <memory>

#include "DeviceLibrary/SurveyData/StationOrientation.h"
#include "Platform/Mutex.h"

class TCompassStation : public TStationOrientation {
public:
    /// The process-wide instance, created on first use.
    static TCompassStation* pGetInstance();
    /// Frees the instance (program end).
    static void vDestroyInstance();

    TCompassStation();
    TCompassStation(const TCompassStation&) = delete;
    TCompassStation& operator=(const TCompassStation&) = delete;

    /// A gyro update: azimuth, gyro tool face and the azimuth offset.
    void vUpdateAzimuth(double azimuth, double azimuthOffset, double gyroTF);
    /// An accelerometer update with the temperature (deg C).
    void vUpdateInclinationAndTemperature(double inclination, double inclinationOffset, double gravTF,
                                          double toolfaceOffset, double temperature);
    /// An accelerometer update without temperature.
    void vUpdateInclination(double inclination, double inclinationOffset, double gravTF,
                            double toolfaceOffset);
    void vSetDepth(double depth);

    bool bIsGyroUpdated() const;
    bool bIsValid() const;
    double dGetTemperature() const;
    double dGetDepth() const;
    /// A consistent copy of the orientation part, taken under the mutex.
    TStationOrientation GetOrientation() const;

    // Readers of the orientation, each under the mutex.
    double dGetAzimuth() const;
    double dGetInclination() const;
    double dGetCorrectedAzimuth() const;
    double dGetCorrectedInclination() const;
    double dGetGyroTF() const;
    double dGetGravTF() const;
    double dGetCorrectedGyroTF() const;
    double dGetCorrectedGravTF() const;
    double dGetAzimuthOffset() const;
    double dGetInclinationOffset() const;
    double dGetToolfaceOffset() const;

    /// The mutex that guards the station, for readers that take several values.
    TMutex& GetMutex() const { return m_mutex; }

private:
    mutable TMutex m_mutex;
    bool m_gyroUpdated = false;
    bool m_valid = false;
    double m_temperature = 0;
    double m_depth = 0;
};
