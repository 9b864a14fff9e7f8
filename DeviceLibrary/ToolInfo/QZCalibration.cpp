/*
 * Keeps the calibration folder path and one current calibration item whose record the processing
 * reads as its current calibration. The constructor and vSetCurrent call pUseRecord after the item
 * changes; vResetCurrent only clears the item. The serial test, the date and data getters and the
 * survey-file block all read that same item.
 */
#include "DeviceLibrary/ToolInfo/QZCalibration.h"

#include <memory>

#include "Platform/Json.h"
#include "Platform/Paths.h"

TQZCalibration::TQZCalibration(const std::string& dataFolder)
    : m_calibrationFolder(plat::path::combine(dataFolder, CALIBRATIONS_FOLDER)) {
    m_current.pUseRecord();
}

void TQZCalibration::vResetCurrent() {
    m_current.vClear();
}

void TQZCalibration::vSetCurrent(const TCalItem& item) {
    m_current.vCopyFrom(item);
    m_current.pUseRecord();
}

bool TQZCalibration::bSerialMatches(const std::string& serial) const {
    return m_current.bIsValid() && m_current.sGetSerialNumber() == serial;
}

std::string TQZCalibration::sGetCalDate() const {
    return m_current.sGetCalDate();
}

std::string TQZCalibration::sGetCalData() const {
    return m_current.sGetCalData();
}

CALIBRATION_DATA* TQZCalibration::pGetCalRecord() {
    return &m_current.GetRecord();
}

std::string TQZCalibration::sGetDataFolder() const {
    // Strips the trailing delimiter, takes the folder part of what is left and strips again, so a
    // folder ending in Calibrations with or without a delimiter gives the data folder above it.
    return plat::path::excludeTrailingDelimiter(
        plat::path::extractFilePath(plat::path::excludeTrailingDelimiter(m_calibrationFolder)));
}

void TQZCalibration::vToJSON(plat::JsonObject& obj) const {
    auto block = std::make_unique<plat::JsonObject>();
    block->addPair("Calibration", MAKER_NAME);
    block->addPair("Data", m_current.sGetCalData());
    block->addPair("CalDate", m_current.sGetCalDate());
    block->addPair("Serial Number", m_current.sGetSerialNumber());
    obj.addPair("Calibration", std::move(block));
}
