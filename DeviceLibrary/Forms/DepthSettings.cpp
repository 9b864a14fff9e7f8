/*
 * Holds the depth encoder settings in a stack of three pages: encoder setup, calibration and
 * offsets. Every signal handler runs through vGuarded, which drops plat::EAbort silently and shows
 * any other std::exception in an error box. The tracker holds all the state. vRefreshSetupPage
 * reads its connection and tracking flags to enable the setup controls, and connect, disconnect
 * and logging go to the tracker and then refresh. The calibration and offsets pages stop tracking
 * when shown and save the tracker's settings on Done. When bOption3 is false, vRefreshSetupPage
 * shows the offsets page instead of the setup page, and the offsets page's Done closes the dialog.
 */
#include "DeviceLibrary/Forms/DepthSettings.h"
#include "Platform/Qt/QtText.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DepthOffset.h"
#include "DeviceLibrary/DepthCollection/DepthTracker.h"
#include "DeviceLibrary/DepthCollection/EncoderCalibration.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/SerialPortList.h"
#include "Platform/Qt/QtControlPage.h"
#include "Platform/Text.h"
#include "Platform/Qt/QtFormParts.h"

namespace {

using plat::qt::makeButton;

using plat::qt::qs;

// Converts through UTF-8 bytes, so characters outside ASCII keep their meaning in the std::string.
std::string str(const QString& text) {
    return text.toUtf8().toStdString();
}

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QWidget* makePage(QStackedWidget* stack, const char* name) {
    auto* page = new QWidget(stack);
    page->setObjectName(name);
    stack->addWidget(page);
    return page;
}

/// The button runs the action and follows its enabled state; a disabled
/// action does nothing whatever the Qt version.
void bindButton(QPushButton* button, QAction* action) {
    // The button starts in the action's current state and then tracks every later change.
    button->setEnabled(action->isEnabled());
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { button->setEnabled(action->isEnabled()); });
    // With the action as context object, the connection ends when the action is destroyed.
    QObject::connect(button, &QPushButton::clicked, action, [action] {
        if (action->isEnabled())
            action->trigger();
    });
}

} // namespace

TDepthSettings::TDepthSettings(TDepthTracker& tracker, TProgressView& progress, QWidget* parent)
    : QDialog(parent), m_tracker(tracker), m_progress(progress) {
    setObjectName(CAPTION);
    setWindowTitle(CAPTION);
    // A tool window with minimise, maximise and close buttons.
    setWindowFlags(Qt::Tool | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    resize(701, 372);

    SetupAction = new QAction("Setup", this);
    SetupAction->setObjectName("SetupAction");
    StartLoggingAction = new QAction("Start Logging", this);
    StartLoggingAction->setObjectName("StartLoggingAction");
    StopLoggingAction = new QAction("Stop Logging", this);
    StopLoggingAction->setObjectName("StopLoggingAction");
    // Setup refreshes the setup page, which without option 3 shows the offsets page instead.
    connect(SetupAction, &QAction::triggered, this, [this] { vGuarded([this] { vRefreshSetupPage(); }); });
    connect(StartLoggingAction, &QAction::triggered, this,
            [this] { vGuarded([this] { StartLoggingActionExecute(); }); });
    connect(StopLoggingAction, &QAction::triggered, this,
            [this] { vGuarded([this] { StopLoggingActionExecute(); }); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    DepthSettingsPageControl = new QStackedWidget(this);
    DepthSettingsPageControl->setObjectName("DepthSettingsPageControl");
    layout->addWidget(DepthSettingsPageControl);
    EncoderSetupTab = makePage(DepthSettingsPageControl, "EncoderSetupTab");
    CalibrationTab = makePage(DepthSettingsPageControl, "CalibrationTab");
    OffsetsTab = makePage(DepthSettingsPageControl, "OffsetsTab");
    vBuildSetupPage();
    vBuildCalibrationPage();
    vBuildOffsetsPage();

    // These wrappers let the tracker fill the serial and UDP pages through vFillSettingsView.
    m_serialPage = std::make_unique<plat::qt::QtControlPage>(SerialPage);
    m_udpPage = std::make_unique<plat::qt::QtControlPage>(UDPPage);
    // Acts only while the serial page is the one shown. The destructor clears this handler because
    // it captures this.
    m_tracker.vSetPortsChangedHandler([this] {
        if (ConnectionPageControl->currentWidget() == SerialPage)
            vGuarded([this] { SerialPageEnter(); });
    });
    // Selecting the active type first fires currentIndexChanged when the index changes from -1,
    // which shows its connection page. The refresh then sets the buttons.
    vSelectActiveType();
    vRefreshSetupPage();
}

TDepthSettings::~TDepthSettings() {
    m_tracker.vSetPortsChangedHandler({});
}

void TDepthSettings::vBuildSetupPage() {
    auto* grid = new QGridLayout(EncoderSetupTab);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    // Read right to left, the caption ":Encoder" shows as "Encoder:"; the
    // right-to-left mark makes Qt lay it out that way.
    auto* encoderLabel = new QLabel(QString(QChar(0x200F)) + ":Encoder", EncoderSetupTab);
    encoderLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(encoderLabel, 0, 0);
    EncoderTypesComboBox = new QComboBox(EncoderSetupTab);
    EncoderTypesComboBox->setObjectName("EncoderTypesComboBox");
    EncoderTypesComboBox->setPlaceholderText("Select an encoder...");
    // Sorted by byte order of the keys, not by the order TActiveEncoder lists them.
    std::vector<std::string> keys = TActiveEncoder::typeKeys();
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys)
        EncoderTypesComboBox->addItem(qs(key));
    // -1 leaves nothing chosen, so the placeholder shows until vSelectActiveType runs.
    EncoderTypesComboBox->setCurrentIndex(-1);
    grid->addWidget(EncoderTypesComboBox, 0, 1);
    // Fires on changes made by code as well as by the user.
    connect(EncoderTypesComboBox, &QComboBox::currentIndexChanged, this,
            [this] { vGuarded([this] { EncoderTypeChange(); }); });

    ConnectionPageControl = new QStackedWidget(EncoderSetupTab);
    ConnectionPageControl->setObjectName("ConnectionPageControl");
    // Stays hidden until an encoder type is chosen.
    ConnectionPageControl->setVisible(false);
    grid->addWidget(ConnectionPageControl, 1, 0, 1, 2);

    TesterPage = makePage(ConnectionPageControl, "TesterPage");
    auto* testerLayout = new QHBoxLayout(TesterPage);
    testerLayout->addWidget(new QLabel("Connection Type Tester", TesterPage));

    SerialPage = makePage(ConnectionPageControl, "SerialPage");
    auto* serialLayout = new QHBoxLayout(SerialPage);
    serialLayout->addWidget(new QLabel("Connection Type Serial", SerialPage));
    serialLayout->addWidget(new QLabel("Port:", SerialPage));
    PortsComboBox = new QComboBox(SerialPage);
    PortsComboBox->setObjectName("PortsComboBox");
    // Editable, so a port outside the list (a device path) can be typed.
    PortsComboBox->setEditable(true);
    // On an editable combo box the text shown is the line edit's, so the placeholder is set there.
    PortsComboBox->lineEdit()->setPlaceholderText("Select a port...");
    serialLayout->addWidget(PortsComboBox, 1);

    UDPPage = makePage(ConnectionPageControl, "UDPPage");
    auto* udpLayout = new QHBoxLayout(UDPPage);
    udpLayout->addWidget(new QLabel("Connection Type UDP", UDPPage));
    udpLayout->addWidget(new QLabel("UDP Port:", UDPPage));
    UDPEdit = makeEdit(UDPPage, "UDPEdit");
    // The default named here is the same one vConnectUDP uses for a blank field.
    UDPEdit->setPlaceholderText(qs(std::string("Leave blank to use default (") + DEFAULT_UDP_PORT + ")"));
    udpLayout->addWidget(UDPEdit, 1);

    auto* buttons = new QGridLayout;
    StartLoggingButton = makeButton(EncoderSetupTab, "StartLoggingButton", "Start Logging");
    StopLoggingButton = makeButton(EncoderSetupTab, "StopLoggingButton", "Stop Logging");
    OffsetsButton = makeButton(EncoderSetupTab, "OffsetsButton", "Offsets");
    ConnectButton = makeButton(EncoderSetupTab, "ConnectButton", "Connect");
    DisconnectButton = makeButton(EncoderSetupTab, "DisconnectButton", "Disconnect");
    CalibrateEncoderBtn = makeButton(EncoderSetupTab, "CalibrateEncoderBtn", "Calibrate");
    QPushButton* row[6] = {StartLoggingButton, StopLoggingButton, OffsetsButton,
                           ConnectButton,      DisconnectButton,  CalibrateEncoderBtn};
    // Six buttons in two rows of three; for example, i = 4 goes to row 1, column 1 (Disconnect).
    for (int i = 0; i < 6; ++i)
        buttons->addWidget(row[i], i / 3, i % 3);
    grid->addLayout(buttons, 2, 0, 2, 2);
    DoneSetupButton = makeButton(EncoderSetupTab, "DoneSetupButton", "Done Setup");
    grid->addWidget(DoneSetupButton, 4, 0, 1, 2);

    // These two follow the actions' enabled state, which vRefreshSetupPage and ConnectButtonClick
    // set.
    bindButton(StartLoggingButton, StartLoggingAction);
    bindButton(StopLoggingButton, StopLoggingAction);
    connect(OffsetsButton, &QPushButton::clicked, this,
            [this] { vGuarded([this] { OffsetsButtonClick(); }); });
    connect(ConnectButton, &QPushButton::clicked, this,
            [this] { vGuarded([this] { ConnectButtonClick(); }); });
    connect(DisconnectButton, &QPushButton::clicked, this,
            [this] { vGuarded([this] { DisconnectButtonClick(); }); });
    connect(CalibrateEncoderBtn, &QPushButton::clicked, this,
            [this] { vGuarded([this] { CalibrateEncoderBtnClick(); }); });
    connect(DoneSetupButton, &QPushButton::clicked, this,
            [this] { vGuarded([this] { DoneSetupButtonClick(); }); });
}

void TDepthSettings::vBuildCalibrationPage() {
    auto* grid = new QGridLayout(CalibrationTab);
    grid->addWidget(new QLabel("Measured Distance:", CalibrationTab), 0, 0);
    MeasuredDistanceEdit = makeEdit(CalibrationTab, "MeasuredDistanceEdit");
    grid->addWidget(MeasuredDistanceEdit, 0, 1);
    grid->addWidget(new QLabel("Encoder Reading:", CalibrationTab), 1, 0);
    EncoderReadingEdit = makeEdit(CalibrationTab, "EncoderReadingEdit");
    grid->addWidget(EncoderReadingEdit, 1, 1);
    grid->addWidget(new QLabel("Calibration Value:", CalibrationTab), 2, 0);
    CalibrationValueEdit = makeEdit(CalibrationTab, "CalibrationValueEdit");
    CalibrationValueEdit->setReadOnly(true);
    grid->addWidget(CalibrationValueEdit, 2, 1);
    CalDoneBtn = makeButton(CalibrationTab, "CalDoneBtn", "Done");
    grid->addWidget(CalDoneBtn, 3, 0, 1, 2);
    grid->setRowStretch(4, 1);

    for (QLineEdit* edit : {MeasuredDistanceEdit, EncoderReadingEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { vGuarded([this] { CalInputEditChange(); }); });
    connect(CalDoneBtn, &QPushButton::clicked, this, [this] { vGuarded([this] { CalDoneBtnClick(); }); });
}

void TDepthSettings::vBuildOffsetsPage() {
    auto* grid = new QGridLayout(OffsetsTab);
    // The 55/35/10 stretches split the width between caption, edit and unit.
    grid->setColumnStretch(0, 55);
    grid->setColumnStretch(1, 35);
    grid->setColumnStretch(2, 10);
    const struct {
        const char* caption;
        const char* captionHint;
        const char* name;
        const char* hint;
        QLineEdit** edit;
    } rows[] = {
        {"Stickup:", "", "StickupEdit", "Top of drill pipe to datum", &StickupEdit},
        {"Measurement Offset:", "", "MeasurementOffsetEdit",
         "Midpoint of centralizers to bottom of running gear", &MeasurementOffsetEdit},
        {"BHA:", "Bottom Hole Assembly", "BHAEdit", "Bottom of running gear to Bit", &BHAEdit},
        {"Total Offset:", "", "TotalOffsetEdit", "Total Depth Offset", &TotalOffsetEdit},
    };
    for (int r = 0; r < 4; ++r) {
        auto* caption = new QLabel(rows[r].caption, OffsetsTab);
        caption->setToolTip(rows[r].captionHint);
        grid->addWidget(caption, r, 0);
        QLineEdit* edit = makeEdit(OffsetsTab, rows[r].name);
        edit->setPlaceholderText(rows[r].hint);
        edit->setToolTip(rows[r].hint);
        grid->addWidget(edit, r, 1);
        *rows[r].edit = edit;
        m_unitLabels[r] = new QLabel(OffsetsTab);
        // For example, "StickupEdit" becomes "StickupUnit".
        m_unitLabels[r]->setObjectName(QString(rows[r].name).replace("Edit", "Unit"));
        grid->addWidget(m_unitLabels[r], r, 2);
    }
    // Replaces the tooltip the loop gave the stickup edit.
    StickupEdit->setToolTip("Distance from top of drill pipe to datum");
    TotalOffsetEdit->setReadOnly(true);
    OffsetsDoneButton = makeButton(OffsetsTab, "OffsetsDoneButton", "Done");
    grid->addWidget(OffsetsDoneButton, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);

    for (QLineEdit* edit : {StickupEdit, MeasurementOffsetEdit, BHAEdit})
        connect(edit, &QLineEdit::editingFinished, this, [this] { vGuarded([this] { OffsetsEditExit(); }); });
    connect(OffsetsDoneButton, &QPushButton::clicked, this,
            [this] { vGuarded([this] { OffsetsDoneButtonClick(); }); });
}

// Exceptions not derived from std::exception are not caught here.
void TDepthSettings::vGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const plat::EAbort&) {
    } catch (const std::exception& e) {
        vMessage(e.what(), plat::MB_OK | plat::MB_ICONERROR);
    }
}

void TDepthSettings::vMessage(const std::string& text, unsigned flags) {
    plat::dialogs().messageBox(text, CAPTION, flags);
}

void TDepthSettings::vSelectActiveType() {
    // A key not in the list gives -1, which clears the choice. If the index changed, that also
    // hides the connection page.
    const int index = EncoderTypesComboBox->findText(qs(m_tracker.activeEncoder().sGetTypeKey()));
    EncoderTypesComboBox->setCurrentIndex(index);
}

void TDepthSettings::vRefreshSetupPage() {
    // Without option 3, the setup page is never shown.
    if (!m_tracker.bOption3()) {
        vShowOffsetsPage();
        return;
    }
    const bool connected = m_tracker.bIsEncoderConnected();
    CalibrateEncoderBtn->setEnabled(connected);
    DisconnectButton->setEnabled(connected);
    ConnectButton->setEnabled(!connected);
    const bool tracking = m_tracker.bIsTracking();
    // Example: connected and not tracking enables Start only; while tracking, Stop is enabled and
    // Start is not.
    StartLoggingAction->setEnabled(connected && !tracking);
    StopLoggingAction->setEnabled(tracking);
    m_tracker.vUpdateViews();
    DepthSettingsPageControl->setCurrentWidget(EncoderSetupTab);
}

void TDepthSettings::EncoderTypeChange() {
    const std::string type = str(EncoderTypesComboBox->currentText());
    // The text is empty when no item is chosen.
    if (type.empty()) {
        ConnectionPageControl->setVisible(false);
        return;
    }
    // Any type other than the test and UDP types uses the serial page.
    QWidget* page = type == TEST_TYPE ? TesterPage : type == UDP_TYPE ? UDPPage : SerialPage;
    ConnectionPageControl->setCurrentWidget(page);
    ConnectionPageControl->setVisible(true);
    if (page == SerialPage)
        SerialPageEnter();
}

void TDepthSettings::SerialPageEnter() {
    QWidget* page = ConnectionPageControl->currentWidget();
    if (page == SerialPage) {
        // After the tracker fills the page, a still-empty list is filled from the system.
        m_tracker.vFillSettingsView(*m_serialPage);
        // A serial encoder fills the list itself; before one is connected
        // the list comes from the system.
        if (PortsComboBox->count() == 0)
            vFillPortsFromSystem();
    } else if (page == UDPPage) {
        m_tracker.vFillSettingsView(*m_udpPage);
    }
}

void TDepthSettings::vFillPortsFromSystem() {
    // The typed text is kept across the rebuild. If it is not among the system's ports, it is put
    // back as edit text.
    const QString typed = PortsComboBox->currentText();
    PortsComboBox->clear();
    for (const auto& port : plat::listSerialPorts())
        PortsComboBox->addItem(qs(port));
    const int index = PortsComboBox->findText(typed);
    PortsComboBox->setCurrentIndex(index);
    if (index < 0)
        PortsComboBox->setEditText(typed);
}

void TDepthSettings::ConnectButtonClick() {
    {
        // The busy cursor covers only connecting and the refresh. It is restored before the test
        // read and any message box.
        TSaveCursor busy;
        const std::string type = str(EncoderTypesComboBox->currentText());
        if (type.empty())
            throw plat::Exception("Select an Encoder type!");
        if (type == UDP_TYPE)
            vConnectUDP(type);
        else
            vConnectSerial(type);
        vRefreshSetupPage();
    }
    // A failed test read turns Start Logging off again, after the refresh above may have enabled
    // it.
    if (m_tracker.bTestRead()) {
        m_progress.vShowMessage("Connected and able to collect depth information.");
        return;
    }
    vMessage(
        "Unable to collect depth information.\r\n\r\nEnsure correct port was selected and that logging has "
        "been turned on in control panel.\r\n\r\nDisconnect and reconnect to retry.",
        plat::MB_OK | plat::MB_ICONWARNING);
    // Logging stays off until the user disconnects and connects again.
    StartLoggingAction->setEnabled(false);
}

void TDepthSettings::vConnectUDP(const std::string& type) {
    std::string port = plat::trim(str(UDPEdit->text()));
    // A blank or all-whitespace field falls back to the default port.
    if (port.empty())
        port = DEFAULT_UDP_PORT;
    if (m_tracker.bConnect(type, port))
        m_progress.vShowMessage("UDP Server Listening on " + port + " for a " + type);
    else
        m_progress.vShowMessage("Failed to boot UDP Server for Port " + port);
}

void TDepthSettings::vConnectSerial(const std::string& type) {
    const std::string port = plat::trim(str(PortsComboBox->currentText()));
    // Only the test type may connect without a port.
    if (type != TEST_TYPE && port.empty())
        throw plat::Exception("Select a port to connect on!");
    m_progress.vShowMessage("Connecting to " + port);
    if (m_tracker.bConnect(type, port))
        m_progress.vShowMessage("Opened connection on " + port + " to " + type);
    else
        m_progress.vShowMessage("Failed to connect to " + port);
}

void TDepthSettings::DisconnectButtonClick() {
    m_progress.vShowMessage("Disconnecting from encoder");
    // The tracker's result decides which message is shown.
    m_progress.vShowMessage(m_tracker.bDisconnect() ? "Finished disconnecting" : "Failed to disconnect");
    vRefreshSetupPage();
}

void TDepthSettings::StartLoggingActionExecute() {
    m_tracker.vStartTracking();
    vRefreshSetupPage();
}

void TDepthSettings::StopLoggingActionExecute() {
    m_tracker.vStopTracking();
    vRefreshSetupPage();
}

void TDepthSettings::CalibrateEncoderBtnClick() {
    vShowCalibrationPage(m_tracker.sGetMeasuredDistanceText(), m_tracker.sGetEncoderReadingText());
}

void TDepthSettings::vShowCalibrationPage(const std::string& measuredDistanceText,
                                          const std::string& encoderReadingText) {
    // Tracking stops before the calibration inputs are shown.
    m_tracker.vStopTracking();
    {
        // One factor for the pair, not one for each half-filled state.
        const QSignalBlocker blockDistance(MeasuredDistanceEdit);
        const QSignalBlocker blockReading(EncoderReadingEdit);
        MeasuredDistanceEdit->setText(qs(measuredDistanceText));
        EncoderReadingEdit->setText(qs(encoderReadingText));
    }
    // Computes the factor once, now that both fields hold their values.
    CalInputEditChange();
    DepthSettingsPageControl->setCurrentWidget(CalibrationTab);
}

void TDepthSettings::CalInputEditChange() {
    CalibrationValueEdit->setText(
        qs(sCalibrationFactorText(str(MeasuredDistanceEdit->text()), str(EncoderReadingEdit->text()))));
}

std::string TDepthSettings::sCalibrationFactorText(const std::string& measuredDistanceText,
                                                   const std::string& encoderReadingText) {
    // With either field empty there is no factor and no message, so a half-typed pair stays quiet.
    if (measuredDistanceText.empty() || encoderReadingText.empty())
        return {};
    double distance = 0;
    double reading = 0;
    // Text that does not parse brings up a warning and gives no factor.
    if (!plat::tryStrToFloat(measuredDistanceText, distance)) {
        vMessage("Invalid Measured Distance Value", plat::MB_OK | plat::MB_ICONWARNING);
        return {};
    }
    if (!plat::tryStrToFloat(encoderReadingText, reading)) {
        vMessage("Invalid Encoder Reading Value", plat::MB_OK | plat::MB_ICONWARNING);
        return {};
    }
    if (reading == 0.0)
        return {}; // refused at "Done"; no factor while the reading is 0
    // Example: a distance of 100 and a reading of 400 give a factor of 0.25.
    return plat::formatFloat("##0.00##", distance / reading);
}

void TDepthSettings::CalDoneBtnClick() {
    const std::string distance = str(MeasuredDistanceEdit->text());
    const std::string reading = str(EncoderReadingEdit->text());
    // On refusal, sCheckInputs gives the reason shown to the user.
    if (!m_tracker.bCalibrateEncoder(distance, reading)) {
        vMessage(TEncoderCalibration::sCheckInputs(distance, reading), plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    m_progress.vShowMessage("Calibrated to " + m_tracker.sGetCalibratedValueText());
    // Settings are saved before going back to the setup page.
    m_tracker.vSaveSettings();
    vRefreshSetupPage();
}

void TDepthSettings::OffsetsButtonClick() {
    vShowOffsetsPage();
}

void TDepthSettings::vSetUnitLabels() {
    // The unit comes from the tracker's metric flag, and all four unit labels get the same one.
    const QString unit = m_tracker.bIsMetric() ? "m" : "ft";
    for (QLabel* label : m_unitLabels)
        label->setText(unit);
}

void TDepthSettings::vShowOffsetsPage() {
    // Opening the offsets page stops tracking, like the calibration page does.
    m_tracker.vStopTracking();
    TDepthOffset& offsets = m_tracker.offsets();
    StickupEdit->setText(qs(offsets.sGetStickupText()));
    MeasurementOffsetEdit->setText(qs(offsets.sGetToolText()));
    BHAEdit->setText(qs(offsets.sGetBHAText()));
    TotalOffsetEdit->setText(qs(offsets.sGetTotalText()));
    vSetUnitLabels();
    DepthSettingsPageControl->setCurrentWidget(OffsetsTab);
}

void TDepthSettings::vReadOffsetEdits(double& stickup, double& tool, double& bha) {
    const bool metric = m_tracker.bIsMetric();
    stickup = dTextToMeters(str(StickupEdit->text()), metric);
    tool = dTextToMeters(str(MeasurementOffsetEdit->text()), metric);
    bha = dTextToMeters(str(BHAEdit->text()), metric);
}

void TDepthSettings::OffsetsEditExit() {
    // A text that is not a number gives no total (rather than one with -1
    // standing in for it).
    double value = 0;
    // All three fields must parse. The parsed value itself is thrown away, because
    // vReadOffsetEdits reads them again.
    for (QLineEdit* edit : {StickupEdit, MeasurementOffsetEdit, BHAEdit})
        if (!plat::tryStrToFloat(str(edit->text()), value)) {
            TotalOffsetEdit->clear();
            return;
        }
    double stickup = 0;
    double tool = 0;
    double bha = 0;
    vReadOffsetEdits(stickup, tool, bha);
    // The three lengths from dTextToMeters are summed and converted back through dToDisplayLength
    // before being shown.
    TotalOffsetEdit->setText(
        qs(plat::formatFloat("###0.0##", dToDisplayLength(stickup + tool + bha, m_tracker.bIsMetric()))));
}

void TDepthSettings::OffsetsDoneButtonClick() {
    std::string message;
    // bSetOffsetTexts checks the texts and fills message when it refuses them.
    if (!m_tracker.offsets().bSetOffsetTexts(str(StickupEdit->text()), str(MeasurementOffsetEdit->text()),
                                             str(BHAEdit->text()), message)) {
        vMessage(message, plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    m_tracker.vSaveSettings();
    m_tracker.vUpdateLoggingView();
    // Without option 3 there is no setup page to go back to, so Done closes the dialog.
    if (m_tracker.bOption3())
        vRefreshSetupPage();
    else
        done(RESULT_OK);
}

void TDepthSettings::DoneSetupButtonClick() {
    done(RESULT_OK);
}
