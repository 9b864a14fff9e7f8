#pragma once
// Shared by the calibration item, cache and loader tests: records of the
// simulated tool's test calibration, the tool's reply to the calibration
// read, and calibration files in a data folder.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "support/TestSupport.h"
#include "tools/sim/ForwardModel.h"
#include "tools/sim/ToolSim.h"

namespace caltooltest {

inline const std::string kSerial = "QZ1-0001";

inline std::vector<uint8_t> bytesOf(const CALIBRATION_DATA& record) {
    return std::vector<uint8_t>(record.data(), record.data() + CALIBRATION_DATA::SIZE);
}

inline CALIBRATION_DATA recordOf(const std::vector<uint8_t>& bytes) {
    CALIBRATION_DATA record;
    std::copy(bytes.begin(), bytes.end(), record.data());
    return record;
}

/// The test calibration of a tool, calibrated at that time.
inline CALIBRATION_DATA calibrationAt(int32_t timeStamp, const std::string& serial = kSerial) {
    return kvsim::makeTestCalibration(serial, timeStamp);
}

/// The reply as the loader hands it on: the echoed command letter, the
/// tool's hex text with its sums, and the '>' of the main prompt.
inline std::string toolResponse(const CALIBRATION_DATA& record) {
    return "N" + kvsim::ToolSim::calibrationText(bytesOf(record)) + ">";
}

/// The checksum the tool reports for a record, as the digest gives it.
inline int32_t checksumOf(const CALIBRATION_DATA& record) {
    return kvsim::ToolSim::calibrationChecksum(bytesOf(record));
}

/// Writes the record as the tool's binary calibration file.
inline void writeCalb(const std::string& calibrationFolder, const CALIBRATION_DATA& record,
                      const std::string& serial = kSerial) {
    std::filesystem::create_directories(calibrationFolder);
    const auto bytes = bytesOf(record);
    kvtest::writeAll(calibrationFolder + "/" + serial + ".calb", std::string(bytes.begin(), bytes.end()));
}

} // namespace caltooltest
