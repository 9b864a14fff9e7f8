#pragma once
// The Wireline Engineering WDT depth unit on a serial port: answers the poll
// "D" with comma-separated "name:value" fields (depth, speed, unit letter)
// ended by a blank.

#include "DeviceLibrary/DepthCollection/SerialDepthEncoder.h"

class TWirelineEngineeringWDT : public TSerialDepthEncoder {
public:
    static constexpr const char* TYPE_KEY = "Wireline Engineering WDT";
    static constexpr int32_t PERIOD_MS = 500;
    static constexpr uint32_t BAUD_RATE = 38400;
    static constexpr uint32_t READ_TIMEOUT_MS = 6000;
    static constexpr uint32_t WRITE_TIMEOUT_MS = 4000;

    /// commLogPath: the tracker's traffic log, where this unit's traffic goes.
    explicit TWirelineEngineeringWDT(const std::string& commLogPath);

    std::string sGetTypeKey() const override { return TYPE_KEY; }
    int32_t iGetPeriod() const override { return PERIOD_MS; }

    /// Parses a reply into the point (depth, speed, direction from the
    /// speed's sign, the reply as its text; no tension). False when the
    /// reply has fewer than three fields; an unknown unit or a number that
    /// does not convert raises the argument family.
    static bool bParseReply(const std::string& reply, TDepthPoint& point);

protected:
    void vConfigurePort(plat::SerialReader& port) override;
    bool bReadReply(plat::SerialReader& port, TDepthPoint& point) override;
};
