#pragma once
// Mapping between the "COM<n>" port names the system uses everywhere (saved
// port numbers, the command line, combo boxes, log lines) and Linux device
// paths.
//
//   - a configured entry COMn <-> path wins;
//   - an unmapped COMn is /dev/ttyS(n-1);
//   - an absolute path passes through unchanged, both ways, unless it is
//     mapped or is /dev/ttyS<k> (which reads back as COM<k+1>).
//
// Entries come from the environment variable KOLVEXER_SERIAL_PORTS
// ("COM5=/dev/ttyUSB0;COM6=/dev/serial/by-id/usb-...") and from a file of
// "COMn=path" lines (blank lines and lines starting with '#' or ';' are
// skipped). Tests map a COM name to a pseudo-terminal with setMapping().
// Thread-safe.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class PortNames {
public:
    /// The process-wide table (entries of KOLVEXER_SERIAL_PORTS loaded on
    /// first use).
    static PortNames& instance();

    /// Device path for a port name ("COM3", "com3", "/dev/ttyUSB0").
    std::string toPath(const std::string& name) const;
    /// Port name for a device path: "COMn" when mapped or /dev/ttyS<n-1>,
    /// otherwise the path itself.
    std::string toName(const std::string& path) const;
    /// The n of "COMn" (case-insensitive, n >= 1); empty otherwise.
    static std::optional<int> comNumber(const std::string& name);

    void setMapping(int comNumber, const std::string& path);
    void removeMapping(int comNumber);
    void clear();
    std::map<int, std::string> mappings() const;

    /// Parses "COMn=path" entries separated by ';' or line breaks; returns
    /// the number of entries taken. Malformed entries are skipped.
    int loadText(const std::string& text);
    /// Loads a file of entries; false when it cannot be read.
    bool loadFile(const std::string& path);
    /// Loads KOLVEXER_SERIAL_PORTS and, when set, the file named by
    /// KOLVEXER_SERIAL_PORTS_FILE.
    void loadEnvironment();

private:
    PortNames() = default;
    mutable std::mutex m_mutex;
    std::map<int, std::string> m_map;
};

} // namespace plat
