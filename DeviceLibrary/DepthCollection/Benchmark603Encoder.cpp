/*
 * Turns the Benchmark 603 unit's unsolicited serial lines into depth points. vConfigurePort sets
 * the fixed link parameters and installs a receive hook that purges piled-up input. bReadReply
 * reads a line, or the next one when the first looks cut, and parses it with bParseLine. When no
 * usable line arrives, m_lastGood lets the last good line stand in for a while, and after that the
 * read raises.
 */
#include "DeviceLibrary/DepthCollection/Benchmark603Encoder.h"

#include <vector>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/Support/Convert.h"
#include "Platform/Hardware/SerialReader.h"
#include "Platform/Text.h"

TBenchmark603Encoder::TBenchmark603Encoder(const std::string&) {}

void TBenchmark603Encoder::vConfigurePort(plat::SerialReader& port) {
    vSetUpPort(port, BAUD_RATE, READ_TIMEOUT_MS, WRITE_TIMEOUT_MS);
    // Runs on the port's reader thread as bytes arrive.
    port.setOnReceived([&port](size_t waiting) {
        // A purge can cut a line in two, and the short-line check in bReadReply then skips the
        // tail that follows.
        if (waiting > PURGE_LIMIT)
            port.purgeInput();
    });
}

bool TBenchmark603Encoder::bReadReply(plat::SerialReader& port, TDepthPoint& point) {
    if (!bIsConnected())
        return false;
    std::string cause = "unreadable line";
    bool timedOut = false;
    try {
        std::string line = sReadLine(port, '\r');
        // Only one retry is made: with a first line of 12 characters (under 50) the second line is
        // parsed, and a second short line goes to bParseLine as it is.
        if (line.size() < MIN_LINE_LENGTH)
            line = sReadLine(port, '\r');
        // A line that fails to parse does not raise; it falls through to the fallback with the
        // cause "unreadable line".
        if (bParseLine(line, point)) {
            m_lastGood.vGood(line);
            return true;
        }
    } catch (const plat::ESerialTimeout& e) {
        cause = e.message();
        timedOut = true;
    }
    // A port that failed or was closed raised past this point: the last good
    // line never stands in for a unit that is gone.
    if (const auto last = m_lastGood.fallback())
        return bParseLine(*last, point);
    if (m_lastGood.bHasReading())
        throw EDepthEncoderError(m_lastGood.sSpentMessage(cause));
    // Without any earlier good reading, only a timeout raises; an unreadable line just returns
    // false.
    if (timedOut)
        throw EDepthEncoderError("No reading from the depth encoder yet: " + cause);
    return false;
}

bool TBenchmark603Encoder::bParseLine(const std::string& line, TDepthPoint& point) {
    if (line.find('#') == std::string::npos)
        return false;
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : line) {
        // Unit letters split pieces: "# 120.5 ft 30.2 ft/s 450 lb" gives "#", "120.5", "t",
        // "30.2", "t/s", "450", "lb", and the numeric pieces are 120.5, 30.2 and 450.
        if (c == ' ' || c == 'f' || c == 'm' || c == ',') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    if (pieces.size() < 3)
        return false;

    const bool metric = line.find('m') != std::string::npos;
    const bool pounds = line.find("lb") != std::string::npos;
    std::vector<double> numbers;
    for (const auto& p : pieces) {
        double value = 0;
        // Only the first three numeric pieces are kept; the loop still walks the rest.
        if (numbers.size() < 3 && plat::tryStrToFloat(p, value, '.'))
            numbers.push_back(value);
    }
    if (numbers.empty())
        return false;

    point.depth = dToMeters(numbers[0], metric);
    point.speed = numbers.size() > 1 ? dToMeters(numbers[1], metric) : 0.0;
    point.tension = numbers.size() > 2 ? dToKilograms(numbers[2], !pounds) : -1.0;
    point.text = line;
    return true;
}
