/*
 * Implements the live orientation record as one lazily created instance whose creation and
 * destruction share their own mutex, while every update and reader locks the station's mutex. A
 * gyro update replaces azimuth and gyro tool face and keeps the inclination and tool-face offsets.
 * An accelerometer update replaces inclination and gravity tool face and keeps the azimuth offset.
 * m_gyroUpdated records which kind of update came last.
 */
#include "DeviceLibrary/SurveyData/CompassStation.h"

#include "DeviceLibrary/Support/MXLock.h"

namespace {

// Function-local statics are built on first call, so the mutex exists before any pGetInstance call
// locks it, whatever the order of static initialisation.
TMutex& creationMutex() {
    static TMutex mutex;
    return mutex;
}

std::unique_ptr<TCompassStation>& instance() {
    static std::unique_ptr<TCompassStation> station;
    return station;
}

} // namespace

TCompassStation* TCompassStation::pGetInstance() {
    // Locking makes the check and the creation one step, so two threads calling at once get the
    // same instance; a pointer taken before vDestroyInstance is not valid after it.
    TMXLock lock(creationMutex());
    if (!instance())
        instance() = std::make_unique<TCompassStation>();
    return instance().get();
}

void TCompassStation::vDestroyInstance() {
    TMXLock lock(creationMutex());
    instance().reset();
}

TCompassStation::TCompassStation() = default;

void TCompassStation::vUpdateAzimuth(double azimuth, double azimuthOffset, double gyroTF) {
    TMXLock lock(m_mutex);
    vSetAzimuth(azimuth);
    vSetGyroTF(gyroTF);
    // Only the azimuth offset is new; the qualified calls read the other two offsets straight from
    // the base class, not through this class's locking readers, so vSetOffsets keeps them as they
    // were.
    vSetOffsets(azimuthOffset, TStationOrientation::dGetInclinationOffset(),
                TStationOrientation::dGetToolfaceOffset());
    // True only until the next accelerometer update clears it; m_valid is set by both kinds of
    // update and cleared by none here.
    m_gyroUpdated = true;
    m_valid = true;
}

void TCompassStation::vUpdateInclinationAndTemperature(double inclination, double inclinationOffset,
                                                       double gravTF, double toolfaceOffset,
                                                       double temperature) {
    TMXLock lock(m_mutex);
    vUpdateInclination(inclination, inclinationOffset, gravTF, toolfaceOffset);
    // Written under the same lock as the angles, so a reader holding the mutex sees the
    // temperature and angles of one update together.
    m_temperature = temperature;
}

void TCompassStation::vUpdateInclination(double inclination, double inclinationOffset, double gravTF,
                                         double toolfaceOffset) {
    TMXLock lock(m_mutex);
    vSetAccelAngles(inclination, gravTF);
    // The reverse of vUpdateAzimuth: the current azimuth offset is kept and the inclination and
    // tool-face offsets are replaced.
    vSetOffsets(TStationOrientation::dGetAzimuthOffset(), inclinationOffset, toolfaceOffset);
    m_gyroUpdated = false;
    m_valid = true;
}

void TCompassStation::vSetDepth(double depth) {
    locked(m_mutex, [&] { m_depth = depth; });
}

bool TCompassStation::bIsGyroUpdated() const {
    return locked(m_mutex, [&] { return m_gyroUpdated; });
}

bool TCompassStation::bIsValid() const {
    return locked(m_mutex, [&] { return m_valid; });
}

double TCompassStation::dGetTemperature() const {
    return locked(m_mutex, [&] { return m_temperature; });
}

double TCompassStation::dGetDepth() const {
    return locked(m_mutex, [&] { return m_depth; });
}

TStationOrientation TCompassStation::GetOrientation() const {
    // Copies only the TStationOrientation part, whole under the lock, so its angles and offsets
    // come from one update; the flags, temperature and depth are not in the copy.
    return locked(m_mutex, [&] { return static_cast<const TStationOrientation&>(*this); });
}

// Each expansion defines a reader that locks m_mutex and returns the base class's value of the
// same name, e.g. KV_COMPASS_READER(dGetAzimuth) defines TCompassStation::dGetAzimuth returning
// TStationOrientation::dGetAzimuth() under the lock.
#define KV_COMPASS_READER(Name)                                                                              \
    double TCompassStation::Name() const {                                                                   \
        TMXLock lock(m_mutex);                                                                               \
        return TStationOrientation::Name();                                                                  \
    }

KV_COMPASS_READER(dGetAzimuth)
KV_COMPASS_READER(dGetInclination)
KV_COMPASS_READER(dGetCorrectedAzimuth)
KV_COMPASS_READER(dGetCorrectedInclination)
KV_COMPASS_READER(dGetGyroTF)
KV_COMPASS_READER(dGetGravTF)
KV_COMPASS_READER(dGetCorrectedGyroTF)
KV_COMPASS_READER(dGetCorrectedGravTF)
KV_COMPASS_READER(dGetAzimuthOffset)
KV_COMPASS_READER(dGetInclinationOffset)
KV_COMPASS_READER(dGetToolfaceOffset)

#undef KV_COMPASS_READER
