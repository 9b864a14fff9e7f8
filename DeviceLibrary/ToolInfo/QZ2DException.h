#pragma once
// A calibration read that the tool could not serve; the calibration loader
// counts it as a failed read rather than a link failure.

#include "Platform/Exceptions.h"

class EQZ2DException : public plat::Exception {
public:
    explicit EQZ2DException(const std::string& msg) : plat::Exception(msg) {}
};
