/*
 * Builds the "Set Orientation" window, which shows a target azimuth, dip and tool face taken from
 * a rig command and asks the operator to turn the tool to it. While shown, a timer beeps at a
 * fixed interval, asks the tool thread for acceleration data and refreshes the current dip and
 * tool face from the compass station along with the elapsed time. The timer starts on an explicit
 * show and stops in done(), which every close path reaches. Done and Cancel close with their own
 * results.
 */
#include "Application/Forms/SetOrientation.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Application/CalRig/CalRigCommand.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/SurveyData/StationOrientation.h"
#include "Platform/Clock.h"
#include "Platform/Controls.h"
#include "Platform/Qt/QtFormParts.h"
#include "Platform/Qt/QtText.h"
#include "Platform/Text.h"

namespace {

// Converts the command's inclination, given in degrees, into the radians that sFormatInclination
// takes.
constexpr double DEG_TO_RAD = 1.0 / TDisplaySettingsEx::RAD_TO_DEG;
constexpr int ANGLE_DECIMALS = 1;
constexpr int ANGLE_PRECISION = 8;

QLineEdit* makeEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

QLabel* makeLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

/// "hh:mm:ss" of that many seconds after midnight.
std::string sClockText(int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    // Wraps at a day and clamps negatives to 0: 3725 gives "01:02:05", and 90000 gives 3600, so
    // "01:00:00".
    const int64_t ofDay = seconds % 86400;
    // Pads one-digit parts with a leading zero, so 5 becomes "05".
    auto two = [](int64_t v) { return (v < 10 ? "0" : "") + plat::intToStr(static_cast<int32_t>(v)); };
    return two(ofDay / 3600) + ":" + two(ofDay / 60 % 60) + ":" + two(ofDay % 60);
}

} // namespace

TSetOrientation::TSetOrientation(QWidget* owner, IGyroToolPresenter& controller, TCalRigCommand& command)
    : QDialog(owner), m_controller(controller), m_command(command), m_startUnix(plat::clock().nowUnix()) {
    vBuildControls();
}

TSetOrientation::~TSetOrientation() = default;

void TSetOrientation::vBuildControls() {
    setObjectName("SetOrientation");
    setWindowTitle("Set Orientation");
    setWindowFlags(windowFlags() | Qt::Tool);

    auto* layout = new QVBoxLayout(this);
    OrientationTitle = makeLabel(this, "OrientationTitle", "");
    QFont bold = OrientationTitle->font();
    bold.setBold(true);
    OrientationTitle->setFont(bold);
    OrientationTitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(OrientationTitle);

    InfoLabel = makeLabel(this, "InfoLabel", "Set the tool to the following orientation:");
    layout->addWidget(InfoLabel);
    auto* target = new QGridLayout;
    AzLabel = makeLabel(this, "AzLabel", "Azimuth");
    AzEdit = makeEdit(this, "AzEdit");
    DipLabel = makeLabel(this, "DipLabel", "Dip");
    DipEdit = makeEdit(this, "DipEdit");
    TFLabel = makeLabel(this, "TFLabel", "Tool Face");
    TFEdit = makeEdit(this, "TFEdit");
    target->addWidget(AzLabel, 0, 0);
    target->addWidget(AzEdit, 0, 1);
    target->addWidget(DipLabel, 1, 0);
    target->addWidget(DipEdit, 1, 1);
    target->addWidget(TFLabel, 2, 0);
    target->addWidget(TFEdit, 2, 1);
    layout->addLayout(target);

    CurrentOrientationLabel = makeLabel(this, "CurrentOrientationLabel", "Current tool orientation:");
    layout->addWidget(CurrentOrientationLabel);
    auto* current = new QGridLayout;
    CurrentDipLabel = makeLabel(this, "CurrentDipLabel", "Dip");
    CurrentDipEdit = makeEdit(this, "CurrentDipEdit");
    CurrentTFLabel = makeLabel(this, "CurrentTFLabel", "Tool Face");
    CurrentTFEdit = makeEdit(this, "CurrentTFEdit");
    TimerLabel = makeLabel(this, "TimerLabel", "Timer:");
    TimerEdit = makeEdit(this, "TimerEdit");
    TimerEdit->setText("00:00:00");
    current->addWidget(CurrentDipLabel, 0, 0);
    current->addWidget(CurrentDipEdit, 0, 1);
    current->addWidget(CurrentTFLabel, 1, 0);
    current->addWidget(CurrentTFEdit, 1, 1);
    current->addWidget(TimerLabel, 2, 0);
    current->addWidget(TimerEdit, 2, 1);
    layout->addLayout(current);

    auto* buttons = new QHBoxLayout;
    DoneButton = plat::qt::makeButton(this, "DoneButton", "Done Moving Tool");
    CancelButton = plat::qt::makeButton(this, "CancelButton", "Cancel");
    buttons->addWidget(DoneButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    // Both buttons go through the overridden done(), so the beep timer is stopped on either
    // choice.
    connect(DoneButton, &QPushButton::clicked, this, [this] { done(RESULT_DONE); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(RESULT_CANCEL); });

    BeepTimer = new QTimer(this);
    BeepTimer->setObjectName("BeepTimer");
    BeepTimer->setInterval(BEEP_INTERVAL_MS);
    connect(BeepTimer, &QTimer::timeout, this, [this] { BeepTimerTimer(); });
}

void TSetOrientation::vSetTitle(const std::string& title) {
    OrientationTitle->setText(plat::qt::qs(title));
}

void TSetOrientation::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        FormShow();
        BeepTimer->start();
    }
}

void TSetOrientation::done(int result) {
    BeepTimer->stop();
    // QDialog's reject, reached by Escape and the close button, also calls done(), so the timer
    // stops however the window closes.
    QDialog::done(result);
}

void TSetOrientation::FormShow() {
    const TDisplaySettingsEx& display = *m_controller.settingsManager().DisplaySettings;
    // Both the target and current dip captions follow the display convention, "Inclin" or "Dip".
    const char* dipCaption = display.bIsOilGasConvention() ? "Inclin" : "Dip";
    DipLabel->setText(dipCaption);
    CurrentDipLabel->setText(dipCaption);
    // Azimuth and tool face come as ready text from the command; only the dip is formatted here
    // through the display settings.
    AzEdit->setText(plat::qt::qs(m_command.sGetAzimuthText()));
    TFEdit->setText(plat::qt::qs(m_command.sGetToolFaceText()));
    DipEdit->setText(plat::qt::qs(display.sFormatInclination(m_command.dGetInclination() * DEG_TO_RAD,
                                                             ANGLE_DECIMALS, ANGLE_PRECISION)));
    vShowCurrentValues();
}

void TSetOrientation::BeepTimerTimer() {
    plat::beep(BEEP_HZ, BEEP_MS);
    // The tool thread is gone once the controller has exited.
    if (TQZThreadPresenter* thread = m_controller.pGetToolThread())
        thread->vRequestAccelData();
    // The displayed values are whatever the compass station holds at this moment, read right after
    // the data request.
    vShowCurrentValues();
    vShowElapsed();
}

void TSetOrientation::vShowCurrentValues() {
    // The orientation's angles are used as radians: the tool face is converted to degrees for
    // display, and the inclination goes to sFormatInclination unconverted.
    const TStationOrientation orientation = TCompassStation::pGetInstance()->GetOrientation();
    const TDisplaySettingsEx& display = *m_controller.settingsManager().DisplaySettings;
    CurrentTFEdit->setText(
        plat::qt::qs(plat::formatFloat("0.0", orientation.dGetGravTF() * TDisplaySettingsEx::RAD_TO_DEG)));
    CurrentDipEdit->setText(plat::qt::qs(
        display.sFormatInclination(orientation.dGetInclination(), ANGLE_DECIMALS, ANGLE_PRECISION)));
}

void TSetOrientation::vShowElapsed() {
    // Elapsed seconds since construction, shown as a clock time that wraps after a day.
    TimerEdit->setText(plat::qt::qs(sClockText(plat::clock().nowUnix() - m_startUnix)));
}
