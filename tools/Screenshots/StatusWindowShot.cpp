// The tool thread's status window over a tool on the USB link: the
// connection display, the tool's voltages (the battery running low), its
// temperature and current, the offsets, and the wireline modem pair's
// status, refreshed once as the window shows.

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "DeviceLibrary/Forms/StatusDisplay.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "tools/Screenshots/Shots.h"

namespace kvshots {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

class StatusWindowScene : public Scene {
public:
    explicit StatusWindowScene(const ShotContext& context)
        : m_ftdi(std::make_shared<plat::FakeFtdiApi>()), m_link(nullptr, m_ftdi), m_tool(context.dataFolder) {
        m_ftdi->addDevice("VRK Wireline Interface", "WL1");
        m_link.bOpen();
        m_tool.vSetDigest("QZX04213", 4.216, 2.0, 37.5, 0x5A17C0DE, 0, 0);
        m_tool.vSetSystemInfo(7.42, 7.86, 212.4, 41.3);
        m_offsets.ToolFaceOffset.vSetPendingValue(12.5 * kDegToRad);
        m_offsets.ToolFaceOffset.vApply();
        m_offsets.AzimuthOffset.vSetPendingValue(-1.75 * kDegToRad);
        m_offsets.AzimuthOffset.vApply();
        TModemState& modems = *m_link.pGetState()->pGetModemCommunicator();
        for (const char* line :
             {"Line is LIVE*", "SW\t1.008*", "HW\t3.0*", "T\t31.5 C*", "V\t48.0 V*", "SN\tW12-3456*",
              "sw\t1.009*", "hw\t3.1*", "t\t57.0 C*", "v\t44.6 V*", "u\t26.2 V*", "o\tON*", "sn\tW98-7654*"})
            modems.vParseStatusLine(line);
        m_window = std::make_unique<TStatusDisplay>(context.dataFolder, m_display, m_link, m_tool, nullptr,
                                                    modems, m_offsets);
    }
    ~StatusWindowScene() override {
        m_window.reset(); // before the link and the tool it shows
        m_link.bClose();
    }
    QWidget& window() override { return *m_window; }

private:
    std::shared_ptr<plat::FakeFtdiApi> m_ftdi;
    TActiveConnection m_link;
    TQZTool m_tool;
    TDisplaySettingsEx m_display;
    TOffsetSettings m_offsets;
    std::unique_ptr<TStatusDisplay> m_window;
};

} // namespace

std::unique_ptr<Scene> statusWindowShot(const ShotContext& context) {
    return std::make_unique<StatusWindowScene>(context);
}

} // namespace kvshots
