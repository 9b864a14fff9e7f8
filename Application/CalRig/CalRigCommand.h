#pragma once
// The rig target of one test direction: how many shots the direction needs
// and the azimuth, inclination and tool face (degrees) the rig is moved to.
// Built on the GUI thread, read by the collection thread: every field under
// the record's own mutex.

#include <cstdint>
#include <string>

#include "Platform/Mutex.h"

class TCalRigCommand {
public:
    TCalRigCommand(int32_t iShotCount, double dAzimuth, double dInclination, double dToolFace);
    TCalRigCommand(const TCalRigCommand&) = delete;
    TCalRigCommand& operator=(const TCalRigCommand&) = delete;

    /// Fixed-point text with one decimal (up to 8 significant digits): 180.0.
    std::string sGetAzimuthText();
    std::string sGetToolFaceText();

    int32_t iGetShotCount();
    double dGetAzimuth();
    double dGetInclination();
    double dGetToolFace();

private:
    TMutex m_mutex;
    int32_t m_shotCount;
    double m_azimuth;
    double m_inclination;
    double m_toolFace;
};
