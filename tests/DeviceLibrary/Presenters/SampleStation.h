#pragma once
// The station the presenter tests print: a finished stored measurement with
// a distinct value in every column.

#include <cstdint>

#include "DeviceLibrary/SurveyData/NSQualityControl.h"
#include "DeviceLibrary/SurveyData/NSStation.h"

namespace presentertest {

/// Recorded at UTC+2.
constexpr int32_t SAMPLE_TIME_OFFSET = -7200;

inline TNSStation sampleStation(int32_t time) {
    constexpr double deg = 0.017453292519943295;
    constexpr double degH = 1.0 / TNSQualityControl::RAD_S_TO_DEG_H; // 1 deg/h in rad/s
    TNSStation s;
    s.vSetTimestamp(time);
    s.vSetStationTimeOffset(SAMPLE_TIME_OFFSET);
    s.vSetDepth(12.3456);
    s.vSetDepthOffset(0.5);
    s.vSetCourseLength(2.25);
    s.vSetRunType(rtOutRun);
    s.vSetInclination(30 * deg);
    s.vSetAzimuth(123.456 * deg);
    s.vSetGravTF(10 * deg);
    s.vSetGyroTF(1 * deg);
    s.vSetOffsets(1 * deg, 0, 2 * deg);
    const double gyro[3] = {10 * degH, 5 * degH, 2 * degH};
    s.vSetRawGyro(gyro);
    s.vSetRawAccelXYZ(0.3, 0.4, 0.9);
    s.vSetTemperatureAndFit(25.5, 0.001);
    s.vSetNoPacket(true);
    s.vSetMaxFlipCount(1000);
    s.vSetMeasurementTime(3725);
    return s;
}

} // namespace presentertest
