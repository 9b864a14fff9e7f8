// The connection-options window offscreen over a connection manager on the
// fake USB driver and a fake serial line: the link type and port shown as
// the window opens, the power item from the manager's flags, every command
// button switching the manager to the link chosen and closing with its
// code, Enter as Connect, a serial choice without a port refused, the power
// flags set by "Update Power" without touching the link, every other way of
// closing answering Cancel, and serial devices arriving and leaving while
// the window is open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/Forms/ConnectionOptions.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/FakeSerialPort.h"
#include "support/TestSupport.h"

namespace {

using W = TConnectionOptions;
using M = TConnectionManager;

// Runs the connection-options dialog offscreen over a real connection manager. Its active
// connection uses a fake FTDI API holding one USB device, and a fake serial line for serial ports.
// The fixture builds the manager, routes message boxes to scripted dialogs, and makes each window
// with a port list read from the ports vector and a fake device monitor that the window owns.
// Tests set up a link through openUsb or openSerial, drive the radio buttons, the port box and the
// command buttons, then read the command code, the dialog result and the manager's link.
class ConnectionOptionsTest : public ::testing::Test {
public:
    // Members are built in declaration order: the manual clock before the scope that installs it,
    // and the temp folder before the tool state kept in it.
    ConnectionOptionsTest()
        : scoped(clock), api(std::make_shared<plat::FakeFtdiApi>()), state(folder.path()) {
        linktest::ensureLogsStarted();
        api->addDevice("VRK 2DNSGyro", "GY1");
        // The active connection makes serial ports from the fake line on demand, so a serial
        // choice opens without hardware.
        manager = std::make_unique<M>(progress.view, state,
                                      std::make_unique<TActiveConnection>(
                                          linktest::commsLog(), api, [this] { return line.makePort(); }));
        // Message boxes go to the scripted dialogs for the test's lifetime, and the destructor
        // unhooks them before the members are destroyed.
        plat::setDialogs(&dialogs);
    }
    ~ConnectionOptionsTest() override { plat::setDialogs(nullptr); }

    /// A window over the test's port list and device events.
    std::unique_ptr<W> make() {
        // The window takes ownership of the monitor. The raw pointer lets tests fire arrivals and
        // removals, and it is valid only while that window lives.
        auto owned = std::make_unique<plat::FakeDeviceMonitor>();
        monitor = owned.get();
        // The port lambda returns the ports vector as it stands at each call, so tests edit the
        // vector before signalling the monitor.
        return std::make_unique<W>(
            *manager, nullptr, [this] { return ports; }, std::move(owned));
    }
    void openSerial(const std::string& port) {
        manager->vUseSerial(port);
        // Picks the serial port on the manager and opens the link there.
        ASSERT_TRUE(manager->pGetActiveConnection()->bOpen());
    }
    // Opens whatever link the manager holds, which on a fresh manager, or after vUseD2XX, is the
    // USB link.
    void openUsb() { ASSERT_TRUE(manager->pGetActiveConnection()->bOpen()); }
    bool isUsb() { return manager->pGetActiveConnection()->bIsD2XX(); }
    /// The port the manager's link is on, opened to read it.
    std::string linkPort() {
        TActiveConnection& link = *manager->pGetActiveConnection();
        // A USB or closed link yields an empty text, so a matching port name shows that the serial
        // link was opened on that port.
        if (!link.bIsSerial() || !link.bOpen())
            return "";
        return manager->sharedCommunicator()->sGetPortName();
    }
    static std::vector<std::string> items(const QComboBox* box) {
        std::vector<std::string> texts;
        // The box's texts in list order, for comparing with the ports vector.
        for (int i = 0; i < box->count(); ++i)
            texts.push_back(box->itemText(i).toStdString());
        return texts;
    }
    static void press(QWidget* target, int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped;
    std::shared_ptr<plat::FakeFtdiApi> api;
    kvtest::FakeSerialLine line;
    actiontest::ProgressLines progress;
    kvtest::TempDir folder;
    TQZTool state;
    std::unique_ptr<M> manager;
    plat::ScriptedDialogs dialogs;
    // Served as the port list to every window, in this order, so index 0 is COM3.
    std::vector<std::string> ports{"COM3", "COM7", "/dev/ttyUSB0"};
    plat::FakeDeviceMonitor* monitor = nullptr; ///< owned by the last window made
};

// Each case sets up a link, opens a fresh window and checks the type shown, whether the port list
// is enabled and which port is selected. A closed serial link shows the serial type with no port
// selected.
TEST_F(ConnectionOptionsTest, openingShowsTheLinkTypeAndItsPort) {
    struct Case {
        const char* name;
        std::function<void(ConnectionOptionsTest&)> link;
        int type;
        bool portListEnabled;
        const char* selected;
    } cases[] = {
        {"USB link", [](ConnectionOptionsTest& t) { t.openUsb(); }, W::ctUsb, false, ""},
        {"serial link on COM7", [](ConnectionOptionsTest& t) { t.openSerial("COM7"); }, W::ctSerial, true,
         "COM7"},
        {"closed serial link", [](ConnectionOptionsTest& t) { t.manager->vUseSerial("COM7"); }, W::ctSerial,
         true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.link(*this);
        auto window = make();
        window->show();
        EXPECT_EQ(window->connectionType(), c.type);
        EXPECT_EQ(window->ComPortSelect->isEnabled(), c.portListEnabled);
        EXPECT_EQ(items(window->ComPortSelect), ports) << "every port present";
        EXPECT_EQ(window->ComPortSelect->currentText().toStdString(), c.selected);
        // Back to a closed USB link so the next case starts from the same state.
        manager->pGetActiveConnection()->bClose();
        manager->vUseD2XX();
    }
}

TEST_F(ConnectionOptionsTest, choosingTheTypeEnablesThePortList) {
    openUsb();
    auto window = make();
    window->show();
    // click() runs the radio's handlers as a user click would, so the port list follows the type
    // chosen.
    window->SerialRadio->click();
    EXPECT_TRUE(window->ComPortSelect->isEnabled());
    window->UsbRadio->click();
    EXPECT_FALSE(window->ComPortSelect->isEnabled());
}

// Power off gives Off whatever the low flag says; power on gives 12V when the low flag is set and
// 26V otherwise.
TEST_F(ConnectionOptionsTest, thePowerItemFollowsTheManagersFlags) {
    struct Case {
        bool powerOn, low;
        int item;
    } cases[] = {
        {false, false, W::plOff},
        {false, true, W::plOff},
        {true, true, W::pl12V},
        {true, false, W::pl26V},
    };
    for (const Case& c : cases) {
        manager->vSetToolPowerOn(c.powerOn);
        manager->vSetLowPowerLevel(c.low);
        auto window = make();
        window->show();
        EXPECT_EQ(window->powerLevel(), c.item) << "power on " << c.powerOn << ", low " << c.low;
    }
}

TEST_F(ConnectionOptionsTest, eachCommandButtonSwitchesToTheChosenLinkAndClosesWithItsCode) {
    struct Case {
        const char* name;
        // A pointer to the button member, so one loop can click each command button on either
        // window.
        QPushButton* W::*button;
        int16_t code;
    } cases[] = {
        {"Connect", &W::ConnectBtn, M::ccConnect},
        {"Disconnect", &W::DisconnectBtn, M::ccDisconnect},
        {"Get Status", &W::ModemStatusBtn, M::ccGetStatus},
        {"Reset", &W::ResetModemBtn, M::ccReset},
        {"Diagnostics", &W::DiagnosticsBtn, M::ccDiagnostics},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From a serial link, USB chosen: the manager moves to the USB link.
        openSerial("COM7");
        auto usbWindow = make();
        usbWindow->show();
        usbWindow->UsbRadio->click();
        (usbWindow.get()->*c.button)->click();
        // The command closes the window as Accepted, stores the button's code, and moves the
        // manager off COM7 onto USB.
        EXPECT_FALSE(usbWindow->isVisible());
        EXPECT_EQ(usbWindow->result(), QDialog::Accepted);
        EXPECT_EQ(usbWindow->iGetCommand(), c.code);
        EXPECT_TRUE(isUsb());

        // Serial with COM3 chosen: the manager moves to that port.
        auto serialWindow = make();
        serialWindow->show();
        serialWindow->SerialRadio->click();
        // Index 0 is COM3, so the link must end up open on COM3 rather than the COM7 it was on
        // before.
        serialWindow->ComPortSelect->setCurrentIndex(0);
        (serialWindow.get()->*c.button)->click();
        EXPECT_EQ(serialWindow->iGetCommand(), c.code);
        EXPECT_EQ(linkPort(), "COM3");
        // Reset to a closed USB link so the next button starts from COM7 again.
        manager->pGetActiveConnection()->bClose();
        manager->vUseD2XX();
    }
}

TEST_F(ConnectionOptionsTest, enterConnectsThroughThePortSelected) {
    openSerial("COM7");
    auto window = make();
    int16_t shownCode = -1;
    // Posted with zero delay so it runs once iShowModal's event loop has started.
    QTimer::singleShot(0, window.get(), [&] {
        window->ComPortSelect->setCurrentIndex(0); // COM3
        press(window->ComPortSelect, Qt::Key_Return);
    });
    // Bound: a window that ignored the key would close here and fail below.
    QTimer::singleShot(5000, window.get(), [&] { window->done(QDialog::Rejected); });
    // iShowModal returns the stored command code: Enter in the port box acts as Connect and
    // switches the link to COM3.
    shownCode = window->iShowModal();
    EXPECT_EQ(shownCode, M::ccConnect);
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(linkPort(), "COM3");
}

TEST_F(ConnectionOptionsTest, aSerialChoiceWithoutAPortIsRefused) {
    openUsb();
    auto window = make();
    window->show();
    window->SerialRadio->click();
    // Switching to the serial type from USB leaves no port selected.
    ASSERT_EQ(window->ComPortSelect->currentIndex(), -1) << "the USB link has no port of the list";
    // Connect without a port shows one message and returns without closing, storing a code or
    // touching the link.
    window->ConnectBtn->click();
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Select a port");
    EXPECT_TRUE(window->isVisible()) << "the window stays open";
    EXPECT_EQ(window->iGetCommand(), M::ccCancel) << "no code stored";
    EXPECT_TRUE(isUsb()) << "the link is not switched";
}

TEST_F(ConnectionOptionsTest, updatePowerSetsTheFlagsAndLeavesTheLink) {
    struct Case {
        int item;
        bool powerOn, low;
    } cases[] = {
        {W::plOff, false, false},
        {W::pl12V, true, true},
        {W::pl26V, true, false},
    };
    openSerial("COM7");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The flags start opposite to the case, so a passing check shows that Update Power set
        // them.
        manager->vSetToolPowerOn(!c.powerOn);
        manager->vSetLowPowerLevel(!c.low);
        auto window = make();
        window->show();
        // USB is chosen before Update Power, yet the link must stay on COM7.
        window->UsbRadio->click();
        window->setPowerLevel(c.item);
        window->UpdateModemPowerButton->click();
        EXPECT_EQ(window->iGetCommand(), M::ccUpdatePower);
        EXPECT_EQ(window->result(), QDialog::Accepted);
        EXPECT_EQ(manager->bGetToolPowerOn(), c.powerOn);
        EXPECT_EQ(manager->bGetLowPowerLevel(), c.low);
        EXPECT_EQ(linkPort(), "COM7") << "the connection kind is not changed";
    }
}

TEST_F(ConnectionOptionsTest, closingWithoutACommandButtonAnswersCancel) {
    struct Case {
        const char* name;
        std::function<void(W&)> close;
    } cases[] = {
        {"Cancel", [](W& w) { w.CancelBtn->click(); }},
        {"Esc", [](W& w) { press(&w, Qt::Key_Escape); }},
        {"the window manager's close", [](W& w) { w.close(); }},
    };
    openUsb();
    // One window is reused across cases, and each case first closes it through Connect so there is
    // a stale code to clear.
    auto window = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window's last closing was a command.
        window->show();
        window->ConnectBtn->click();
        ASSERT_EQ(window->iGetCommand(), M::ccConnect);
        window->show();
        // Any close that is not a command button rejects the dialog and resets the code to Cancel.
        c.close(*window);
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(window->result(), QDialog::Rejected);
        EXPECT_EQ(window->iGetCommand(), M::ccCancel);
    }
}

TEST_F(ConnectionOptionsTest, portsArrivingAndLeavingWhileOpenAreListedAtOnce) {
    openSerial("COM7");
    auto window = make();
    // The monitor starts when the window is shown and stops when it is hidden.
    EXPECT_FALSE(monitor->started) << "devices are followed only while the window is shown";
    window->show();
    ASSERT_TRUE(monitor->started);

    ports.push_back("COM9");
    // An arrival re-reads the port list at once, and the link's port stays selected.
    monitor->arrive("COM9");
    EXPECT_EQ(items(window->ComPortSelect), ports);
    EXPECT_EQ(window->ComPortSelect->currentText().toStdString(), "COM7");

    // The operator's choice stays while its port is there.
    window->ComPortSelect->setCurrentIndex(0); // COM3
    ports.push_back("COM10");
    monitor->arrive("COM10");
    // A new arrival keeps the operator's choice while that port is still listed.
    EXPECT_EQ(window->ComPortSelect->currentText().toStdString(), "COM3");

    ports.erase(ports.begin()); // COM3 unplugged
    monitor->remove("COM3");
    EXPECT_EQ(items(window->ComPortSelect), ports);
    // Removing the selected port makes the box fall back to the link's own port.
    EXPECT_EQ(window->ComPortSelect->currentText().toStdString(), "COM7") << "back to the link's port";

    window->hide();
    EXPECT_FALSE(monitor->started);
}

} // namespace
