#pragma once
// The Benchmark AMD2A040 depth unit on a serial port: answers the poll "D"
// with a line of blank-separated fields (unit letter, direction letter, the
// depth in two pieces, speed, tension) ended by a line feed.

#include "DeviceLibrary/DepthCollection/SerialDepthEncoder.h"

class TAMD2A040Encoder : public TSerialDepthEncoder {
public:
    static constexpr const char* TYPE_KEY = "Benchmark AMD2A040";
    static constexpr int32_t PERIOD_MS = 500;
    static constexpr uint32_t BAUD_RATE = 38400;
    static constexpr uint32_t READ_TIMEOUT_MS = 6000;
    static constexpr uint32_t WRITE_TIMEOUT_MS = 4000;

    /// commLogPath: the tracker's traffic log, where this unit's traffic goes.
    explicit TAMD2A040Encoder(const std::string& commLogPath);

    std::string sGetTypeKey() const override { return TYPE_KEY; }
    int32_t iGetPeriod() const override { return PERIOD_MS; }

    /// Parses a reply into the point (depth, speed, tension, direction and
    /// the reply as its text). Unknown letters and numbers that do not
    /// convert raise the argument family; too few fields raise
    /// plat::EStringListError.
    static void vParseReply(const std::string& reply, TDepthPoint& point);

protected:
    void vConfigurePort(plat::SerialReader& port) override;
    bool bReadReply(plat::SerialReader& port, TDepthPoint& point) override;
};
