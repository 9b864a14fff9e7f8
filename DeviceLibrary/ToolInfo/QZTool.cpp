/*
 * Joins what the tool reported (through TQZToolInfo) with a TQZCalibration, and answers model
 * questions from the serial prefix and the firmware version. Cache-file reads and writes go only
 * to the calibration's cache part. The survey file's ToolInfo block mixes digest fields with the
 * calibration checksum and date. Calibration loading is handed to a TCalibrationLoader, built for
 * each call over this tool and its calibration.
 */
#include "DeviceLibrary/ToolInfo/QZTool.h"

#include <memory>

#include "DeviceLibrary/ToolInfo/CalibrationLoader.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {
constexpr size_t MODEL_PREFIX_LENGTH = 3;
constexpr double FIRMWARE_416 = 4.16;
constexpr double FIRMWARE_NS_PROCESSING = 4.2;
} // namespace

TQZTool::TQZTool(const std::string& dataFolder) : IToolInfo(TOOL_KIND), m_calibration(dataFolder) {
    vReset();
}

void TQZTool::vReset() {
    vResetToolDetails();
    m_calibration.vResetCurrent();
}

void TQZTool::vFillInfoList(std::vector<std::string>& lines) {
    lines.clear();
    if (!bHasToolInfo()) {
        lines.emplace_back("No Information");
        return;
    }
    lines.push_back(sGetSerialNumber());
    lines.push_back(sGetFirmwareVersion());
    lines.push_back(sGetHardwareVersion());
    lines.push_back(sGetSystemFlags());
}

bool TQZTool::bHasToolInfo() {
    return bHasToolDetails();
}

bool TQZTool::bLoadCalibration(ICommunicator* comm) {
    TCalibrationLoader loader(*this, m_calibration);
    return loader.bLoad(comm);
}

bool TQZTool::bCalibrationMatchesTool() const {
    return m_calibration.bSerialMatches(sGetSerialNumber());
}

void TQZTool::vWriteCacheJSON(plat::JsonObject& obj) const {
    // The call is qualified because TQZCalibration::vToJSON hides the cache's version and writes
    // the survey-file block instead; the unqualified call would put the wrong member into the
    // cache file.
    m_calibration.TCalibrationCache::vToJSON(obj);
}

bool TQZTool::bReadCacheJSON(const plat::JsonObject& obj) {
    return m_calibration.bFromJSON(obj);
}

void TQZTool::vWriteToolInfoJSON(plat::JsonObject& obj) const {
    auto block = std::make_unique<plat::JsonObject>();
    block->addPair("Serial", sGetSerialNumber());
    block->addPair("Firmware", sGetFirmwareVersion());
    block->addPair("Hardware", sGetHardwareVersion());
    block->addPair("MemUsed", sGetMemoryUsed());
    block->addPair("Flags", sGetSystemFlags());
    block->addPair("CalChecksum", m_calibration.sGetChecksum());
    block->addPair("CalTimestamp", m_calibration.sGetCalDate());
    block->addPair("System", sGetSystemSummary());
    block->addPair("TimeOffset", plat::intToStr(iGetTimeOffset()));
    // Removes every existing ToolInfo member, not just the first, so the object ends with exactly
    // one.
    while (obj.removePair(TOOL_INFO_KEY)) {
    }
    obj.addPair(TOOL_INFO_KEY, std::move(block));
}

std::string TQZTool::sGetModelPrefix() const {
    // substr keeps a shorter serial whole, so a two-character serial gives a two-character prefix
    // that matches no model.
    return sGetSerialNumber().substr(0, MODEL_PREFIX_LENGTH);
}

bool TQZTool::bIsQZ1() const {
    return sGetModelPrefix() == "QZ1";
}

bool TQZTool::bSupportsContinuous() const {
    const std::string prefix = sGetModelPrefix();
    return prefix == "QZX" || prefix == "HM1" || prefix == "WK1";
}

bool TQZTool::bIsBusy() const {
    // TQZState::bIsBusy is named outright because this method hides it; that one reads only the
    // busy mark.
    return bIsWaiting() || bIsMeasuring() || TQZState::bIsBusy();
}

bool TQZTool::bFirmwareAbove416() const {
    return dGetFirmwareVersion() > FIRMWARE_416;
}

bool TQZTool::bHasNSProcessing() const {
    return bSupportsContinuous() || dGetFirmwareVersion() > FIRMWARE_NS_PROCESSING;
}
