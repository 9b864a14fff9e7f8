#pragma once
// Errors of packet reception: framing, CRC and decompression failures. The
// tool operations and the readers catch ERxPacketException as a whole.

#include <string>

#include "Platform/Exceptions.h"

/// Base of the packet reception errors; carries the text given.
class ERxPacketException : public plat::Exception {
public:
    explicit ERxPacketException(const std::string& msg) : plat::Exception(msg) {}
};

/// "Corrupted Packet: " + text.
class ECorruptedPacket : public ERxPacketException {
public:
    explicit ECorruptedPacket(const std::string& text) : ERxPacketException("Corrupted Packet: " + text) {}
};

/// "Incorrect Size: " + text.
class ESizeIncorrectPacket : public ERxPacketException {
public:
    explicit ESizeIncorrectPacket(const std::string& text) : ERxPacketException("Incorrect Size: " + text) {}
};

/// "Starting Byte Not Found: " + text (the accepted letters' hex codes).
class EStartingByteNotFound : public ERxPacketException {
public:
    explicit EStartingByteNotFound(const std::string& text)
        : ERxPacketException("Starting Byte Not Found: " + text) {}
};

/// "Fatal Flag Set In " + packet name + " Packet: " + flag text.
class EFatalPacketFlagSet : public ERxPacketException {
public:
    EFatalPacketFlagSet(const std::string& packetName, const std::string& flagText)
        : ERxPacketException("Fatal Flag Set In " + packetName + " Packet: " + flagText) {}
};
