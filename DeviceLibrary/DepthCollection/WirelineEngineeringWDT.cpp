/*
 * Polls a WDT unit over a serial port. bReadReply clears pending input, sends 'D', reads up to a
 * blank and passes the text to bParseReply. bParseReply splits the reply on commas, keeps the text
 * after any colon in each piece, and takes depth, speed and a unit letter by position. It converts
 * feet to metres unless the letter is M.
 */
#include "DeviceLibrary/DepthCollection/WirelineEngineeringWDT.h"

#include <vector>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialReader.h"
#include "Platform/Text.h"

namespace {
constexpr double FEET_PER_METRE = 3.281;
} // namespace

TWirelineEngineeringWDT::TWirelineEngineeringWDT(const std::string& commLogPath) {
    vSetLogFile(commLogPath);
}

void TWirelineEngineeringWDT::vConfigurePort(plat::SerialReader& port) {
    vSetUpPort(port, BAUD_RATE, READ_TIMEOUT_MS, WRITE_TIMEOUT_MS);
}

bool TWirelineEngineeringWDT::bReadReply(plat::SerialReader& port, TDepthPoint& point) {
    if (!bIsConnected())
        return false;
    // Stale bytes are dropped so the line read answers this poll.
    vDiscardInput(port);
    vSendPoll(port, 'D');
    return bParseReply(sReadLine(port, ' '), point);
}

bool TWirelineEngineeringWDT::bParseReply(const std::string& reply, TDepthPoint& point) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The condition uses <= so the piece after the last comma is handled. For "D:100.5,S:-12,U:F"
    // the fields are "100.5", "-12" and "F". Empty pieces are dropped, which shifts the positions
    // of the fields after them.
    while (start <= reply.size()) {
        size_t end = reply.find(',', start);
        if (end == std::string::npos)
            end = reply.size();
        const std::string piece = plat::trim(reply.substr(start, end - start));
        if (!piece.empty()) {
            const size_t colon = piece.find(':');
            fields.push_back(plat::trim(colon == std::string::npos ? piece : piece.substr(colon + 1)));
        }
        start = end + 1;
    }
    // A reply with fewer than three fields yields false and leaves the point untouched.
    if (fields.size() < 3)
        return false;

    bool metric = false;
    if (fields[2] == "M")
        metric = true;
    else if (fields[2] != "F")
        throw plat::EArgumentOutOfRangeException("Unknown Unit Character: " + fields[2]);

    // The direction comes from the speed text before conversion, so "-12" gives Up.
    point.direction = !fields[1].empty() && fields[1][0] == '-' ? TDepthPoint::Up : TDepthPoint::Down;
    double depth = dConvertField(fields[0], "Can't Convert Depth Value: ");
    double speed = dConvertField(fields[1], "Can't Convert Speed Value: ");
    // In feet, a depth of 328.1 becomes 100 m.
    if (!metric) {
        depth /= FEET_PER_METRE;
        speed /= FEET_PER_METRE;
    }
    point.depth = depth;
    point.speed = speed;
    // The whole reply is kept as text, not the trimmed fields.
    point.text = reply;
    return true;
}
