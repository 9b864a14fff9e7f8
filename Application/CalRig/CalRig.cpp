/*
 * Formats and guards the rig's three stored axis positions. Every getter and setter holds the
 * record's mutex for its single read or write. The text getters read through those getters and
 * then format the value with sPositionText.
 */
#include "Application/CalRig/CalRig.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Text.h"

std::string TCalRig::sPositionText(double dPosition) {
    // The comparison uses a 0.1 tolerance, so 99999.05 also reads as "Not Set".
    if (plat::sameValue(dPosition, NOT_SET, 0.1))
        return "Not Set";
    return plat::formatFloat("000.000", dPosition);
}

std::string TCalRig::sGetAzimuthText() {
    return sPositionText(dGetAzimuth());
}

std::string TCalRig::sGetDipText() {
    return sPositionText(dGetDip());
}

std::string TCalRig::sGetToolFaceText() {
    return sPositionText(dGetToolFace());
}

double TCalRig::dGetAzimuth() {
    return locked(m_mutex, [&] { return m_azimuth; });
}

double TCalRig::dGetDip() {
    return locked(m_mutex, [&] { return m_dip; });
}

double TCalRig::dGetToolFace() {
    return locked(m_mutex, [&] { return m_toolFace; });
}

void TCalRig::vSetAzimuth(double dValue) {
    locked(m_mutex, [&] { m_azimuth = dValue; });
}

void TCalRig::vSetDip(double dValue) {
    locked(m_mutex, [&] { m_dip = dValue; });
}

void TCalRig::vSetToolFace(double dValue) {
    locked(m_mutex, [&] { m_toolFace = dValue; });
}
