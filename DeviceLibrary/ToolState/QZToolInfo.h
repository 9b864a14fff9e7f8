#pragma once
// The record of the connected tool as the computer last heard of it: the
// tool state, the digest and the system information, with ready-made texts
// and the operator's questions about the system flags. Base of the tool
// model. Any thread may call any operation; the questions run on the GUI
// thread while the caller waits, and no record mutex is held across them.

#include <cstdint>
#include <string>

#include "DeviceLibrary/ToolState/QZDigest.h"
#include "DeviceLibrary/ToolState/QZState.h"
#include "DeviceLibrary/ToolState/QZSystemInfo.h"

class TQZToolInfo : public TQZState {
public:
    TQZToolInfo();

    void vResetToolDetails();
    void vSetDigest(const std::string& serial, double firmware, double hardware, double memoryUsed,
                    int32_t calibrationChecksum, uint32_t flagWord, int32_t timeOffset);
    void vSetSystemInfo(double externalV, double batteryV, double currentMa, double temperatureC);
    void vSetVoltages(double externalV, double batteryV);

    bool bHasFatalFlags() const;
    bool bHasTransientFlags() const;
    void vShowFlagWarnings();
    bool bAskContinueWithFlags();
    bool bAskClearTransientFlags();
    bool bIsMemoryAlmostFull() const;

    std::string sGetSerialNumber() const;
    double dGetFirmwareVersion() const;
    std::string sGetFirmwareVersion() const;
    std::string sGetHardwareVersion() const;
    std::string sGetMemoryUsed() const;
    std::string sGetCalibrationChecksum() const;
    std::string sGetSystemFlags() const;
    std::string sGetDigestSummary() const;
    int32_t iGetTimeOffset() const;
    bool bIsVoltageLow() const;
    bool bIsTemperatureHigh() const;
    std::string sGetExternalVoltage(int decimals) const;
    std::string sGetBatteryVoltage(int decimals) const;
    std::string sGetSystemVoltage(int decimals) const;
    std::string sGetCurrent(int decimals) const;
    std::string sGetTemperature(bool celsius, int decimals) const;
    std::string sGetSystemSummary() const;
    bool bHasToolDetails() const;

    /// The operator's answer to the last flag question (true = Yes).
    bool bGetFlagAnswer() const { return m_digest.bGetAnswer(); }
    const TQZDigest& GetDigest() const { return m_digest; }
    const TQZSystemInfo& GetSystemInfo() const { return m_systemInfo; }

private:
    TQZDigest m_digest;
    TQZSystemInfo m_systemInfo;
};
