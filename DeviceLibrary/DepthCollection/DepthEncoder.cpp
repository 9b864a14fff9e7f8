/*
 * Shared save, load and checked read for every encoder: the settings go before the calibration in
 * the same section, and reads are serialised.
 */
#include "DeviceLibrary/DepthCollection/DepthEncoder.h"

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Exceptions.h"

void TDepthEncoder::vSaveAll(plat::IniFile& ini, const std::string& section) {
    vSaveSettings(ini, section);
    m_calibration.vSave(ini, section);
}

void TDepthEncoder::vLoadAll(const plat::IniFile& ini, const std::string& section) {
    vLoadSettings(ini, section);
    m_calibration.vLoad(ini, section);
}

bool TDepthEncoder::bReadCheckedPoint(TDepthPoint& point) {
    // The lock spans both the connected check and the read, so two reads of one encoder never
    // interleave.
    TMXLock lock(m_readLock);
    if (!bIsConnected())
        throw plat::EActionError("Depth Encoder is not connected.");
    return bReadPoint(point);
}
