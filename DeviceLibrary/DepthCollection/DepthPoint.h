#pragma once
// One depth sample as an encoder reports it: when it was taken, the raw text
// the encoder sent, the direction of travel, depth, speed and cable tension.
// A plain value, copied freely between the collector, the storage and views.

#include <cstdint>
#include <string>

#include "Platform/Clock.h"

class TDepthPoint {
public:
    enum TDirection : uint8_t { Up = 0, Down = 1, Stopped = 2 };

    /// Now, no text, stopped, depth, speed and tension 0.
    TDepthPoint() : time(static_cast<int32_t>(plat::clock().nowUnix())), tick(plat::clock().tickMs32()) {}

    /// A point built from values: text "NONE", no tension, and the direction
    /// taken from the speed (negative is down, positive up).
    TDepthPoint(int32_t atTime, uint32_t atTick, double atDepth, double atSpeed)
        : time(atTime), tick(atTick), text("NONE"), direction(directionOfSpeed(atSpeed)), depth(atDepth),
          speed(atSpeed), tension(-1.0) {}

    int32_t iGetTime() const { return time; }

    static TDirection directionOfSpeed(double speed) {
        if (speed < -1e-6)
            return Down;
        if (speed > 1e-6)
            return Up;
        return Stopped;
    }

    int32_t time = 0;  ///< seconds since 1970-01-01 UTC
    uint32_t tick = 0; ///< tick count in ms when the point was taken
    std::string text;  ///< raw encoder reply; "NONE" from values, "TEST" when simulated
    TDirection direction = Stopped;
    double depth = 0.0;   ///< metres
    double speed = 0.0;   ///< metres a minute
    double tension = 0.0; ///< kilograms; -1 means no tension value
};
