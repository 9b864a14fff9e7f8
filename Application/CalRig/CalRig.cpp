#include "Application/CalRig/CalRig.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Text.h"

std::string TCalRig::sPositionText(double dPosition) {
    if (plat::sameValue(dPosition, NOT_SET, 0.1))
        return "Not Set";
    return plat::formatFloat("000.000", dPosition);
}

double TCalRig::dRead(const double& field) {
    TMXLock lock(m_mutex);
    return field;
}

void TCalRig::vWrite(double& field, double dValue) {
    TMXLock lock(m_mutex);
    field = dValue;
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
    return dRead(m_azimuth);
}

double TCalRig::dGetDip() {
    return dRead(m_dip);
}

double TCalRig::dGetToolFace() {
    return dRead(m_toolFace);
}

void TCalRig::vSetAzimuth(double dValue) {
    vWrite(m_azimuth, dValue);
}

void TCalRig::vSetDip(double dValue) {
    vWrite(m_dip, dValue);
}

void TCalRig::vSetToolFace(double dValue) {
    vWrite(m_toolFace, dValue);
}
