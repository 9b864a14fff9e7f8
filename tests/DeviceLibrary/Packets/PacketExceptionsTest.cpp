/*
 * Checks the what() text each receive-packet exception builds, and that the exceptions can be
 * caught through their base classes.
 */
#include <gtest/gtest.h>

#include <string>

#include "DeviceLibrary/Packets/PacketExceptions.h"

namespace {

// EFatalPacketFlagSet joins its two arguments as "Fatal Flag Set In <name> Packet: <flags>".
// ERxPacketException adds no prefix.
TEST(PacketExceptions, messagesCarryTheirPrefixes) {
    struct Case {
        std::string what;
        std::string expected;
    };
    const Case cases[] = {
        {ECorruptedPacket("Invalid CRC").what(), "Corrupted Packet: Invalid CRC"},
        {ESizeIncorrectPacket("Invalid Size: 600").what(), "Incorrect Size: Invalid Size: 600"},
        {EStartingByteNotFound("6963").what(), "Starting Byte Not Found: 6963"},
        {EFatalPacketFlagSet("Gyro Data", "0x80").what(), "Fatal Flag Set In Gyro Data Packet: 0x80"},
        {ERxPacketException("plain").what(), "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.what, c.expected);
    // Callers catch the family as a whole.
    EXPECT_THROW(throw ECorruptedPacket("x"), ERxPacketException);
    EXPECT_THROW(throw EFatalPacketFlagSet("a", "b"), plat::Exception);
}

} // namespace
