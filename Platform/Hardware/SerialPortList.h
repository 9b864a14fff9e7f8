#pragma once
// The list of the system's serial devices, as port names (see PortNames):
// "COMn" for mapped devices and /dev/ttyS*, otherwise the device path.

#include <string>
#include <vector>

namespace plat {

/// Device paths of the present serial ttys: libudev "tty" devices that have a
/// parent device (USB adapters, ACM devices, real on-board ports). Empty when
/// udev cannot be asked (containers).
std::vector<std::string> listSerialDevicePaths();

/// listSerialDevicePaths() as port names, plus every configured mapping whose
/// device node exists (a by-id link or a pseudo-terminal in tests).
std::vector<std::string> listSerialPorts();

/// A text that changes whenever listSerialPorts() may give another list: the
/// tty devices the kernel knows and which mapped device nodes exist. Far
/// cheaper to take than the list itself.
std::string serialPortsSignature();

} // namespace plat
