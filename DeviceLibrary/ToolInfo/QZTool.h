#pragma once
// The tool model: the one object that stands for the connected tool. What
// the tool last reported (state, digest, system information, through its
// base), the calibration in use, and the model tests that decide how the tool
// is driven. Writes the survey data file's "ToolInfo" block and the
// calibration part of the tool's cache file.
//
// Lives as long as the controller. The records of its base lock themselves;
// the calibration is changed only by the thread that talks to the tool and
// read by the processing on that thread. vFillInfoList runs on the GUI thread.

#include <string>
#include <vector>

#include "DeviceLibrary/Connections/IToolInfo.h"
#include "DeviceLibrary/ToolInfo/QZCalibration.h"
#include "DeviceLibrary/ToolState/QZToolInfo.h"

class ICommunicator;

namespace plat {
class JsonObject;
}

class TQZTool : public TQZToolInfo, public IToolInfo {
public:
    /// The calibration folder is dataFolder/"Calibrations". Knows no tool.
    explicit TQZTool(const std::string& dataFolder);
    virtual ~TQZTool() = default;
    TQZTool(const TQZTool&) = delete;
    TQZTool& operator=(const TQZTool&) = delete;

    /// Forgets the tool details and the current calibration.
    void vReset() override;
    /// The serial number, firmware, hardware and system-flags texts, or the
    /// one line "No Information"; the list is cleared first.
    void vFillInfoList(std::vector<std::string>& lines) override;
    bool bHasToolInfo() override;

    /// Loads the calibration the processing uses (see TCalibrationLoader);
    /// exceptions pass to the caller.
    bool bLoadCalibration(ICommunicator* comm);
    /// The current calibration is valid and belongs to this tool.
    bool bCalibrationMatchesTool() const;
    /// The calibration cache's member of the tool cache file.
    void vWriteCacheJSON(plat::JsonObject& obj) const;
    bool bReadCacheJSON(const plat::JsonObject& obj);
    /// Replaces any "ToolInfo" member of the object with the current block.
    void vWriteToolInfoJSON(plat::JsonObject& obj) const;

    /// The first three characters of the serial number ("-" when unknown).
    std::string sGetModelPrefix() const;
    bool bIsQZ1() const;
    /// Models that take continuous gyro updates.
    bool bSupportsContinuous() const;
    /// Waiting for a reply, measuring, or marked busy.
    bool bIsBusy() const;
    bool bFirmwareAbove416() const;
    /// The tool returns processed north-seeking results after a measurement.
    bool bHasNSProcessing() const;

    TQZCalibration& GetCalibration() { return m_calibration; }
    const TQZCalibration& GetCalibration() const { return m_calibration; }

    static constexpr const char* TOOL_KIND = "Gyro";
    static constexpr const char* TOOL_INFO_KEY = "ToolInfo";

private:
    TQZCalibration m_calibration;
};
