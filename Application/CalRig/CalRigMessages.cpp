#include "Application/CalRig/CalRigMessages.h"

#include "DeviceLibrary/Codec/LittleEndian.h"

namespace {

// Request offsets.
constexpr size_t kReqLength = 0;
constexpr size_t kReqHeader = 4;
constexpr size_t kReqType = 6;
constexpr size_t kReqAxis = 8;
constexpr size_t kReqTarget = 10;
constexpr size_t kReqSpeed = 18;
constexpr size_t kReqAcceleration = 26;
constexpr size_t kReqTolerance = 34;
constexpr size_t kReqTrailer = 50;

// Reply offsets.
constexpr size_t kRepLength = 0;
constexpr size_t kRepResponse = 6;
constexpr size_t kRepFlags = 8;
constexpr size_t kRepReturn = 10;
constexpr size_t kRepAxis = 12;
constexpr size_t kRepPosition = 14;

} // namespace

TCalRigRequest TCalRigRequest::PositionRequest(uint16_t axis) {
    TCalRigRequest request;
    request.uType = rtGetPosition;
    request.uAxis = axis;
    return request;
}

TCalRigRequest TCalRigRequest::MoveRequest(uint16_t axis, double target, double speed, double acceleration,
                                           double tolerance) {
    TCalRigRequest request;
    request.uType = rtSetPosition;
    request.uAxis = axis;
    request.dTarget = target;
    request.dSpeed = speed;
    request.dAcceleration = acceleration;
    request.dTolerance = tolerance;
    return request;
}

TCalRigRequest::TBytes TCalRigRequest::bytes() const {
    TBytes out{};
    lePut<uint32_t>(&out[kReqLength], uLength);
    lePut<uint16_t>(&out[kReqHeader], uHeader);
    lePut<uint16_t>(&out[kReqType], uType);
    lePut<uint16_t>(&out[kReqAxis], uAxis);
    lePut<double>(&out[kReqTarget], dTarget);
    lePut<double>(&out[kReqSpeed], dSpeed);
    lePut<double>(&out[kReqAcceleration], dAcceleration);
    lePut<double>(&out[kReqTolerance], dTolerance);
    lePut<uint32_t>(&out[kReqTrailer], uTrailer);
    return out;
}

uint32_t TCalRigReply::uLength() const {
    return leGet<uint32_t>(&raw[kRepLength]);
}

uint16_t TCalRigReply::uResponse() const {
    return leGet<uint16_t>(&raw[kRepResponse]);
}

uint16_t TCalRigReply::uFlags() const {
    return leGet<uint16_t>(&raw[kRepFlags]);
}

uint16_t TCalRigReply::uReturn() const {
    return leGet<uint16_t>(&raw[kRepReturn]);
}

uint16_t TCalRigReply::uAxis() const {
    return leGet<uint16_t>(&raw[kRepAxis]);
}

double TCalRigReply::dPosition() const {
    return leGet<double>(&raw[kRepPosition]);
}

TCalRigReply TCalRigReply::Make(uint16_t response, uint16_t flags, uint16_t returnCode, uint16_t axis,
                                double position) {
    TCalRigReply reply;
    lePut<uint32_t>(&reply.raw[kRepLength], SIZE);
    lePut<uint16_t>(&reply.raw[kRepResponse], response);
    lePut<uint16_t>(&reply.raw[kRepFlags], flags);
    lePut<uint16_t>(&reply.raw[kRepReturn], returnCode);
    lePut<uint16_t>(&reply.raw[kRepAxis], axis);
    lePut<double>(&reply.raw[kRepPosition], position);
    return reply;
}
