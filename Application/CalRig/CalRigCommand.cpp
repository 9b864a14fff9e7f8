/*
 * Holds one direction's shot count and target angles, all fixed at construction. Each getter reads
 * its field under the record's mutex. The two text getters format the locked value through
 * sFormatFixed with one decimal.
 */
#include "Application/CalRig/CalRigCommand.h"

#include "DeviceLibrary/Support/Convert.h"
#include "DeviceLibrary/Support/MXLock.h"

TCalRigCommand::TCalRigCommand(int32_t iShotCount, double dAzimuth, double dInclination, double dToolFace)
    : m_shotCount(iShotCount), m_azimuth(dAzimuth), m_inclination(dInclination), m_toolFace(dToolFace) {}

std::string TCalRigCommand::sGetAzimuthText() {
    return sFormatFixed(dGetAzimuth(), 1, 8);
}

std::string TCalRigCommand::sGetToolFaceText() {
    return sFormatFixed(dGetToolFace(), 1, 8);
}

int32_t TCalRigCommand::iGetShotCount() {
    return locked(m_mutex, [&] { return m_shotCount; });
}

double TCalRigCommand::dGetAzimuth() {
    return locked(m_mutex, [&] { return m_azimuth; });
}

double TCalRigCommand::dGetInclination() {
    return locked(m_mutex, [&] { return m_inclination; });
}

double TCalRigCommand::dGetToolFace() {
    return locked(m_mutex, [&] { return m_toolFace; });
}
