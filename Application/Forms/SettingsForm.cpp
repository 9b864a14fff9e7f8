/*
 * Builds and runs the modal settings window over a settings manager's timer, option, display and
 * survey settings, which it holds by reference. The constructor builds the three pages and the
 * button row. It then calls vReadSettings, which copies the held values into the controls, shows
 * each held problem under its field and focuses the first. Save and Update Tool write the controls
 * back through bStoreSettings and close only when both flip-plane texts pass, while Cancel closes
 * without writing. vClose records the result for the caller, and Reset All writes defaults into
 * the held settings at once and refills the controls.
 */
#include "Application/Forms/SettingsForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>

#include "Application/SetMeasurementTesting.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "Platform/Text.h"
#include "Platform/Qt/QtText.h"
#include "Platform/Qt/QtGauge.h"
#include "Platform/Qt/QtFormParts.h"

namespace {

using plat::qt::colourOf;
using plat::qt::makeNamed;
using plat::qt::makeRadioGroup;
using plat::qt::qs;
using plat::qt::setItemIndex;
using plat::qt::textOf;

// Used both as the window title and as the caption of the flip-plane warning box.
constexpr const char* CAPTION = "Settings";
// Opening line of the warning shown when the Flip Plane 0 text is refused; the next constant does
// the same for Flip Plane 180.
constexpr const char* INVALID_0_ANGLE = "Invalid 0 Angle";
constexpr const char* INVALID_180_ANGLE = "Invalid 180 Angle";

// Error labels start empty and are filled by vRefreshErrorLabels or vLayoutSurveyInputs; word wrap
// lets a long message grow downwards instead of widening the page.
QLabel* makeErrorLabel(QWidget* parent, const char* name) {
    auto* label = makeNamed<QLabel>(name, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

// A maxLength of 0 or less leaves the edit at Qt's own limit, which is how the survey folder and
// flip-plane edits take paths and numbers of any length.
QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* edit = makeNamed<QLineEdit>(name, parent);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Auto-default is turned off so that a focused button is not promoted to the dialog's default, and
// Enter in a field does not press Save, Cancel or Reset.
QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = makeNamed<QPushButton>(name, caption, parent);
    button->setAutoDefault(false);
    return button;
}

/// A named column of a caption over an edit over the edit's error label:
/// the column, the caption, the edit and the error label.
std::tuple<QWidget*, QLabel*, QLineEdit*, QLabel*> makeFieldColumn(QWidget* parent, const char* name,
                                                                   const char* caption, const char* editName,
                                                                   const char* errorName) {
    // The edit is capped at MAX_TEXT_LENGTH (32) characters, like the survey name edit.
    auto* column = makeNamed<QWidget>(name, parent);
    auto* layout = new QVBoxLayout(column);
    auto* label = new QLabel(caption, column);
    QLineEdit* edit = makeEdit(column, editName, TSettings::MAX_TEXT_LENGTH);
    QLabel* error = makeErrorLabel(column, errorName);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(error);
    return {column, label, edit, error};
}

} // namespace

// The four settings references are taken from the manager here, so the manager's settings objects
// must exist before the window is made. Controls are built before vReadSettings because reading
// fills them.
TSettings::TSettings(QWidget* owner, TSettingsManager& settings)
    : QDialog(owner), m_settingsManager(settings), m_timer(*settings.TimerSettings),
      m_options(*settings.OptionSettings), m_display(*settings.DisplaySettings),
      m_survey(*settings.SurveySettings) {
    vBuildControls();
    vReadSettings();
}

TSettings::~TSettings() = default;

// The three pages over the strip that shows the hidden page, and the row
// of buttons.
void TSettings::vBuildControls() {
    setObjectName("Settings");
    setWindowTitle(CAPTION);
    // Only a title and a close button are requested, and the window stays above others; the close
    // button ends the modal loop with Qt's reject, leaving m_result at its initial Cancel value.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    PageControl = makeNamed<QTabWidget>("PageControl", this);
    layout->addWidget(PageControl);
    vBuildSurveyPage();
    vBuildDisplayPage();
    vBuildTestingPage();

    // The thin strip has no text; the event filter routes its double-clicks to
    // TestingTabToggleDblClick, which shows or hides the testing tab.
    TestingTabToggle = makeNamed<QLabel>("TestingTabToggle", this);
    TestingTabToggle->setMinimumHeight(8);
    TestingTabToggle->installEventFilter(this);
    layout->addWidget(TestingTabToggle);
    vBuildButtonRow(layout);
}

void TSettings::vBuildSurveyPage() {
    SurveyTab = makeNamed<QWidget>("SurveyTab", PageControl);
    auto* page = new QVBoxLayout(SurveyTab);
    vBuildMeasurementTimeBox(page);
    vBuildContinuousUpdateBox(page);
    vBuildSurveyFileFields(page);
    OrientationSelect = makeRadioGroup(SurveyTab, page, "OrientationSelect", "Orientation Select",
                                       {"Vertical", "Horizontal"});
    // The note is placed in the group box that holds the orientation buttons, found as the button
    // group's parent; the cast gives null if that parent is not a group box.
    auto* orientationBox = qobject_cast<QGroupBox*>(OrientationSelect->parent());
    orientationBox->layout()->addWidget(
        new QLabel("Select horizontal for inclinations that are less than 15 degrees away from horizontal. ",
                   orientationBox));
    // The clicked id is ignored; the handler reads the checked id again through
    // vLayoutSurveyInputs.
    connect(OrientationSelect, &QButtonGroup::idClicked, this, [this](int) { OrientationSelectClick(); });
    vBuildSurveyAngles(page);
    page->addStretch(1);
    PageControl->addTab(SurveyTab, "Survey");
}

/// The preset's panel between the buttons that step it.
void TSettings::vBuildMeasurementTimeBox(QBoxLayout* page) {
    auto* box = new QGroupBox("NS Measurement Time", SurveyTab);
    auto* grid = new QGridLayout(box);
    DecreaseTimeBtn = makeButton(box, "DecreaseTimeBtn", "-");
    IncreaseTimeBtn = makeButton(box, "IncreaseTimeBtn", "+");
    // The text set here is replaced by vReadSettings, which calls vSetMeasurementTimeCode with the
    // held preset.
    MeasurementTimeEdit = makeNamed<QLabel>("MeasurementTimeEdit", "15 Seconds", box);
    MeasurementTimeEdit->setAlignment(Qt::AlignCenter);
    // Background filling is needed for the palette's Window colour, set per preset in
    // vSetMeasurementTimeCode, to paint behind the caption.
    MeasurementTimeEdit->setAutoFillBackground(true);
    MeasurementTimeEdit->setFrameShape(QFrame::StyledPanel);
    MeasurementTimeEdit->setMinimumWidth(140);
    QFont font = MeasurementTimeEdit->font();
    font.setBold(true);
    MeasurementTimeEdit->setFont(font);
    grid->addWidget(DecreaseTimeBtn, 0, 0);
    grid->addWidget(MeasurementTimeEdit, 0, 1);
    grid->addWidget(IncreaseTimeBtn, 0, 2);
    MeasurementTimeErrorLabel = makeErrorLabel(box, "MeasurementTimeErrorLabel");
    grid->addWidget(MeasurementTimeErrorLabel, 1, 0, 1, 3);
    connect(DecreaseTimeBtn, &QPushButton::clicked, this, [this] { DecreaseTimeBtnClick(); });
    connect(IncreaseTimeBtn, &QPushButton::clicked, this, [this] { IncreaseTimeBtnClick(); });
    page->addWidget(box);
}

void TSettings::vBuildContinuousUpdateBox(QBoxLayout* page) {
    auto* box = new QGroupBox("Continuous Update Timer", SurveyTab);
    auto* grid = new QGridLayout(box);
    ContinuousUpdateUpDown = makeNamed<QSpinBox>("ContinuousUpdateUpDown", box);
    ContinuousUpdateUpDown->setRange(1, 60);
    ContinuousUpdateUpDown->setValue(1);
    grid->addWidget(ContinuousUpdateUpDown, 0, 0);
    grid->addWidget(new QLabel("(1-60 seconds)", box), 0, 1);
    grid->addWidget(new QLabel("How ofter continuous updates are recorded in a survey", box), 1, 0, 1, 2);
    page->addWidget(box);
}

/// The survey's name and its data folder, each with its button and its
/// error.
void TSettings::vBuildSurveyFileFields(QBoxLayout* page) {
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Survey Name:", SurveyTab), 0, 0);
    SurveyNameEdit = makeEdit(SurveyTab, "SurveyNameEdit", MAX_TEXT_LENGTH);
    DefaultSurveyNameButton = makeButton(SurveyTab, "DefaultSurveyNameButton", "Set Default");
    grid->addWidget(SurveyNameEdit, 1, 0);
    grid->addWidget(DefaultSurveyNameButton, 1, 1);
    SurveyNameErrorLabel = makeErrorLabel(SurveyTab, "SurveyNameErrorLabel");
    grid->addWidget(SurveyNameErrorLabel, 2, 0, 1, 2);
    grid->addWidget(new QLabel("Survey Data Directory:", SurveyTab), 3, 0);
    // No length cap, unlike the name edit, so a full folder path fits; the tooltip kept in step
    // below shows the whole path when the edit is too narrow.
    SurveyDirectoryEdit = makeEdit(SurveyTab, "SurveyDirectoryEdit");
    SelectSurveyDirectoryBtn = makeButton(SurveyTab, "SelectSurveyDirectoryBtn", "Browse");
    grid->addWidget(SurveyDirectoryEdit, 4, 0);
    grid->addWidget(SelectSurveyDirectoryBtn, 4, 1);
    SurveyDirectoryErrorLabel = makeErrorLabel(SurveyTab, "SurveyDirectoryErrorLabel");
    grid->addWidget(SurveyDirectoryErrorLabel, 5, 0, 1, 2);
    connect(DefaultSurveyNameButton, &QPushButton::clicked, this, [this] { DefaultSurveyNameButtonClick(); });
    connect(SelectSurveyDirectoryBtn, &QPushButton::clicked, this,
            [this] { SelectSurveyDirectoryBtnClick(); });
    connect(SurveyDirectoryEdit, &QLineEdit::textChanged, SurveyDirectoryEdit,
            [this](const QString& text) { SurveyDirectoryEdit->setToolTip(text); });
    page->addLayout(grid);
}

/// Latitude beside starting azimuth; vLayoutSurveyInputs sizes the two
/// columns for the orientation.
void TSettings::vBuildSurveyAngles(QBoxLayout* page) {
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    // Only latitude keeps its caption label; the starting azimuth caption is dropped with
    // std::ignore.
    std::tie(LatitudeColumn, LatitudeLabel, LatitudeEdit, LatitudeErrorLabel) = makeFieldColumn(
        SurveyTab, "LatitudeColumn", "Survey Latitude:", "LatitudeEdit", "LatitudeErrorLabel");
    std::tie(StartingAzimuthColumn, std::ignore, StartingAzimuthEdit, StartingAzimuthErrorLabel) =
        makeFieldColumn(SurveyTab, "StartingAzimuthColumn", "Starting Azimuth:", "StartingAzimuthEdit",
                        "StartingAzimuthErrorLabel");
    // Both columns stretch equally; when vertical, the azimuth column is hidden and latitude takes
    // the row with wider side margins.
    row->addWidget(LatitudeColumn, 1);
    row->addWidget(StartingAzimuthColumn, 1);
    page->addLayout(row);
}

/// Zero convention (with the positive-down switch of the mining
/// convention), units and precision.
void TSettings::vBuildDisplayPage() {
    DisplayTab = makeNamed<QWidget>("DisplayTab", PageControl);
    auto* page = new QVBoxLayout(DisplayTab);
    ZeroConventionSelect =
        makeRadioGroup(DisplayTab, page, "ZeroConventionSelect", "Zero Convention",
                       {"Oil and Gas - Inclination - 0 Vertical", "Mining - Dip - 0 Horizontal"});
    // Hidden at build; vReadSettings and ZeroConventionSelectClick show it only while the mining
    // convention (id 1) is chosen.
    PositiveDownCheckBox = makeNamed<QCheckBox>("PositiveDownCheckBox", "Positive Down?", DisplayTab);
    PositiveDownCheckBox->setVisible(false);
    qobject_cast<QGroupBox*>(ZeroConventionSelect->parent())->layout()->addWidget(PositiveDownCheckBox);
    connect(ZeroConventionSelect, &QButtonGroup::idClicked, this,
            [this](int) { ZeroConventionSelectClick(); });
    UnitConventionSelect =
        makeRadioGroup(DisplayTab, page, "UnitConventionSelect", "Unit Convention", {"Metric", "Imperial"});
    auto* precisionBox = new QGroupBox("Displayed Precision", DisplayTab);
    auto* precision = new QHBoxLayout(precisionBox);
    DisplayedPrecisionEdit = makeNamed<QSpinBox>("DisplayedPrecisionEdit", precisionBox);
    DisplayedPrecisionEdit->setRange(0, 5);
    DisplayedPrecisionEdit->setValue(2);
    precision->addWidget(DisplayedPrecisionEdit);
    precision->addWidget(new QLabel("(0 - 5 decimals)", precisionBox));
    precision->addStretch(1);
    page->addWidget(precisionBox);
    page->addStretch(1);
    PageControl->addTab(DisplayTab, "Display");
}

/// Measurement type and flip planes; the tab stays hidden until the strip
/// under the pages is double-clicked.
void TSettings::vBuildTestingPage() {
    MeasurementTestingTab = makeNamed<QWidget>("MeasurementTestingTab", PageControl);
    auto* page = new QVBoxLayout(MeasurementTestingTab);
    MeasurementTypeSelect = makeRadioGroup(MeasurementTestingTab, page, "MeasurementTypeSelect",
                                           "Measurement Type", {"Normal", "Optimal", "Optimal 45", "Test"});
    auto* planesBox = new QGroupBox("Flip Planes", MeasurementTestingTab);
    auto* planes = new QGridLayout(planesBox);
    FlipPlane0Edit = makeEdit(planesBox, "FlipPlane0Edit");
    FlipPlane180Edit = makeEdit(planesBox, "FlipPlane180Edit");
    planes->addWidget(new QLabel("Flip Plane 0 (0000 - 1800)", planesBox), 0, 0);
    planes->addWidget(FlipPlane0Edit, 0, 1);
    planes->addWidget(new QLabel("Flip Plane 180 (0000-1800)", planesBox), 1, 0);
    planes->addWidget(FlipPlane180Edit, 1, 1);
    page->addWidget(planesBox);
    UpdateSettingsOnToolBtn =
        makeButton(MeasurementTestingTab, "UpdateSettingsOnToolBtn", "Update Settings On Tool");
    connect(UpdateSettingsOnToolBtn, &QPushButton::clicked, this, [this] { UpdateSettingsOnToolBtnClick(); });
    page->addWidget(UpdateSettingsOnToolBtn);
    page->addStretch(1);
    PageControl->addTab(MeasurementTestingTab, "Measurement Testing");
    // The testing tab keeps its index (2) while hidden, so vSetPageIndex can still select it.
    PageControl->setTabVisible(PageControl->indexOf(MeasurementTestingTab), false);
}

void TSettings::vBuildButtonRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    SaveSettingsBtn = makeButton(this, "SaveSettingsBtn", "Save Settings");
    ResetAllBtn = makeButton(this, "ResetAllBtn", "Reset All To Defaults");
    CancelBtn = makeButton(this, "CancelBtn", "Cancel");
    row->addWidget(SaveSettingsBtn);
    row->addWidget(ResetAllBtn);
    row->addStretch(1);
    row->addWidget(CancelBtn);
    connect(SaveSettingsBtn, &QPushButton::clicked, this, [this] { SaveSettingsBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(ResetAllBtn, &QPushButton::clicked, this, [this] { ResetAllBtnClick(); });
    layout->addLayout(row);
}

bool TSettings::eventFilter(QObject* watched, QEvent* event) {
    // The double-click is consumed here; every other event, and any event on other objects, goes
    // to the base filter.
    if (watched == TestingTabToggle && event->type() == QEvent::MouseButtonDblClick) {
        TestingTabToggleDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- filling

void TSettings::vReadSettings() {
    // Every edit is filled from the held settings, not from defaults, so reopening the window
    // shows what was last stored.
    LatitudeEdit->setText(qs(m_survey.sGetInputLat()));
    SurveyNameEdit->setText(qs(m_options.sGetSurveyName()));
    SurveyDirectoryEdit->setText(qs(m_options.sGetSurveyDataDirectory()));
    SurveyDirectoryEdit->setToolTip(SurveyDirectoryEdit->text());
    // This also stores the preset code in the panel's property, which the step buttons read back.
    vSetMeasurementTimeCode(m_survey.iGetMeasurementTimePreset());

    setItemIndex(UnitConventionSelect, m_display.bMetricUnits() ? 0 : 1);
    const bool oilGas = m_display.bIsOilGasConvention();
    setItemIndex(ZeroConventionSelect, oilGas ? 0 : 1);
    // Mining convention shows the positive-down box; its checked state is set either way, so
    // switching conventions keeps it.
    PositiveDownCheckBox->setVisible(!oilGas);
    PositiveDownCheckBox->setChecked(m_display.bIsReverseConvention());
    DisplayedPrecisionEdit->setValue(m_display.iGetPrecision());

    // A held orientation of 1 selects Horizontal; any other value selects Vertical.
    setItemIndex(OrientationSelect, m_survey.iGetOrientationSelect() == 1 ? 1 : 0);
    // Must follow the orientation choice, so that the azimuth column's visibility and the latitude
    // margins match it.
    vLayoutSurveyInputs();
    StartingAzimuthEdit->setText(qs(m_survey.sGetInputStartingAzimuth()));

    // The measurement type is used directly as the button index of the four-button group.
    const TMeasurementSettings::TValues measurement = m_survey.Measurement->GetValues();
    setItemIndex(MeasurementTypeSelect, measurement.MeasurementType);
    FlipPlane0Edit->setText(qs(plat::intToStr(measurement.FlipPlane0)));
    FlipPlane180Edit->setText(qs(plat::intToStr(measurement.FlipPlane180)));

    // Problems shown are those of the held settings, not of the text now in the edits.
    vRefreshErrorLabels();
    MeasurementTimeErrorLabel->clear();
    vFocusFirstError();
}

void TSettings::vRefreshErrorLabels() {
    SurveyNameErrorLabel->setText(qs(m_options.sGetSurveyNameError()));
    SurveyDirectoryErrorLabel->setText(qs(m_options.sGetSurveyDirectoryError()));
    LatitudeErrorLabel->setText(qs(m_survey.sGetLatitudeError()));
    StartingAzimuthErrorLabel->setText(qs(m_survey.sGetStartingAzimuthError()));
}

void TSettings::vFocusFirstError() {
    const bool horizontal = OrientationSelect->checkedId() == 1;
    QLineEdit* target = nullptr;
    // Checks run in order and the first match wins: survey file, then a missing azimuth (only when
    // horizontal and latitude is set), then a missing latitude. For example, horizontal with
    // neither latitude nor azimuth set focuses latitude.
    if (!m_options.bIsSurveyFileValid(false))
        target = SurveyNameEdit;
    else if (m_survey.bIsLatitudeSet() && horizontal && !m_survey.bIsStartingAzimuthSet())
        target = StartingAzimuthEdit;
    else if (!m_survey.bIsLatitudeSet())
        target = LatitudeEdit;
    if (!target)
        return;
    // The survey page is brought forward first, since each focus target lives on it.
    PageControl->setCurrentWidget(SurveyTab);
    // A window not shown yet takes the focus when it is.
    target->setFocus();
}

void TSettings::vSetPageIndex(int index) {
    // An out-of-range index leaves the current page unchanged.
    if (index >= 0 && index < PageControl->count())
        PageControl->setCurrentIndex(index);
}

int TSettings::iGetPageIndex() const {
    return PageControl->currentIndex();
}

void TSettings::vSetEnabledSurveyInputs(bool enabled) {
    // Only these five controls are toggled; the survey folder, orientation and measurement-time
    // controls keep their state.
    for (QWidget* w : std::initializer_list<QWidget*>{ResetAllBtn, SurveyNameEdit, LatitudeEdit,
                                                      StartingAzimuthEdit, ContinuousUpdateUpDown})
        w->setEnabled(enabled);
}

void TSettings::vLockSurveyInputs() {
    vSetEnabledSurveyInputs(false);
}

void TSettings::vUnlockSurveyInputs() {
    vSetEnabledSurveyInputs(true);
}

std::string TSettings::sMeasurementTimeCaption(int code) {
    static const char* const captions[] = {"None",       "5 Seconds",  "15 Seconds", "30 Seconds",
                                           "60 Seconds", "90 Seconds", "2 Minutes",  "3 Minutes",
                                           "4 Minutes",  "8 Minutes"};
    // Ten captions cover codes 0 to MAX_TIME_CODE (9); a code outside that range gets an empty
    // caption.
    return code >= 0 && code <= MAX_TIME_CODE ? captions[code] : "";
}

uint32_t TSettings::MeasurementTimeColour(int code) {
    // The code is clamped to 0..9 and scaled to 0..1, so every channel darkens evenly from code 0
    // to code 9.
    const double r = std::clamp(code, 0, MAX_TIME_CODE) / static_cast<double>(MAX_TIME_CODE);
    // Worked values: code 0 gives 119, 191, 101 (0x0065BF77); code 3 gives r of one third and 105,
    // 169, 89; code 9 gives 79, 126, 67 (0x00437E4F).
    const auto red = static_cast<uint32_t>(std::trunc(119 - 40 * r));
    const auto green = static_cast<uint32_t>(std::trunc(191 - 65 * r));
    const auto blue = static_cast<uint32_t>(std::trunc(101 - 34 * r));
    // Red goes in the low byte, then green and blue, matching the 0x00BBGGRR form that colourOf
    // takes.
    return red | (green << 8) | (blue << 16);
}

void TSettings::vSetMeasurementTimeCode(int code) {
    // The property holds the code the step buttons and iGetMeasurementTimeCode work from; the
    // caption shown is derived from it.
    MeasurementTimeEdit->setProperty("kvTag", code);
    MeasurementTimeEdit->setText(qs(sMeasurementTimeCaption(code)));
    MeasurementTimeEdit->setEnabled(true);
    QPalette palette = MeasurementTimeEdit->palette();
    palette.setColor(QPalette::Window, colourOf(MeasurementTimeColour(code)));
    palette.setColor(QPalette::WindowText, colourOf(TIME_FONT_COLOUR));
    MeasurementTimeEdit->setPalette(palette);
    // Clearing here means any step of the preset removes a stale measurement-time message.
    MeasurementTimeErrorLabel->clear();
}

int TSettings::iGetMeasurementTimeCode() const {
    // Reads back the code set by vSetMeasurementTimeCode, which runs from the constructor, so the
    // property is always set before a button can be pressed.
    return MeasurementTimeEdit->property("kvTag").toInt();
}

void TSettings::vLayoutSurveyInputs() {
    const bool horizontal = OrientationSelect->checkedId() == 1;
    // Horizontal leaves 70 pixels each side of latitude next to the azimuth column; vertical uses
    // 130, narrowing latitude when it has the row alone.
    const int margin = horizontal ? HORIZONTAL_MARGIN : VERTICAL_MARGIN;
    StartingAzimuthColumn->setVisible(horizontal);
    LatitudeColumn->layout()->setContentsMargins(margin, 0, margin, 0);
    // The error text comes from the held settings, so it reflects the last stored azimuth rather
    // than the edit's text.
    StartingAzimuthErrorLabel->setText(qs(m_survey.sGetStartingAzimuthError()));
}

// ---------------------------------------------------------------- controls

void TSettings::DecreaseTimeBtnClick() {
    const int code = iGetMeasurementTimeCode();
    // Stops at code 0; the next method likewise stops at MAX_TIME_CODE, so the code stays in 0..9.
    if (code > 0)
        vSetMeasurementTimeCode(code - 1);
}

void TSettings::IncreaseTimeBtnClick() {
    const int code = iGetMeasurementTimeCode();
    if (code < MAX_TIME_CODE)
        vSetMeasurementTimeCode(code + 1);
}

void TSettings::DefaultSurveyNameButtonClick() {
    SurveyNameEdit->setText(qs(TOptionSettings::sDefaultSurveyName()));
}

void TSettings::SelectSurveyDirectoryBtnClick() {
    const std::string folder =
        plat::dialogs().getFolder("Survey Data Directory", textOf(SurveyDirectoryEdit));
    // An empty result leaves the edit unchanged; the window is then raised and activated again to
    // return to the front.
    if (folder.empty()) {
        raise();
        activateWindow();
        return;
    }
    SurveyDirectoryEdit->setText(qs(folder));
}

void TSettings::ZeroConventionSelectClick() {
    PositiveDownCheckBox->setVisible(ZeroConventionSelect->checkedId() == 1);
}

void TSettings::OrientationSelectClick() {
    vLayoutSurveyInputs();
}

void TSettings::TestingTabToggleDblClick() {
    // Each double-click flips the tab between hidden and shown.
    const int index = PageControl->indexOf(MeasurementTestingTab);
    PageControl->setTabVisible(index, !PageControl->isTabVisible(index));
}

// ---------------------------------------------------------------- storing

void TSettings::vStoreDisplay() {
    // Falls back to the held precision when the spin box text does not read as a whole number.
    int32_t precision = m_display.iGetPrecision();
    int32_t typed = 0;
    if (plat::tryStrToInt(DisplayedPrecisionEdit->text().toStdString(), typed))
        precision = typed;
    // Zero convention id 0 means oil and gas, and unit id 0 means metric; this mirrors the indexes
    // used in vReadSettings.
    m_display.vSetDisplayOptions(precision, ZeroConventionSelect->checkedId() == 0,
                                 PositiveDownCheckBox->isChecked(), UnitConventionSelect->checkedId() == 0);
}

void TSettings::vStoreSurvey() {
    MeasurementTimeErrorLabel->clear();
    // The setters' results are not checked, so a refused value leaves the held one in place and
    // its problem appears the next time the labels are refreshed.
    m_survey.bSetMeasurementTimePreset(iGetMeasurementTimeCode());
    m_survey.vSetHorizontal(OrientationSelect->checkedId() == 1);
    m_survey.bSetLatitudeText(textOf(LatitudeEdit));
    // isVisibleTo works even before the window is shown: the azimuth is stored only when
    // horizontal is chosen, and a vertical survey keeps the held azimuth.
    if (StartingAzimuthColumn->isVisibleTo(this))
        m_survey.bSetStartingAzimuthText(textOf(StartingAzimuthEdit));
}

void TSettings::vStoreOptions() {
    m_options.vSetSurveyDataDirectory(textOf(SurveyDirectoryEdit));
    m_options.vSetSurveyName(textOf(SurveyNameEdit));
}

bool TSettings::bReadFlipPlane(QLineEdit* edit, const char* message, int32_t& angle) {
    // Passes only when the text reads as a whole number and the testing action accepts it as an
    // angle; otherwise the warning states the accepted range and the call returns false.
    if (plat::tryStrToInt(textOf(edit), angle) && TSetMeasurementTestingAction::bIsValidAngle(angle))
        return true;
    // An angle the tool cannot take is refused here, before it can be sent.
    plat::dialogs().messageBox(std::string(message) +
                                   "\r\rThe angle is a whole number of tenths of a degree from " +
                                   plat::intToStr(TSetMeasurementTestingAction::MIN_ANGLE) + " to " +
                                   plat::intToStr(TSetMeasurementTestingAction::MAX_ANGLE) + ".",
                               CAPTION, plat::MB_OK | plat::MB_ICONWARNING);
    return false;
}

bool TSettings::bStoreTesting() {
    // checkedId is -1 when no type button is checked, and then the held type is kept.
    if (MeasurementTypeSelect->checkedId() >= 0)
        m_survey.Measurement->bSetMeasurementType(MeasurementTypeSelect->checkedId());
    int32_t plane0 = 0;
    int32_t plane180 = 0;
    // The 180 plane is checked only after the 0 plane passes, and neither plane is stored unless
    // both pass.
    if (!bReadFlipPlane(FlipPlane0Edit, INVALID_0_ANGLE, plane0))
        return false;
    if (!bReadFlipPlane(FlipPlane180Edit, INVALID_180_ANGLE, plane180))
        return false;
    m_survey.Measurement->vSetFlipPlanes(plane0, plane180);
    return true;
}

bool TSettings::bStoreSettings() {
    // Display, survey and option values are written before the flip planes are checked, so a
    // refused flip plane still leaves those pages (and the measurement type) stored.
    vStoreDisplay();
    vStoreSurvey();
    vStoreOptions();
    return bStoreTesting();
}

// ---------------------------------------------------------------- buttons

void TSettings::vClose(int16_t result) {
    // The caller reads m_result after the modal loop; Save and Update Tool both close with OK, and
    // only Cancel closes with Cancel.
    m_result = result;
    done(result == RESULT_CANCEL ? CLOSED_CANCEL : CLOSED_OK);
}

void TSettings::SaveSettingsBtnClick() {
    if (!bStoreSettings()) {
        // After a refused flip plane, focus goes to a survey problem if the held values have one;
        // otherwise the focus stays where it is.
        vFocusFirstError();
        return;
    }
    vClose(RESULT_SAVE);
}

void TSettings::UpdateSettingsOnToolBtnClick() {
    // Same storing path as Save, but the caller is told to send the settings to the tool.
    if (!bStoreSettings()) {
        vFocusFirstError();
        return;
    }
    vClose(RESULT_UPDATE_TOOL);
}

void TSettings::CancelBtnClick() {
    vClose(RESULT_CANCEL);
}

void TSettings::ResetAllBtnClick() {
    TUserResponse response(RESET_CAPTION, RESET_TEXT, plat::MB_YESNO | plat::MB_ICONQUESTION);
    // Any answer but Yes leaves the settings and controls untouched.
    if (response.iAnswer != plat::IDYES)
        return;
    // The held settings file is deleted and all four groups are set to defaults at once, so a
    // later Cancel does not bring back the old values.
    plat::deleteFile(m_options.sGetSettingsIniPath());
    m_timer.vSetDefaults();
    m_options.vSetDefaults();
    m_display.vSetDefaults();
    m_survey.vSetDefaults();
    // The controls are refilled so that they show the defaults and the defaults' problems.
    vReadSettings();
}
