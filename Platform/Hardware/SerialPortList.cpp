/*
 * Lists serial ports by asking libudev for tty devices and turning their nodes into port names
 * through the shared PortNames table, then adds the mapped COM names whose device node exists.
 * serialPortsSignature builds a cheap text from the names in /sys/class/tty and the mappings.
 * Comparing it with an earlier signature tells whether listing again is worth it.
 */
#include "Platform/Hardware/SerialPortList.h"

#include "Platform/Hardware/PortNames.h"

#include <algorithm>
#include <dirent.h>
#include <libudev.h>
#include <string>
#include <sys/stat.h>

namespace plat {

std::vector<std::string> listSerialDevicePaths() {
    std::vector<std::string> out;
    udev* u = udev_new();
    // Without a udev context the list is empty.
    if (!u)
        return out;
    udev_enumerate* en = udev_enumerate_new(u);
    if (en) {
        udev_enumerate_add_match_subsystem(en, "tty");
        udev_enumerate_scan_devices(en);
        for (udev_list_entry* e = udev_enumerate_get_list_entry(en); e; e = udev_list_entry_get_next(e)) {
            const char* syspath = udev_list_entry_get_name(e);
            udev_device* dev = udev_device_new_from_syspath(u, syspath);
            if (!dev)
                continue;
            // Virtual consoles and ptys have no parent device. The 8250
            // driver registers ttyS ports without a UART behind them too:
            // those report the port type 0 and are left out.
            const char* node = udev_device_get_devnode(dev);
            const char* type = udev_device_get_sysattr_value(dev, "type");
            // Only a type attribute of exactly "0" drops a device; a device without the attribute
            // is kept.
            const bool noUart = type && std::string(type) == "0";
            if (node && udev_device_get_parent(dev) && !noUart)
                out.emplace_back(node);
            udev_device_unref(dev);
        }
        udev_enumerate_unref(en);
    }
    udev_unref(u);
    // Sorting by path keeps the order stable between calls.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> listSerialPorts() {
    std::vector<std::string> out;
    const PortNames& names = PortNames::instance();
    for (const auto& path : listSerialDevicePaths())
        out.push_back(names.toName(path));
    for (const auto& [n, path] : names.mappings()) {
        struct stat st {};
        std::string name = "COM" + std::to_string(n);
        // Mapped names follow the udev list in ascending COM order. A name already produced from a
        // udev node is not added twice.
        if (::stat(path.c_str(), &st) == 0 && std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    }
    return out;
}

std::string serialPortsSignature() {
    std::vector<std::string> ttys;
    // If the directory cannot be opened, only the mapping part remains. The "." and ".." entries
    // are included on every call, so they never change the result.
    if (DIR* dir = ::opendir("/sys/class/tty")) {
        while (const dirent* entry = ::readdir(dir))
            ttys.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(ttys.begin(), ttys.end());
    std::string signature;
    for (const std::string& tty : ttys)
        signature += tty + "\n";
    for (const auto& [n, path] : PortNames::instance().mappings()) {
        struct stat st {};
        // The " present" marker changes the signature whenever a mapped node appears or
        // disappears, such as a pseudo-terminal created by a test.
        signature += std::to_string(n) + "=" + path + (::stat(path.c_str(), &st) == 0 ? " present\n" : "\n");
    }
    return signature;
}

} // namespace plat
