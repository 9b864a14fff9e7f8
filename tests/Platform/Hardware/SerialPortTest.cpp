// The termios serial port over a pseudo-terminal pair.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "Platform/Exceptions.h"
#include "Platform/Hardware/PortNames.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Hardware/SerialPortList.h"
#include "support/PseudoTerminal.h"

namespace {

using kvtest::Pty;

TEST(SerialPortTest, rawBytesBothWays_overPseudoTerminal) {
    Pty pty;
    // An empty slave path means no pseudo-terminal pair could be made.
    ASSERT_FALSE(pty.slave.empty());
    plat::SerialPort port;
    port.setDeviceName(pty.slave);
    port.setTimeouts(50, 250);
    ASSERT_NO_THROW(port.open()) << "modem-line calls a pty refuses are tolerated";
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.isDevicePresent());

    // CR and LF must pass unmapped, and 0x11 is XON, which software flow control would swallow.
    const uint8_t out[] = {0xCF, '0', '\r', '\n', 0x11};
    port.write(out, sizeof out);
    EXPECT_EQ(pty.readMaster(5), std::string(reinterpret_cast<const char*>(out), 5))
        << "raw: no CR/LF mapping";

    // 0x13 is XOFF; with flow control on, it would pause output instead of arriving as data.
    ASSERT_EQ(::write(pty.master, "\r\x13x", 3), 3);
    uint8_t b = 0;
    std::string got;
    // readByte returns false on a time-out, so the loop retries until all three bytes arrive or 20
    // tries have passed.
    for (int i = 0; i < 20 && got.size() < 3; ++i)
        if (port.readByte(b))
            got += static_cast<char>(b);
    EXPECT_EQ(got, "\r\x13x");
    EXPECT_FALSE(port.readByte(b)) << "a silent line times out";
    EXPECT_EQ(port.inputCount(), 0u);

    pty.closeMaster();
    // Closing the master end is what hangs the line up; up to ten reads are allowed before the
    // throw.
    EXPECT_THROW(
        {
            for (int i = 0; i < 10; ++i)
                port.readByte(b);
        },
        plat::EComError)
        << "a hung-up line is an error, not a time-out";
    EXPECT_FALSE(port.isDevicePresent());
    port.close();
    EXPECT_FALSE(port.isOpen());
}

TEST(SerialPortTest, oursAloneWhileOpen_freedByTheCloseAndTheDestructor) {
    // The tty keeps its exclusive mark while anyone still holds it (here the
    // test, as another program might): left set, the next open would be
    // refused as busy for a user without administrator rights.
    Pty pty;
    ASSERT_FALSE(pty.slave.empty());
    // O_NOCTTY keeps the tty from becoming the test's controlling terminal.
    const int holder = ::open(pty.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    const auto exclusive = [holder] {
        // The value starts at -1 so that an ioctl which leaves it unwritten shows up.
        int on = -1;
        EXPECT_EQ(::ioctl(holder, TIOCGEXCL, &on), 0);
        return on;
    };
    {
        // The port lives in this block, so its destructor runs at the closing brace while the port
        // is still open.
        plat::SerialPort port;
        port.setDeviceName(pty.slave);
        port.open();
        EXPECT_EQ(exclusive(), 1) << "ours alone while open";
        port.close();
        EXPECT_EQ(exclusive(), 0) << "freed by the close";
        port.open();
        EXPECT_EQ(exclusive(), 1);
    }
    EXPECT_EQ(exclusive(), 0) << "freed by the destructor";
    ::close(holder);
}

TEST(SerialPortTest, openFailures_raiseComError) {
    plat::SerialPort port;
    // Without a device name, open throws; readByte on the closed port throws as well.
    EXPECT_THROW(port.open(), plat::EComError);
    port.setDeviceName("/nonexistent/tty");
    EXPECT_THROW(port.open(), plat::EComError);
    EXPECT_FALSE(port.isOpen());
    uint8_t b;
    EXPECT_THROW(port.readByte(b), plat::EComError);
}

TEST(SerialPortTest, mappedComNameOpensThePty_andIsListed) {
    Pty pty;
    plat::PortNames::instance().setMapping(77, pty.slave);
    plat::SerialPort port;
    port.setDeviceName("COM77");
    // COM77 resolves through the mapping to the slave path, which openPath reports.
    ASSERT_NO_THROW(port.open());
    EXPECT_EQ(port.openPath(), pty.slave);
    const auto ports = plat::listSerialPorts();
    // listSerialPorts reports the mapped device by its COM name.
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM77"), ports.end());
    port.close();
    plat::PortNames::instance().removeMapping(77);
}

} // namespace
