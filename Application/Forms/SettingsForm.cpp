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
using plat::qt::makeRadioGroup;
using plat::qt::qs;
using plat::qt::setItemIndex;
using plat::qt::textOf;

constexpr const char* CAPTION = "Settings";
constexpr const char* INVALID_0_ANGLE = "Invalid 0 Angle";
constexpr const char* INVALID_180_ANGLE = "Invalid 180 Angle";

QLabel* makeErrorLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    label->setWordWrap(true);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

TSettings::TSettings(QWidget* owner, TSettingsManager& settings)
    : QDialog(owner), m_settingsManager(settings), m_timer(*settings.TimerSettings),
      m_options(*settings.OptionSettings), m_display(*settings.DisplaySettings),
      m_survey(*settings.SurveySettings) {
    vBuildControls();
    vReadSettings();
}

TSettings::~TSettings() = default;

void TSettings::vBuildControls() {
    setObjectName("Settings");
    setWindowTitle(CAPTION);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    layout->addWidget(PageControl);

    // --- Survey ---
    SurveyTab = new QWidget(PageControl);
    SurveyTab->setObjectName("SurveyTab");
    auto* survey = new QVBoxLayout(SurveyTab);

    auto* timeBox = new QGroupBox("NS Measurement Time", SurveyTab);
    auto* timeLayout = new QGridLayout(timeBox);
    DecreaseTimeBtn = makeButton(timeBox, "DecreaseTimeBtn", "-");
    IncreaseTimeBtn = makeButton(timeBox, "IncreaseTimeBtn", "+");
    MeasurementTimeEdit = new QLabel("15 Seconds", timeBox);
    MeasurementTimeEdit->setObjectName("MeasurementTimeEdit");
    MeasurementTimeEdit->setAlignment(Qt::AlignCenter);
    MeasurementTimeEdit->setAutoFillBackground(true);
    MeasurementTimeEdit->setFrameShape(QFrame::StyledPanel);
    MeasurementTimeEdit->setMinimumWidth(140);
    QFont timeFont = MeasurementTimeEdit->font();
    timeFont.setBold(true);
    MeasurementTimeEdit->setFont(timeFont);
    timeLayout->addWidget(DecreaseTimeBtn, 0, 0);
    timeLayout->addWidget(MeasurementTimeEdit, 0, 1);
    timeLayout->addWidget(IncreaseTimeBtn, 0, 2);
    MeasurementTimeErrorLabel = makeErrorLabel(timeBox, "MeasurementTimeErrorLabel");
    timeLayout->addWidget(MeasurementTimeErrorLabel, 1, 0, 1, 3);
    survey->addWidget(timeBox);

    auto* contBox = new QGroupBox("Continuous Update Timer", SurveyTab);
    auto* contLayout = new QGridLayout(contBox);
    ContinuousUpdateUpDown = new QSpinBox(contBox);
    ContinuousUpdateUpDown->setObjectName("ContinuousUpdateUpDown");
    ContinuousUpdateUpDown->setRange(1, 60);
    ContinuousUpdateUpDown->setValue(1);
    contLayout->addWidget(ContinuousUpdateUpDown, 0, 0);
    contLayout->addWidget(new QLabel("(1-60 seconds)", contBox), 0, 1);
    contLayout->addWidget(new QLabel("How ofter continuous updates are recorded in a survey", contBox), 1, 0,
                          1, 2);
    survey->addWidget(contBox);

    auto* nameBox = new QGridLayout;
    nameBox->addWidget(new QLabel("Survey Name:", SurveyTab), 0, 0);
    SurveyNameEdit = makeEdit(SurveyTab, "SurveyNameEdit", MAX_TEXT_LENGTH);
    DefaultSurveyNameButton = makeButton(SurveyTab, "DefaultSurveyNameButton", "Set Default");
    nameBox->addWidget(SurveyNameEdit, 1, 0);
    nameBox->addWidget(DefaultSurveyNameButton, 1, 1);
    SurveyNameErrorLabel = makeErrorLabel(SurveyTab, "SurveyNameErrorLabel");
    nameBox->addWidget(SurveyNameErrorLabel, 2, 0, 1, 2);
    nameBox->addWidget(new QLabel("Survey Data Directory:", SurveyTab), 3, 0);
    SurveyDirectoryEdit = makeEdit(SurveyTab, "SurveyDirectoryEdit");
    SelectSurveyDirectoryBtn = makeButton(SurveyTab, "SelectSurveyDirectoryBtn", "Browse");
    nameBox->addWidget(SurveyDirectoryEdit, 4, 0);
    nameBox->addWidget(SelectSurveyDirectoryBtn, 4, 1);
    SurveyDirectoryErrorLabel = makeErrorLabel(SurveyTab, "SurveyDirectoryErrorLabel");
    nameBox->addWidget(SurveyDirectoryErrorLabel, 5, 0, 1, 2);
    survey->addLayout(nameBox);

    OrientationSelect = makeRadioGroup(SurveyTab, survey, "OrientationSelect", "Orientation Select",
                                       {"Vertical", "Horizontal"});
    auto* orientationBox = qobject_cast<QGroupBox*>(OrientationSelect->parent());
    orientationBox->layout()->addWidget(
        new QLabel("Select horizontal for inclinations that are less than 15 degrees away from horizontal. ",
                   orientationBox));

    auto* angles = new QHBoxLayout;
    angles->setSpacing(0);
    LatitudeColumn = new QWidget(SurveyTab);
    LatitudeColumn->setObjectName("LatitudeColumn");
    auto* latitude = new QVBoxLayout(LatitudeColumn);
    LatitudeLabel = new QLabel("Survey Latitude:", LatitudeColumn);
    LatitudeEdit = makeEdit(LatitudeColumn, "LatitudeEdit", MAX_TEXT_LENGTH);
    LatitudeErrorLabel = makeErrorLabel(LatitudeColumn, "LatitudeErrorLabel");
    latitude->addWidget(LatitudeLabel);
    latitude->addWidget(LatitudeEdit);
    latitude->addWidget(LatitudeErrorLabel);
    StartingAzimuthColumn = new QWidget(SurveyTab);
    StartingAzimuthColumn->setObjectName("StartingAzimuthColumn");
    auto* azimuth = new QVBoxLayout(StartingAzimuthColumn);
    StartingAzimuthEdit = makeEdit(StartingAzimuthColumn, "StartingAzimuthEdit", MAX_TEXT_LENGTH);
    StartingAzimuthErrorLabel = makeErrorLabel(StartingAzimuthColumn, "StartingAzimuthErrorLabel");
    azimuth->addWidget(new QLabel("Starting Azimuth:", StartingAzimuthColumn));
    azimuth->addWidget(StartingAzimuthEdit);
    azimuth->addWidget(StartingAzimuthErrorLabel);
    angles->addWidget(LatitudeColumn, 1);
    angles->addWidget(StartingAzimuthColumn, 1);
    survey->addLayout(angles);
    survey->addStretch(1);
    PageControl->addTab(SurveyTab, "Survey");

    // --- Display ---
    DisplayTab = new QWidget(PageControl);
    DisplayTab->setObjectName("DisplayTab");
    auto* display = new QVBoxLayout(DisplayTab);
    ZeroConventionSelect =
        makeRadioGroup(DisplayTab, display, "ZeroConventionSelect", "Zero Convention",
                       {"Oil and Gas - Inclination - 0 Vertical", "Mining - Dip - 0 Horizontal"});
    PositiveDownCheckBox = new QCheckBox("Positive Down?", DisplayTab);
    PositiveDownCheckBox->setObjectName("PositiveDownCheckBox");
    PositiveDownCheckBox->setVisible(false);
    qobject_cast<QGroupBox*>(ZeroConventionSelect->parent())->layout()->addWidget(PositiveDownCheckBox);
    UnitConventionSelect = makeRadioGroup(DisplayTab, display, "UnitConventionSelect", "Unit Convention",
                                          {"Metric", "Imperial"});
    auto* precisionBox = new QGroupBox("Displayed Precision", DisplayTab);
    auto* precision = new QHBoxLayout(precisionBox);
    DisplayedPrecisionEdit = new QSpinBox(precisionBox);
    DisplayedPrecisionEdit->setObjectName("DisplayedPrecisionEdit");
    DisplayedPrecisionEdit->setRange(0, 5);
    DisplayedPrecisionEdit->setValue(2);
    precision->addWidget(DisplayedPrecisionEdit);
    precision->addWidget(new QLabel("(0 - 5 decimals)", precisionBox));
    precision->addStretch(1);
    display->addWidget(precisionBox);
    display->addStretch(1);
    PageControl->addTab(DisplayTab, "Display");

    // --- Measurement Testing (tab hidden until asked for) ---
    MeasurementTestingTab = new QWidget(PageControl);
    MeasurementTestingTab->setObjectName("MeasurementTestingTab");
    auto* testing = new QVBoxLayout(MeasurementTestingTab);
    MeasurementTypeSelect = makeRadioGroup(MeasurementTestingTab, testing, "MeasurementTypeSelect",
                                           "Measurement Type", {"Normal", "Optimal", "Optimal 45", "Test"});
    auto* planesBox = new QGroupBox("Flip Planes", MeasurementTestingTab);
    auto* planes = new QGridLayout(planesBox);
    FlipPlane0Edit = makeEdit(planesBox, "FlipPlane0Edit");
    FlipPlane180Edit = makeEdit(planesBox, "FlipPlane180Edit");
    planes->addWidget(new QLabel("Flip Plane 0 (0000 - 1800)", planesBox), 0, 0);
    planes->addWidget(FlipPlane0Edit, 0, 1);
    planes->addWidget(new QLabel("Flip Plane 180 (0000-1800)", planesBox), 1, 0);
    planes->addWidget(FlipPlane180Edit, 1, 1);
    testing->addWidget(planesBox);
    UpdateSettingsOnToolBtn =
        makeButton(MeasurementTestingTab, "UpdateSettingsOnToolBtn", "Update Settings On Tool");
    testing->addWidget(UpdateSettingsOnToolBtn);
    testing->addStretch(1);
    PageControl->addTab(MeasurementTestingTab, "Measurement Testing");
    PageControl->setTabVisible(PageControl->indexOf(MeasurementTestingTab), false);

    TestingTabToggle = new QLabel(this);
    TestingTabToggle->setObjectName("TestingTabToggle");
    TestingTabToggle->setMinimumHeight(8);
    TestingTabToggle->installEventFilter(this);
    layout->addWidget(TestingTabToggle);

    auto* buttons = new QHBoxLayout;
    SaveSettingsBtn = makeButton(this, "SaveSettingsBtn", "Save Settings");
    ResetAllBtn = makeButton(this, "ResetAllBtn", "Reset All To Defaults");
    CancelBtn = makeButton(this, "CancelBtn", "Cancel");
    buttons->addWidget(SaveSettingsBtn);
    buttons->addWidget(ResetAllBtn);
    buttons->addStretch(1);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);

    connect(SaveSettingsBtn, &QPushButton::clicked, this, [this] { SaveSettingsBtnClick(); });
    connect(UpdateSettingsOnToolBtn, &QPushButton::clicked, this, [this] { UpdateSettingsOnToolBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    connect(ResetAllBtn, &QPushButton::clicked, this, [this] { ResetAllBtnClick(); });
    connect(DecreaseTimeBtn, &QPushButton::clicked, this, [this] { DecreaseTimeBtnClick(); });
    connect(IncreaseTimeBtn, &QPushButton::clicked, this, [this] { IncreaseTimeBtnClick(); });
    connect(DefaultSurveyNameButton, &QPushButton::clicked, this, [this] { DefaultSurveyNameButtonClick(); });
    connect(SelectSurveyDirectoryBtn, &QPushButton::clicked, this,
            [this] { SelectSurveyDirectoryBtnClick(); });
    connect(ZeroConventionSelect, &QButtonGroup::idClicked, this,
            [this](int) { ZeroConventionSelectClick(); });
    connect(OrientationSelect, &QButtonGroup::idClicked, this, [this](int) { OrientationSelectClick(); });
    connect(SurveyDirectoryEdit, &QLineEdit::textChanged, SurveyDirectoryEdit,
            [this](const QString& text) { SurveyDirectoryEdit->setToolTip(text); });
}

bool TSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TestingTabToggle && event->type() == QEvent::MouseButtonDblClick) {
        TestingTabToggleDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- filling

void TSettings::vReadSettings() {
    LatitudeEdit->setText(qs(m_survey.sGetInputLat()));
    SurveyNameEdit->setText(qs(m_options.sGetSurveyName()));
    SurveyDirectoryEdit->setText(qs(m_options.sGetSurveyDataDirectory()));
    SurveyDirectoryEdit->setToolTip(SurveyDirectoryEdit->text());
    vSetMeasurementTimeCode(m_survey.iGetMeasurementTimePreset());

    setItemIndex(UnitConventionSelect, m_display.bMetricUnits() ? 0 : 1);
    const bool oilGas = m_display.bIsOilGasConvention();
    setItemIndex(ZeroConventionSelect, oilGas ? 0 : 1);
    PositiveDownCheckBox->setVisible(!oilGas);
    PositiveDownCheckBox->setChecked(m_display.bIsReverseConvention());
    DisplayedPrecisionEdit->setValue(m_display.iGetPrecision());

    setItemIndex(OrientationSelect, m_survey.iGetOrientationSelect() == 1 ? 1 : 0);
    vLayoutSurveyInputs();
    StartingAzimuthEdit->setText(qs(m_survey.sGetInputStartingAzimuth()));

    const TMeasurementSettings::TValues measurement = m_survey.Measurement->GetValues();
    setItemIndex(MeasurementTypeSelect, measurement.MeasurementType);
    FlipPlane0Edit->setText(qs(plat::intToStr(measurement.FlipPlane0)));
    FlipPlane180Edit->setText(qs(plat::intToStr(measurement.FlipPlane180)));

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
    if (!m_options.bIsSurveyFileValid(false))
        target = SurveyNameEdit;
    else if (m_survey.bIsLatitudeSet() && horizontal && !m_survey.bIsStartingAzimuthSet())
        target = StartingAzimuthEdit;
    else if (!m_survey.bIsLatitudeSet())
        target = LatitudeEdit;
    if (!target)
        return;
    PageControl->setCurrentWidget(SurveyTab);
    // A window not shown yet takes the focus when it is.
    target->setFocus();
}

void TSettings::vSetPageIndex(int index) {
    if (index >= 0 && index < PageControl->count())
        PageControl->setCurrentIndex(index);
}

int TSettings::iGetPageIndex() const {
    return PageControl->currentIndex();
}

void TSettings::vSetEnabledSurveyInputs(bool enabled) {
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
    return code >= 0 && code <= MAX_TIME_CODE ? captions[code] : "";
}

uint32_t TSettings::MeasurementTimeColour(int code) {
    const double r = std::clamp(code, 0, MAX_TIME_CODE) / static_cast<double>(MAX_TIME_CODE);
    const auto red = static_cast<uint32_t>(std::trunc(119 - 40 * r));
    const auto green = static_cast<uint32_t>(std::trunc(191 - 65 * r));
    const auto blue = static_cast<uint32_t>(std::trunc(101 - 34 * r));
    return red | (green << 8) | (blue << 16);
}

void TSettings::vSetMeasurementTimeCode(int code) {
    MeasurementTimeEdit->setProperty("kvTag", code);
    MeasurementTimeEdit->setText(qs(sMeasurementTimeCaption(code)));
    MeasurementTimeEdit->setEnabled(true);
    QPalette palette = MeasurementTimeEdit->palette();
    palette.setColor(QPalette::Window, colourOf(MeasurementTimeColour(code)));
    palette.setColor(QPalette::WindowText, colourOf(TIME_FONT_COLOUR));
    MeasurementTimeEdit->setPalette(palette);
    MeasurementTimeErrorLabel->clear();
}

int TSettings::iGetMeasurementTimeCode() const {
    return MeasurementTimeEdit->property("kvTag").toInt();
}

void TSettings::vLayoutSurveyInputs() {
    const bool horizontal = OrientationSelect->checkedId() == 1;
    const int margin = horizontal ? HORIZONTAL_MARGIN : VERTICAL_MARGIN;
    StartingAzimuthColumn->setVisible(horizontal);
    LatitudeColumn->layout()->setContentsMargins(margin, 0, margin, 0);
    StartingAzimuthErrorLabel->setText(qs(m_survey.sGetStartingAzimuthError()));
}

// ---------------------------------------------------------------- controls

void TSettings::DecreaseTimeBtnClick() {
    const int code = iGetMeasurementTimeCode();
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
    const int index = PageControl->indexOf(MeasurementTestingTab);
    PageControl->setTabVisible(index, !PageControl->isTabVisible(index));
}

// ---------------------------------------------------------------- storing

void TSettings::vStoreDisplay() {
    int32_t precision = m_display.iGetPrecision();
    int32_t typed = 0;
    if (plat::tryStrToInt(DisplayedPrecisionEdit->text().toStdString(), typed))
        precision = typed;
    m_display.vSetDisplayOptions(precision, ZeroConventionSelect->checkedId() == 0,
                                 PositiveDownCheckBox->isChecked(), UnitConventionSelect->checkedId() == 0);
}

void TSettings::vStoreSurvey() {
    MeasurementTimeErrorLabel->clear();
    m_survey.bSetMeasurementTimePreset(iGetMeasurementTimeCode());
    m_survey.vSetHorizontal(OrientationSelect->checkedId() == 1);
    m_survey.bSetLatitudeText(textOf(LatitudeEdit));
    if (StartingAzimuthColumn->isVisibleTo(this))
        m_survey.bSetStartingAzimuthText(textOf(StartingAzimuthEdit));
}

void TSettings::vStoreOptions() {
    m_options.vSetSurveyDataDirectory(textOf(SurveyDirectoryEdit));
    m_options.vSetSurveyName(textOf(SurveyNameEdit));
}

bool TSettings::bReadFlipPlane(QLineEdit* edit, const char* message, int32_t& angle) {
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
    if (MeasurementTypeSelect->checkedId() >= 0)
        m_survey.Measurement->bSetMeasurementType(MeasurementTypeSelect->checkedId());
    int32_t plane0 = 0;
    int32_t plane180 = 0;
    if (!bReadFlipPlane(FlipPlane0Edit, INVALID_0_ANGLE, plane0))
        return false;
    if (!bReadFlipPlane(FlipPlane180Edit, INVALID_180_ANGLE, plane180))
        return false;
    m_survey.Measurement->vSetFlipPlanes(plane0, plane180);
    return true;
}

bool TSettings::bStoreSettings() {
    vStoreDisplay();
    vStoreSurvey();
    vStoreOptions();
    return bStoreTesting();
}

// ---------------------------------------------------------------- buttons

void TSettings::vClose(int16_t result) {
    m_result = result;
    done(result == RESULT_CANCEL ? CLOSED_CANCEL : CLOSED_OK);
}

void TSettings::SaveSettingsBtnClick() {
    if (!bStoreSettings()) {
        vFocusFirstError();
        return;
    }
    vClose(RESULT_SAVE);
}

void TSettings::UpdateSettingsOnToolBtnClick() {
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
    if (response.iAnswer != plat::IDYES)
        return;
    plat::deleteFile(m_options.sGetSettingsIniPath());
    m_timer.vSetDefaults();
    m_options.vSetDefaults();
    m_display.vSetDefaults();
    m_survey.vSetDefaults();
    vReadSettings();
}
