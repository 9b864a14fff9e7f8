#pragma once
// Decoding failures of the packet models. The processed-result and survey
// settings models raise plat::EArgumentException instead.

#include <cstdint>
#include <string>

#include "Platform/Exceptions.h"

/// Base of the model errors; carries the text given.
class EPacketModelException : public plat::Exception {
public:
    explicit EPacketModelException(const std::string& msg) : plat::Exception(msg) {}
};

/// "Unexpected Packet Type: " + the type letter as one character.
class EUnexpectedPacketType : public EPacketModelException {
public:
    explicit EUnexpectedPacketType(char typeLetter)
        : EPacketModelException(std::string("Unexpected Packet Type: ") + typeLetter) {}
};

/// "Invalid Packet Checksum".
class EInvalidPacketChecksum : public EPacketModelException {
public:
    EInvalidPacketChecksum() : EPacketModelException("Invalid Packet Checksum") {}
};

/// "Unknown Packet Version: " + the version in decimal.
class EUnknownPacketVersion : public EPacketModelException {
public:
    explicit EUnknownPacketVersion(int32_t version)
        : EPacketModelException("Unknown Packet Version: " + std::to_string(version)), m_version(version) {}
    int32_t iGetVersion() const { return m_version; }

private:
    int32_t m_version;
};
