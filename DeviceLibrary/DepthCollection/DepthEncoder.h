#pragma once
// The abstract depth encoder: a wireline depth unit that the collector
// thread reads for depth, speed and tension. The serial and UDP branches and
// the simulated encoder derive from it. Reads of one encoder never overlap:
// bReadCheckedPoint holds the read lock for the whole read. Connecting,
// disconnecting and the status queries come from the GUI and tool threads
// while the collector reads, under each branch's own lock; a disconnect
// does not wait for a read in progress, which then fails.

#include <cstdint>
#include <string>

#include "DeviceLibrary/DepthCollection/EncoderCalibration.h"
#include "Platform/Exceptions.h"
#include "Platform/Mutex.h"

class TDepthPoint;

namespace plat {
class IniFile;
class IControlPage;
} // namespace plat

/// A unit that has stopped giving valid readings (after the last good
/// reading stood in as long as allowed), or a reply that cannot be used.
PLAT_DECLARE_EXCEPTION(EDepthEncoderError, plat::Exception)

class TDepthEncoder {
public:
    TDepthEncoder() = default;
    virtual ~TDepthEncoder() = default;
    TDepthEncoder(const TDepthEncoder&) = delete;
    TDepthEncoder& operator=(const TDepthEncoder&) = delete;

    /// Writes the encoder's own keys into its section.
    virtual void vSaveSettings(plat::IniFile& ini, const std::string& section) = 0;
    /// Reads them back; missing keys keep the values in memory.
    virtual void vLoadSettings(const plat::IniFile& ini, const std::string& section) = 0;
    /// Fills the point (depth, speed, tension, direction, text) from the
    /// unit; false or an exception when no point can be had.
    virtual bool bReadPoint(TDepthPoint& point) = 0;
    /// The port or listener is open.
    virtual bool bIsOpen() = 0;
    /// Opens the link on the port text (a serial port name such as COM3, or
    /// a UDP port number) and marks the encoder connected once it is open.
    /// Raises when the link cannot be opened; the encoder stays not
    /// connected then.
    virtual bool bConnect(const std::string& port) = 0;
    /// Closes the link and clears the connected mark.
    virtual bool bDisconnect() = 0;
    /// The connected mark, checked before every read.
    virtual bool bIsConnected() = 0;
    /// The key that selects the class and names its section in the file.
    virtual std::string sGetTypeKey() const = 0;
    /// What the encoder view shows while connected.
    virtual std::string sGetDisplayName() = 0;
    /// Milliseconds between reads.
    virtual int32_t iGetPeriod() const = 0;
    /// Fills the settings window's page of this kind of link (GUI thread).
    virtual void vFillSettingsView(plat::IControlPage& page) = 0;

    /// vSaveSettings, then the calibration, into the same section.
    void vSaveAll(plat::IniFile& ini, const std::string& section);
    /// vLoadSettings, then the calibration, from the same section.
    void vLoadAll(const plat::IniFile& ini, const std::string& section);
    /// Reads under the read lock; raises EActionError "Depth Encoder is not
    /// connected." when the encoder is not connected.
    bool bReadCheckedPoint(TDepthPoint& point);

    /// The encoder's label, empty except for the simulated encoder; the
    /// collector appends it to its failure message.
    const std::string& sGetName() const { return m_name; }
    TEncoderCalibration& calibration() { return m_calibration; }
    const TEncoderCalibration& calibration() const { return m_calibration; }

protected:
    void vSetName(const std::string& name) { m_name = name; }

private:
    TMutex m_readLock;
    std::string m_name;
    TEncoderCalibration m_calibration;
};
