#pragma once
// The Benchmark 603 series depth unit on a serial port: it sends lines of
// its own accord, ended by a carriage return, holding a '#', the depth, the
// speed and the tension with their units. The input is purged when it piles
// up (the unit is not read while tracking is off), and a line that is missed
// or cannot be read is replaced by the last good line for a short while only
// (see TReadingFallback).

#include <cstddef>

#include "DeviceLibrary/DepthCollection/ReadingFallback.h"
#include "DeviceLibrary/DepthCollection/SerialDepthEncoder.h"

class TBenchmark603Encoder : public TSerialDepthEncoder {
public:
    static constexpr const char* TYPE_KEY = "Benchmark 603 Series";
    static constexpr int32_t PERIOD_MS = 100;
    static constexpr uint32_t BAUD_RATE = 9600;
    static constexpr uint32_t READ_TIMEOUT_MS = 1000;
    static constexpr uint32_t WRITE_TIMEOUT_MS = 500;
    /// More input bytes waiting than this are purged as they arrive.
    static constexpr size_t PURGE_LIMIT = 2500;
    /// A line shorter than this is taken for the tail of a cut line: the next
    /// line is read instead.
    static constexpr size_t MIN_LINE_LENGTH = 50;

    /// The unit's traffic is not logged; the path is taken for symmetry.
    explicit TBenchmark603Encoder(const std::string& commLogPath);

    std::string sGetTypeKey() const override { return TYPE_KEY; }
    int32_t iGetPeriod() const override { return PERIOD_MS; }

    /// Parses a line into the point: depth, speed and tension are the first
    /// three numbers on it; metres when the line holds an "m" anywhere (else
    /// feet), pounds when it holds "lb" (else kilograms). A missing speed
    /// reads 0, a missing tension -1 (none). False when the line holds no
    /// '#', fewer than three pieces or no number; the direction is left as
    /// it was.
    static bool bParseLine(const std::string& line, TDepthPoint& point);

protected:
    void vConfigurePort(plat::SerialReader& port) override;
    bool bReadReply(plat::SerialReader& port, TDepthPoint& point) override;

private:
    TReadingFallback m_lastGood; ///< under the read lock
};
