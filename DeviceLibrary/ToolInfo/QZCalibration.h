#pragma once
// The tool model's calibration: the calibration folder under the data folder,
// the current calibration item that all processing reads, and (through its
// base) the cached calibration reply of the tool. Writes the "Calibration"
// block of the survey data file.
//
// No lock: changed only by the thread that talks to the tool and read by the
// processing on that same thread.

#include <string>

#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/ToolInfo/CalibrationCache.h"

class CALIBRATION_DATA;

class TQZCalibration : public TCalibrationCache {
public:
    /// The calibration folder is dataFolder/"Calibrations". The current item's
    /// record becomes the processing's current calibration at once.
    explicit TQZCalibration(const std::string& dataFolder);
    TQZCalibration(const TQZCalibration&) = delete;
    TQZCalibration& operator=(const TQZCalibration&) = delete;

    /// The current item becomes invalid; its record stays the current
    /// calibration.
    void vResetCurrent();
    /// Copies the item into the current one and makes its record the current
    /// calibration.
    void vSetCurrent(const TCalItem& item);
    /// The current item is valid and belongs to that serial number.
    bool bSerialMatches(const std::string& serial) const;
    std::string sGetCalDate() const;
    std::string sGetCalData() const;
    CALIBRATION_DATA* pGetCalRecord();
    const std::string& sGetCalibrationFolder() const { return m_calibrationFolder; }
    /// The data folder the calibration folder lies in.
    std::string sGetDataFolder() const;
    const TCalItem& GetCurrent() const { return m_current; }

    /// Adds the survey data file's "Calibration" block (an earlier member of
    /// that name is not removed).
    void vToJSON(plat::JsonObject& obj) const;

    static constexpr const char* CALIBRATIONS_FOLDER = "Calibrations";
    /// Value of the block's "Calibration" member.
    static constexpr const char* MAKER_NAME = "Vendrake";

private:
    const std::string m_calibrationFolder;
    TCalItem m_current;
};
