/*
 * Polls the depth unit and turns its reply line into a depth point. The parser splits the reply at
 * blanks, drops a lone "s" third piece and requires six fields. It maps the unit and direction
 * letters, joins the two depth pieces, and divides by the feet or pounds factor wherever the unit
 * letter says the value is not already converted.
 */
#include "DeviceLibrary/DepthCollection/AMD2A040Encoder.h"

#include <vector>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialReader.h"

namespace {

constexpr double FEET_PER_METRE = 3.281;
constexpr double POUNDS_PER_KILOGRAM = 2.205;
constexpr size_t FIELD_COUNT = 6;

// Only the space character splits; runs of spaces give no empty pieces, so "E  D " gives two
// pieces.
std::vector<std::string> splitAtBlanks(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : text) {
        if (c == ' ') {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

} // namespace

TAMD2A040Encoder::TAMD2A040Encoder(const std::string& commLogPath) {
    vSetLogFile(commLogPath);
}

void TAMD2A040Encoder::vConfigurePort(plat::SerialReader& port) {
    vSetUpPort(port, BAUD_RATE, READ_TIMEOUT_MS, WRITE_TIMEOUT_MS);
}

// Input is discarded before the poll so that an earlier, unread reply is not parsed as this one.
// Parse errors reach the caller; false means only that the unit is not connected.
bool TAMD2A040Encoder::bReadReply(plat::SerialReader& port, TDepthPoint& point) {
    if (!bIsConnected())
        return false;
    vDiscardInput(port);
    vSendPoll(port, 'D');
    vParseReply(sReadLine(port, '\n'), point);
    return true;
}

void TAMD2A040Encoder::vParseReply(const std::string& reply, TDepthPoint& point) {
    std::vector<std::string> pieces = splitAtBlanks(reply);
    // A lone "s" third piece is removed before the count, so "E D s 1 2.5 3 4" and "E D 1 2.5 3 4"
    // both give six fields.
    if (pieces.size() >= 3 && pieces[2] == "s")
        pieces.erase(pieces.begin() + 2);
    if (pieces.size() < FIELD_COUNT)
        throw plat::EStringListError("Depth reply has " + std::to_string(pieces.size()) + " of " +
                                     std::to_string(FIELD_COUNT) + " fields");

    bool metreDepth = false;
    bool kilogramTension = false;
    const std::string& unit = pieces[0];
    // E converts depth, speed and tension; G converts depth and speed only; F converts tension
    // only; M converts nothing.
    if (unit == "E") {
    } else if (unit == "G") {
        kilogramTension = true;
    } else if (unit == "F") {
        metreDepth = true;
    } else if (unit == "M") {
        metreDepth = true;
        kilogramTension = true;
    } else {
        throw plat::EArgumentOutOfRangeException("Unknown Unit Character: " + unit);
    }

    TDepthPoint::TDirection direction = TDepthPoint::Stopped;
    const std::string& letter = pieces[1];
    if (letter == "D")
        direction = TDepthPoint::Down;
    else if (letter == "U")
        direction = TDepthPoint::Up;
    else if (letter == "S")
        direction = TDepthPoint::Stopped;
    else
        throw plat::EArgumentOutOfRangeException("Unknown Direction: " + letter);

    // The depth pieces are joined as text: "3" and "281" give 3281, which with unit E becomes
    // 1000; speed 10 becomes about 3.048 and tension 2205 becomes 1000.
    double depth = dConvertField(pieces[2] + pieces[3], "Can't Convert Depth Value: ");
    double speed = dConvertField(pieces[4], "Can't Convert Speed Value: ");
    double tension = dConvertField(pieces[5], "Can't Convert Tension Value: ");
    if (!metreDepth) {
        depth /= FEET_PER_METRE;
        speed /= FEET_PER_METRE;
    }
    if (!kilogramTension)
        tension /= POUNDS_PER_KILOGRAM;

    // The point is written only after every field has parsed, so an exception leaves it unchanged.
    point.direction = direction;
    point.depth = depth;
    point.speed = speed;
    point.tension = tension;
    point.text = reply;
}
