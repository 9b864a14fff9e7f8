// The depth settings window offscreen: connect the simulated encoder,
// calibrate, enter offsets and have "Done" save them; the checks before a
// connect, a connect whose read fails, the UDP encoder's port, and the
// window reduced to its offsets page.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <memory>

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthOffset.h"
#include "DeviceLibrary/DepthCollection/DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/Forms/DepthSettings.h"
#include "Platform/Dialogs.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "support/TestSupport.h"

namespace {

/// A tracker in a scratch folder, the window over it and scripted message
/// boxes, on the test clock.
struct WindowRig {
    // Sets option3 on the fake display before the tracker and window are built; with false the
    // window opens on its offsets page and stays there, as setupHidden shows.
    explicit WindowRig(bool option3 = true) {
        display.option3 = option3;
        // Message boxes go to the scripted dialogs from here on, so the window built below never
        // shows a real box; the destructor unhooks them only after the window is gone.
        plat::setDialogs(&dialogs);
        tracker = std::make_unique<TDepthTracker>(dir.path(), storage, display, progress.view,
                                                  std::make_unique<plat::FakeDeviceMonitor>());
        // Settings are loaded before the window is made, so the type combo starts on the active
        // type ("TestEncoder"); loading alone does not create DepthTracker.ini.
        tracker->vLoadSettings();
        window = std::make_unique<TDepthSettings>(*tracker, progress.view);
    }
    // The window keeps a reference to *tracker, so it must go first; resetting both explicitly
    // fixes that order whatever the member order is.
    ~WindowRig() {
        window.reset();
        tracker.reset();
        plat::setDialogs(nullptr);
    }

    void chooseType(const std::string& type) {
        // findText gives -1 for a name the combo lacks, and index -1 clears the choice, so an
        // unknown type reads as no type at all.
        window->EncoderTypesComboBox->setCurrentIndex(
            window->EncoderTypesComboBox->findText(QString::fromStdString(type)));
    }
    QWidget* page() const { return window->DepthSettingsPageControl->currentWidget(); }
    // Texts of every message box shown so far, oldest first, so a test can compare the whole
    // sequence.
    std::vector<std::string> boxes() const {
        std::vector<std::string> texts;
        for (const auto& shown : dialogs.shown())
            texts.push_back(shown.text);
        return texts;
    }
    // A new IniFile over the saved settings on each call, so each check sees what was written by
    // the time it runs.
    plat::IniFile ini() const { return plat::IniFile(dir.file("DepthTracker.ini")); }

    // Declared first so scopedClock, initialised from it, and the tracker built later all run on
    // the manual clock.
    plat::ManualClock clock;
    plat::ScopedClock scopedClock{clock};
    kvtest::TempDir dir;
    plat::ScriptedDialogs dialogs;
    depthtest::FakeStorage storage;
    depthtest::FakeDisplay display;
    depthtest::ProgressLines progress;
    std::unique_ptr<TDepthTracker> tracker;
    std::unique_ptr<TDepthSettings> window;
};

TEST(DepthSettingsTest, connectTestEncoder_calibrate_enterOffsets_doneSavesThem) {
    WindowRig rig;
    EXPECT_EQ(rig.page(), rig.window->EncoderSetupTab);
    EXPECT_EQ(rig.window->EncoderTypesComboBox->currentText(), "TestEncoder") << "the active type";
    EXPECT_TRUE(rig.window->ConnectButton->isEnabled());
    EXPECT_FALSE(rig.window->DisconnectButton->isEnabled());
    EXPECT_FALSE(rig.window->CalibrateEncoderBtn->isEnabled());
    EXPECT_FALSE(rig.window->StartLoggingButton->isEnabled());

    // Connect: no port is needed for the simulated encoder.
    rig.window->ConnectButton->click();
    // The simulated encoder needs no port, so the progress line below holds an empty port name
    // between "on" and "to".
    EXPECT_TRUE(rig.tracker->bIsEncoderConnected());
    EXPECT_TRUE(rig.progress.has("Connecting to "));
    EXPECT_TRUE(rig.progress.has("Opened connection on  to TestEncoder"));
    EXPECT_TRUE(rig.progress.has("Connected and able to collect depth information."));
    EXPECT_TRUE(rig.window->DisconnectButton->isEnabled());
    EXPECT_TRUE(rig.window->CalibrateEncoderBtn->isEnabled());
    EXPECT_FALSE(rig.window->ConnectButton->isEnabled());
    EXPECT_TRUE(rig.window->StartLoggingButton->isEnabled());
    EXPECT_FALSE(rig.window->StopLoggingButton->isEnabled());

    // Logging on and off through the buttons.
    rig.window->StartLoggingButton->click();
    EXPECT_TRUE(rig.tracker->bIsTracking());
    EXPECT_TRUE(rig.window->StopLoggingButton->isEnabled());
    EXPECT_FALSE(rig.window->StartLoggingButton->isEnabled());
    rig.window->StopLoggingButton->click();
    EXPECT_FALSE(rig.tracker->bIsTracking());

    // Calibrate: the factor follows the inputs; a zero reading is refused.
    rig.window->CalibrateEncoderBtn->click();
    ASSERT_EQ(rig.page(), rig.window->CalibrationTab);
    EXPECT_EQ(rig.window->MeasuredDistanceEdit->text(), "1.000");
    EXPECT_EQ(rig.window->CalibrationValueEdit->text(), "1.00");
    // With the reading at 0 the factor cannot be computed, so its edit is left empty and Done is
    // refused with a box.
    rig.window->MeasuredDistanceEdit->setText("10");
    rig.window->EncoderReadingEdit->setText("0");
    EXPECT_EQ(rig.window->CalibrationValueEdit->text(), "");
    rig.window->CalDoneBtn->click();
    EXPECT_EQ(rig.page(), rig.window->CalibrationTab) << "a zero reading keeps the page";
    EXPECT_EQ(rig.boxes(), std::vector<std::string>{"The encoder reading must not be 0."});
    // Factor = measured distance / reading: 10 / 4 = 2.50 in the edit, logged with three places as
    // 2.500 and saved as 2.5.
    rig.window->EncoderReadingEdit->setText("4");
    EXPECT_EQ(rig.window->CalibrationValueEdit->text(), "2.50");
    rig.window->CalDoneBtn->click();
    EXPECT_EQ(rig.page(), rig.window->EncoderSetupTab);
    EXPECT_TRUE(rig.progress.has("Calibrated to 2.500"));
    EXPECT_EQ(rig.ini().readString("TestEncoder", "CalibratedValue", ""), "2.5");

    // Offsets: the total follows the edits; a text that is no number is refused.
    rig.window->OffsetsButton->click();
    ASSERT_EQ(rig.page(), rig.window->OffsetsTab);
    EXPECT_EQ(rig.window->StickupEdit->text(), "0.0");
    rig.window->StickupEdit->setText("1.5");
    rig.window->MeasurementOffsetEdit->setText("2.25");
    rig.window->BHAEdit->setText("ten");
    // Recomputes the total from the three edits; "ten" is not a number, so no total is shown.
    rig.window->OffsetsEditExit();
    EXPECT_EQ(rig.window->TotalOffsetEdit->text(), "");
    rig.window->OffsetsDoneButton->click();
    EXPECT_EQ(rig.page(), rig.window->OffsetsTab);
    EXPECT_EQ(rig.boxes().back(), "The BHA value \"ten\" is not a number.");
    // One bad edit stops all three offsets from being taken: the tracker keeps 0 and the file
    // keeps its earlier "0".
    EXPECT_DOUBLE_EQ(rig.tracker->dGetTotalOffset(), 0.0) << "all or none";
    EXPECT_EQ(rig.ini().readString("DepthOffsets", "Stickup", ""), "0") << "the file keeps what it had";

    rig.window->BHAEdit->setText("10");
    rig.window->OffsetsEditExit();
    // 1.5 + 2.25 + 10 = 13.75.
    EXPECT_EQ(rig.window->TotalOffsetEdit->text(), "13.75");
    rig.window->OffsetsDoneButton->click();
    EXPECT_EQ(rig.page(), rig.window->EncoderSetupTab);
    const plat::IniFile ini = rig.ini();
    EXPECT_EQ(ini.readString("DepthOffsets", "Stickup", ""), "1.5");
    EXPECT_EQ(ini.readString("DepthOffsets", "Tool", ""), "2.25");
    EXPECT_EQ(ini.readString("DepthOffsets", "BHA", ""), "10");
    EXPECT_DOUBLE_EQ(rig.tracker->dGetTotalOffset(), 13.75);

    rig.window->DisconnectButton->click();
    EXPECT_FALSE(rig.tracker->bIsEncoderConnected());
    EXPECT_TRUE(rig.progress.has("Finished disconnecting"));
    rig.window->DoneSetupButton->click();
    EXPECT_EQ(rig.window->result(), TDepthSettings::RESULT_OK);
}

TEST(DepthSettingsTest, connectWithoutTypeOrPort_saysWhatIsMissing_andConnectsNothing) {
    WindowRig rig;
    // Index -1 leaves no type chosen, so this click only raises the first box.
    rig.window->EncoderTypesComboBox->setCurrentIndex(-1);
    rig.window->ConnectButton->click();
    // A serial type switches the connection pages to the serial page; the port is then cleared so
    // the next click lacks a port.
    rig.chooseType("Benchmark 603 Series");
    EXPECT_EQ(rig.window->ConnectionPageControl->currentWidget(), rig.window->SerialPage);
    EXPECT_TRUE(rig.window->ConnectionPageControl->isVisibleTo(rig.window.get()));
    rig.window->PortsComboBox->setCurrentIndex(-1);
    rig.window->PortsComboBox->setEditText("");
    rig.window->ConnectButton->click();
    const std::vector<std::string> expected = {"Select an Encoder type!", "Select a port to connect on!"};
    EXPECT_EQ(rig.boxes(), expected);
    EXPECT_FALSE(rig.tracker->bIsEncoderConnected());
    // Neither refused connect writes the settings file.
    EXPECT_FALSE(plat::fileExists(rig.dir.file("DepthTracker.ini")));
}

TEST(DepthSettingsTest, connectWhoseFirstReadFails_warnsAndKeepsLoggingOff) {
    WindowRig rig;
    auto scripted = std::make_shared<depthtest::ScriptedEncoder>();
    // Disconnected first; the one scripted result is a failed read, so the connect itself succeeds
    // but its first read fails.
    scripted->bDisconnect();
    scripted->push({depthtest::ScriptedEncoder::Kind::False, 0.0, ""});
    rig.tracker->activeEncoder().vInstallEncoder(scripted);
    // The combo lists only known types, so "Scripted" is added for chooseType to find.
    rig.window->EncoderTypesComboBox->addItem("Scripted");
    rig.chooseType("Scripted");
    rig.window->PortsComboBox->setEditText("COM7");
    rig.window->ConnectButton->click();
    EXPECT_TRUE(rig.tracker->bIsEncoderConnected());
    ASSERT_EQ(rig.boxes().size(), 1u);
    // rfind(prefix, 0) == 0 checks that the box text starts with the prefix, whatever detail
    // follows.
    EXPECT_EQ(rig.boxes()[0].rfind("Unable to collect depth information.", 0), 0u) << rig.boxes()[0];
    EXPECT_FALSE(rig.window->StartLoggingButton->isEnabled());
    EXPECT_TRUE(rig.progress.has("Opened connection on COM7 to Scripted"));
}

TEST(DepthSettingsTest, udpEncoder_listensOnTheTypedPort) {
    WindowRig rig;
    // A port free on this machine, so listening does not collide with another process.
    const uint16_t port = kvtest::freeUdpPort();
    rig.chooseType("4G Wireline System");
    EXPECT_EQ(rig.window->ConnectionPageControl->currentWidget(), rig.window->UDPPage);
    rig.window->UDPEdit->setText(QString::number(port));
    rig.window->ConnectButton->click();
    EXPECT_TRUE(rig.tracker->bIsEncoderConnected());
    EXPECT_TRUE(
        rig.progress.has("UDP Server Listening on " + std::to_string(port) + " for a 4G Wireline System"));
    // A successful connect saves the chosen type as the active encoder.
    EXPECT_EQ(rig.ini().readString("DepthEncoder", "ActiveEncoder", ""), "4G Wireline System");
    // Disconnect releases the UDP port before the rig is torn down.
    rig.window->DisconnectButton->click();
}

TEST(DepthSettingsTest, setupHidden_everyRefreshShowsTheOffsets_andDoneClosesTheWindow) {
    // option3 false: the window shows only offsets, and Done on that page closes the window with
    // RESULT_OK instead of returning to setup.
    WindowRig rig(false);
    EXPECT_EQ(rig.page(), rig.window->OffsetsTab);
    // A refresh still lands on the offsets page, since the setup page stays hidden.
    rig.window->vRefreshSetupPage();
    EXPECT_EQ(rig.page(), rig.window->OffsetsTab);
    rig.window->StickupEdit->setText("3");
    rig.window->OffsetsDoneButton->click();
    EXPECT_EQ(rig.window->result(), TDepthSettings::RESULT_OK);
    EXPECT_EQ(rig.ini().readString("DepthOffsets", "Stickup", ""), "3");
}

TEST(DepthSettingsTest, imperialDisplay_offsetsInFeet_withFeetUnits) {
    WindowRig rig;
    rig.display.metric = false;
    // Offsets are kept in metres: 1.5 + 2.25 + 10 = 13.75 m, shown in feet as 13.75 / 0.3048 =
    // 45.112.
    rig.tracker->offsets().vSetOffsets(1.5, 2.25, 10.0);
    rig.window->OffsetsButton->click();
    EXPECT_EQ(rig.window->TotalOffsetEdit->text(), "45.112");
    // Typed in feet: 10 ft × 0.3048 = 3.048 m is what the tracker keeps.
    rig.window->StickupEdit->setText("10");
    rig.window->OffsetsDoneButton->click();
    EXPECT_NEAR(rig.tracker->offsets().dGetStickup(), 3.048, 1e-9);
    // With imperial display every unit label beside the offset edits reads "ft".
    for (const char* unit : {"StickupUnit", "MeasurementOffsetUnit", "BHAUnit", "TotalOffsetUnit"}) {
        const auto* label = rig.window->findChild<QLabel*>(unit);
        ASSERT_NE(label, nullptr) << unit;
        EXPECT_EQ(label->text(), "ft") << unit;
    }
}

} // namespace
