// The status window offscreen: its values from the tool, the modems and the
// offsets in the display's units, the highlights following the values at
// every refresh, the display timer running only while the window is shown,
// the height fitted to the panels as they fold, its position kept in
// "FormStates.ini" (the size going back to the design's), the connection
// display inside its first panel, and, over the controller's tool thread,
// the voltage request and the window the library's windows make and free.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QPointer>
#include <cmath>
#include <thread>
#include <memory>
#include <string>

#include "../QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionPresenter.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Forms/CategoryPanel.h"
#include "DeviceLibrary/Forms/ConnectionPanel.h"
#include "DeviceLibrary/Forms/FormColours.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/Forms/StatusDisplay.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "Platform/Timer.h"
#include "support/TestSupport.h"

namespace {

// Degrees-to-radians factor (pi / 180). Offsets are stored in radians and shown in degrees, so
// 10.5 * kDegToRad is displayed as "10.50".
constexpr double kDegToRad = 0.017453292519943295;

std::string textOf(const QLabel* label) {
    return label->text().toStdString();
}

// A highlighted label has a red background with white text.
bool isHighlighted(const QLabel* label) {
    const QPalette palette = label->palette();
    return palette.color(QPalette::Window) == QColor(Qt::red) &&
           palette.color(QPalette::WindowText) == QColor(Qt::white);
}

// An unmarked label uses the application palette's Base and Text colours as its Window and
// WindowText colours.
bool hasWindowColours(const QLabel* label) {
    const QPalette standard = QApplication::palette(label);
    return label->palette().color(QPalette::Window) == standard.color(QPalette::Base) &&
           label->palette().color(QPalette::WindowText) == standard.color(QPalette::Text);
}

class StatusDisplayTest : public ::testing::Test {
public:
    // Members are built in declaration order, so clock exists before scoped installs it, and dir
    // exists before tool takes its path.
    StatusDisplayTest()
        : scoped(clock), api(std::make_shared<plat::FakeFtdiApi>()), link(nullptr, api), tool(dir.path()) {
        api->addDevice("VRK 2DNSGyro", "GY1");
    }

    // The modem state is reached through the link's connection state, so the window and the test
    // share the same object.
    TModemState& modems() { return *link.pGetState()->pGetModemCommunicator(); }

    /// A window over the fixture's objects, with a timer the test ticks.
    std::unique_ptr<TStatusDisplay> make() {
        // Only a raw pointer is kept, because the window takes ownership of the timer. It is valid
        // only while the window made here lives.
        auto owned = std::make_unique<plat::ManualTimer>();
        timer = owned.get();
        return std::make_unique<TStatusDisplay>(dir.path(), display, link, tool, nullptr, modems(), offsets,
                                                nullptr, std::move(owned));
    }

    // Upper-case status keys feed the first value of each pair shown and lower-case keys the
    // second, e.g. firmware "1.008/1.009". The offsets are applied in radians.
    void fillValues() {
        tool.vSetDigest("GY104321", 4.216, 2.0, 12.5, 0, 0, 0);
        tool.vSetSystemInfo(24.126, 9.5, 150.254, 30.04);
        offsets.ToolFaceOffset.vSetPendingValue(10.5 * kDegToRad);
        offsets.ToolFaceOffset.vApply();
        offsets.InclinationOffset.vSetPendingValue(1.25 * kDegToRad);
        offsets.InclinationOffset.vApply();
        for (const char* line :
             {"Line is LIVE*", "SW\t1.008*", "HW\t3.0*", "T\t30.0 C*", "V\t24.0 V*", "SN\tW12-3456*",
              "sw\t1.009*", "hw\t3.1*", "t\t80.0 C*", "v\t12.0 V*", "u\t10.0 V*", "o\tON*", "sn\tW98-7654*"})
            modems().vParseStatusLine(line);
    }

    // The window keeps its bounds in this file inside the fixture's temporary folder.
    std::string formStates() const { return plat::path::combine(dir.path(), "FormStates.ini"); }

    plat::ManualClock clock;
    plat::ScopedClock scoped;
    kvtest::TempDir dir;
    std::shared_ptr<plat::FakeFtdiApi> api;
    TActiveConnection link;
    TQZTool tool;
    TDisplaySettingsEx display;
    TOffsetSettings offsets;
    plat::ManualTimer* timer = nullptr; ///< owned by the window
};

TEST_F(StatusDisplayTest, valuesAreShownInTheDisplayUnits) {
    struct Case {
        const char* name;
        bool metric;
        const char* toolTemperature;
        const char* modemTemperatures;
    } cases[] = {
        {"metric", true, "30.0C", "30.0/80.0"},
        {"imperial", false, "86.1F", "86.0/176.0"},
    };
    fillValues();
    auto window = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        display.vSetDisplayOptions(2, true, false, c.metric);
        // The refresh is called directly, so the labels update without any timer tick.
        window->DisplayTimerTimer();
        EXPECT_EQ(textOf(window->ToolTemperatureLabel), c.toolTemperature);
        EXPECT_EQ(textOf(window->ModemTemperatureLabel), c.modemTemperatures);
        // The external 24.126 V beats the battery's 9.5 V and is shown with two decimals as "24.13
        // V".
        EXPECT_EQ(textOf(window->SystemVoltageLabel), "24.13 V") << "the higher of external and battery";
        EXPECT_EQ(textOf(window->BatteryVoltageLabel), "9.50 V");
        EXPECT_EQ(textOf(window->ExternalVoltageLabel), "24.13 V");
        EXPECT_EQ(textOf(window->CurrentLabel), "150.25 mA");
        EXPECT_EQ(textOf(window->ToolFaceOffsetLabel), "10.50");
        EXPECT_EQ(textOf(window->GridAzimuthOffsetLabel), "Not Set") << "the azimuth offset";
        EXPECT_EQ(textOf(window->DeclinationOffsetLabel), "1.25") << "the inclination offset";
        EXPECT_EQ(textOf(window->ModemFirmwareLabel), "1.008/1.009");
        EXPECT_EQ(textOf(window->ModemHardwareLabel), "3.0/3.1");
        EXPECT_EQ(textOf(window->LineStatusLabel), "LIVE");
        EXPECT_EQ(textOf(window->LinePowerLabel), "50.0 %");
        EXPECT_EQ(textOf(window->ToolPowerLabel), "On");
        EXPECT_EQ(textOf(window->UHSerialNumberLabel), "W12-3456");
        EXPECT_EQ(textOf(window->DHSerialNumberLabel), "W98-7654");
    }
}

// A window over an empty tool, no modem lines and no offsets shows "-" for each value and "Not
// Set" for the offset.
TEST_F(StatusDisplayTest, nothingKnownShowsDashes) {
    auto window = make();
    window->DisplayTimerTimer();
    for (const QLabel* label :
         {window->SystemVoltageLabel, window->BatteryVoltageLabel, window->ExternalVoltageLabel,
          window->CurrentLabel, window->ToolPowerLabel, window->UHSerialNumberLabel,
          window->DHSerialNumberLabel, window->LinePowerLabel})
        EXPECT_EQ(textOf(label), "-") << label->objectName().toStdString();
    EXPECT_EQ(textOf(window->ToolFaceOffsetLabel), "Not Set");
}

TEST_F(StatusDisplayTest, highlightsFollowTheValuesAtEveryRefresh) {
    struct Case {
        const char* name;
        double external, battery, temperature;
        bool lowVoltage, hot;
    } cases[] = {
        {"normal", 24.0, 9.0, 30.0, false, false},
        {"both voltages below 8 V", 7.9, 7.5, 30.0, true, false},
        {"one voltage above 8 V", 7.9, 8.5, 30.0, false, false},
        {"above 65 C", 24.0, 9.0, 65.5, false, true},
        {"low and hot", 6.0, 6.0, 90.0, true, true},
        {"back to normal", 24.0, 9.0, 20.0, false, false},
    };
    auto window = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool.vSetSystemInfo(c.external, c.battery, 100.0, c.temperature);
        window->DisplayTimerTimer();
        EXPECT_EQ(isHighlighted(window->SystemVoltageLabel), c.lowVoltage);
        EXPECT_EQ(hasWindowColours(window->SystemVoltageLabel), !c.lowVoltage);
        EXPECT_EQ(isHighlighted(window->ToolTemperatureLabel), c.hot);
        EXPECT_EQ(hasWindowColours(window->ToolTemperatureLabel), !c.hot);
        EXPECT_TRUE(hasWindowColours(window->BatteryVoltageLabel)) << "only the system voltage is marked";
    }
}

TEST_F(StatusDisplayTest, theDisplayTimerRunsOnlyWhileTheWindowIsShown) {
    auto window = make();
    // The window is built hidden, so the timer stays off. Its interval is still set to 1000 ms.
    EXPECT_FALSE(timer->enabled()) << "built hidden, the timer off";
    EXPECT_EQ(timer->interval(), 1000);
    tool.vSetSystemInfo(12.0, 9.0, 100.0, 25.0);
    window->show();
    EXPECT_TRUE(timer->enabled());
    // Showing the window refreshes it once straight away, without waiting for the first tick.
    EXPECT_EQ(textOf(window->SystemVoltageLabel), "12.00 V") << "refreshed once on showing";
    tool.vSetSystemInfo(13.0, 9.0, 100.0, 25.0);
    timer->tick();
    EXPECT_EQ(textOf(window->SystemVoltageLabel), "13.00 V");
    window->hide();
    EXPECT_FALSE(timer->enabled());
}

TEST_F(StatusDisplayTest, foldingAPanelFitsTheWindowToThePanels) {
    auto window = make();
    window->show();
    const int expanded = window->height();
    // The window's height always equals the sum of its panels' heights, whether the panels are
    // folded or not.
    EXPECT_EQ(expanded, window->iPanelsHeight());
    window->ModemCategory->header()->click();
    EXPECT_TRUE(window->ModemCategory->isCollapsed());
    EXPECT_EQ(window->height(), window->iPanelsHeight());
    EXPECT_LT(window->height(), expanded);
    window->ConnectionCategory->header()->click();
    EXPECT_EQ(window->height(), window->iPanelsHeight());
    window->ModemCategory->header()->click();
    window->ConnectionCategory->header()->click();
    EXPECT_EQ(window->height(), expanded) << "unfolded, the window is as tall as before";
}

TEST_F(StatusDisplayTest, positionIsRestoredAndSavedTheSizeStaysTheDesigns) {
    {
        plat::IniFile ini(formStates());
        ini.writeInteger("StatusDisplay", "Left", 123);
        ini.writeInteger("StatusDisplay", "Top", 77);
        // A stored width and height are written too. The window must ignore them and take the
        // design width and the panels' height.
        ini.writeInteger("StatusDisplay", "Width", 999);
        ini.writeInteger("StatusDisplay", "Height", 666);
        ini.writeBool("StatusDisplay", "Maximized", false);
    }
    {
        auto window = make();
        EXPECT_EQ(window->x(), 123);
        EXPECT_EQ(window->y(), 77);
        EXPECT_EQ(window->width(), TStatusDisplay::DESIGN_WIDTH);
        EXPECT_EQ(window->height(), window->iPanelsHeight());
        // The window is moved and then destroyed at the end of the block, which writes its bounds
        // back to the file.
        window->move(210, 140);
    }
    const plat::IniFile ini(formStates());
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Left", -1), 210);
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Top", -1), 140);
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Width", -1), TStatusDisplay::DESIGN_WIDTH);
}

TEST_F(StatusDisplayTest, theConnectionDisplayFillsTheFirstPanel) {
    fillValues();
    auto window = make();
    // The connection presenter's display is the panel whose grid sits inside the window's first
    // category.
    auto* panel = dynamic_cast<TConnectionPanel*>(window->connectionPresenter().display());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->grid()->parentWidget(), window->ConnectionPanel);
    window->DisplayTimerTimer();
    // After a refresh, the tool list includes a line with the serial number from the digest.
    ASSERT_GT(panel->toolListWidget()->count(), 0);
    EXPECT_NE(panel->toolListWidget()->item(0)->text().toStdString().find("GY104321"), std::string::npos)
        << "the tool's information lines";
}

TEST(StatusDisplayToolThreadTest, theLibraryWindowsMakeShowAndFreeTheWindowOverTheToolThread) {
    toolthreadtest::Rig rig;
    TLibraryWindows windows;
    // The handle keeps the window alive. TLibraryWindows hands out the same window until the
    // handle is freed.
    auto handle = windows.pCreateStatusDisplay(rig.thread());
    TStatusDisplay* window = windows.pGetStatusDisplay();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible()) << "made hidden";

    // The button asks the tool thread for the voltages.
    const size_t before = rig.factory->made().size();
    // The click queues exactly one request, named "UpdateToolVoltages", on the tool thread.
    window->UpdateVoltagesBtn->click();
    const auto made = rig.factory->made();
    ASSERT_EQ(made.size(), before + 1);
    EXPECT_EQ(made.back(), "UpdateToolVoltages");

    EXPECT_TRUE(windows.bShowStatusDisplay());
    EXPECT_TRUE(window->isVisible());

    // Freeing the handle frees the window, which writes its bounds where
    // the settings keep their data.
    handle.reset();
    EXPECT_EQ(windows.pGetStatusDisplay(), nullptr);
    EXPECT_FALSE(windows.bShowStatusDisplay());
    // The bounds file lives in the option settings' data folder, not in a temporary folder.
    const std::string folder = rig.controller->settingsManager().OptionSettings->sGetDataFolder();
    const plat::IniFile ini(plat::path::combine(folder, "FormStates.ini"));
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Width", -1), TStatusDisplay::DESIGN_WIDTH);
}

TEST(StatusDisplayToolThreadTest, aHandleFreedOffTheGuiThreadFreesTheWindowOnIt) {
    toolthreadtest::Rig rig;
    QPointer<TStatusDisplay> window;
    auto handle = TStatusDisplay::pCreateForToolThread(rig.thread(), &window);
    ASSERT_TRUE(window);
    // Freeing the handle on a thread other than the GUI thread must not delete the window there.
    std::thread other([&] { handle.reset(); });
    other.join();
    EXPECT_TRUE(window) << "not freed on the other thread";
    ASSERT_TRUE(kvtest::serveUntil([&] {
        // Delivering the posted deferred deletes on this thread is what finally frees the window,
        // through Qt's deleteLater path.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window.isNull();
    }));
}

} // namespace
