#pragma once
// A check on offscreen widgets for the tests of the windows and outputs
// that read one: the collected data, the device settings, the check
// presenter with its directions list and grid, the thresholds and a tool
// with its details set. Stations are made with chosen angles and taken
// into a direction with one call. GUI thread (the widget test main).

#include <QListWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "Application/Check/DirectionResults.h"
#include "Application/Check/KolvexDirections.h"
#include "Application/Check/KolvexThresholds.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Qt/QtStringGrid.h"
#include "TestSupport.h"

namespace kvtest {

class CheckBench {
public:
    static constexpr double DEG = TResult::DEG_TO_RAD;
    static constexpr int32_t T0 = 1658412187;
    static constexpr const char* SERIAL = "QZ1-0042";
    /// The calibration's time: 2022-04-15 05:20:00 UTC.
    static constexpr int32_t CAL_TIME = 1650000000;

    CheckBench() : presenter(data, settings, &list, directionGrid), tool(dir.path()) {
        thresholds.vSetDefaults();
        presenter.vSetThresholds(&thresholds);
        tool.vSetDigest(SERIAL, 4.215, 2.0, 12.5, 0x1234ABCD, 0x00C0FFEE, 0);
        TCalItem calibration;
        calibration.GetRecord().vSetTimeStamp(CAL_TIME);
        tool.GetCalibration().vSetCurrent(calibration);
    }

    /// A valid north-seeking station with these angles (degrees).
    static TNSStation station(int32_t timestamp, double azimuth, double inclination, double toolFace) {
        TNSStation s;
        s.vSetNoPacket(true);
        s.vSetStationFlags(0);
        s.vSetTimestamp(timestamp);
        s.vSetAzimuth(azimuth * DEG);
        s.vSetInclination(inclination * DEG);
        s.vSetGravTF(toolFace * DEG);
        s.vSetGyroTF(toolFace * DEG);
        s.vSetTemperatureAndFit(25, 0.001);
        return s;
    }

    /// Stores a station and includes it in the direction.
    void vShoot(const std::string& direction, double azimuth, double inclination, double toolFace) {
        const int32_t t = T0 + m_shots++ * 60;
        data.iAddNSStation(station(t, azimuth, inclination, toolFace));
        presenter.GetDirections().vIncludeStation(direction, t);
    }

    TempDir dir;
    TCollectedData data;
    TSettingsManager settings{dir.path()};
    QListWidget list;
    plat::qt::QtStringGrid directionGrid;
    TKolvexPresenter presenter;
    TKolvexThresholds thresholds;
    TQZTool tool;

private:
    int m_shots = 0;
};

} // namespace kvtest
