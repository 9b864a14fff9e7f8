#pragma once
// The simulated encoder, used when no depth unit is configured: it makes up
// a depth that grows by a step at every read unless held, so surveys and
// measurements run without a unit. It starts held, and connecting or
// disconnecting holds it again; the tracker releases it when a measurement's
// data has been read. Its state changes only under its own lock.

#include "DeviceLibrary/DepthCollection/DepthEncoder.h"
#include "Platform/Mutex.h"

class TTestEncoder : public TDepthEncoder {
public:
    static constexpr const char* TYPE_KEY = "TestEncoder";
    static constexpr int32_t PERIOD_MS = 500;
    static constexpr double STEP_M = 0.5;
    static constexpr double SPEED_M_PER_MIN = 30.0;

    TTestEncoder();

    void vSaveSettings(plat::IniFile&, const std::string&) override {}
    void vLoadSettings(const plat::IniFile&, const std::string&) override {}
    /// A fresh point at the simulated depth, text "TEST"; speed 0 when held,
    /// else 30 m/min, and then the depth moves on by the step.
    bool bReadPoint(TDepthPoint& point) override;
    bool bIsOpen() override { return bIsConnected(); }
    /// The port text is ignored; connected and held.
    bool bConnect(const std::string& port) override;
    /// Not connected and held.
    bool bDisconnect() override;
    bool bIsConnected() override;
    std::string sGetTypeKey() const override { return TYPE_KEY; }
    std::string sGetDisplayName() override { return "Test Encoder"; }
    int32_t iGetPeriod() const override { return PERIOD_MS; }
    void vFillSettingsView(plat::IControlPage&) override {}

    /// Holds (true) or releases (false) the simulated depth.
    void vSetHold(bool hold);
    bool bIsHeld();
    double dGetDepth();

private:
    TMutex m_stateLock;
    double m_depth = 0.0;
    double m_step = STEP_M;
    bool m_hold = true;
    bool m_connected = false;
};
