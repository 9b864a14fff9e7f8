#pragma once
// The rig-control program's binary messages: the 54-byte request the client
// sends (a position read or a move of one axis) and the 38-byte reply that
// follows its 4-byte big-endian count. Integers little-endian and unsigned,
// doubles IEEE 754 binary64 little-endian. Plain values, no thread rules.

#include <array>
#include <cstdint>

/// Axis codes of the rig.
enum TCalRigAxis : uint16_t { raAzimuth = 1, raDip = 2, raToolFace = 3 };

/// Request types.
enum TCalRigRequestType : uint16_t { rtGetPosition = 3, rtSetPosition = 7 };

struct TCalRigRequest {
    static constexpr uint32_t SIZE = 54;
    using TBytes = std::array<uint8_t, SIZE>;

    uint32_t uLength = SIZE;
    uint16_t uHeader = 1;
    uint16_t uType = rtGetPosition;
    uint16_t uAxis = raAzimuth;
    double dTarget = 0;
    double dSpeed = 0;
    double dAcceleration = 0;
    double dTolerance = 0;
    uint32_t uTrailer = 0;

    /// A position read of the axis (the move fields stay zero).
    static TCalRigRequest PositionRequest(uint16_t axis);
    static TCalRigRequest MoveRequest(uint16_t axis, double target, double speed, double acceleration,
                                      double tolerance);

    /// The wire image; bytes 42..49 carry no field and are sent as zeros.
    TBytes bytes() const;
};

/// A reply as received: the raw 38 bytes and the fields the client reads.
struct TCalRigReply {
    static constexpr uint32_t SIZE = 38;
    using TBytes = std::array<uint8_t, SIZE>;

    TBytes raw{};

    uint32_t uLength() const;
    uint16_t uResponse() const;
    /// 0 when a move succeeded.
    uint16_t uFlags() const;
    uint16_t uReturn() const;
    uint16_t uAxis() const;
    /// The position of a position read, in degrees.
    double dPosition() const;

    /// A reply with the given fields (for the simulated rig and tests).
    static TCalRigReply Make(uint16_t response, uint16_t flags, uint16_t returnCode, uint16_t axis,
                             double position);
};
