/*
 * Builds and runs the "Expert Options" dialog, whose controls mirror the testing, display and
 * measurement settings and the software log's level. The constructor builds three tab pages and a
 * button row once. Each non-spontaneous show calls FormShow, which copies the settings into the
 * controls under their mutexes and resets the result to Cancel. Send and Save both call vStore to
 * write every control back into the settings, then close with OK, differing only in the result the
 * caller later reads. Cancel closes without storing.
 */
#include "Application/Forms/ExpertSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <initializer_list>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Text.h"
#include "Platform/Qt/QtText.h"
#include "Platform/Qt/QtFormParts.h"

namespace {

using plat::qt::makeButton;
using plat::qt::makeNamed;
using plat::qt::makeRadioGroup;
using plat::qt::qs;
using plat::qt::setItemIndex;
using plat::qt::textOf;

// Shared caption of the override check boxes for the filter, bin counts and flip count; the
// optimal bin's own box reads "Override?".
constexpr const char* OVERRIDE_CAPTION = "Override Survey Param?";

QString num(int64_t value) {
    return qs(plat::intToStr(value));
}

// The validator accepts only runs of digits, including the empty string, so no sign or decimal
// point can be typed. maxLength 0 sets no limit; Bin0Edit's limit of 3, for example, caps it at
// 999.
QLineEdit* makeDigitsEdit(QWidget* parent, const char* name, const char* text, int maxLength = 0) {
    auto* edit = makeNamed<QLineEdit>(name, text, parent);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const char* caption) {
    return makeNamed<QCheckBox>(name, caption, parent);
}

// The box is added to `into`, but its contents need a layout of their own, which each caller
// creates on the returned box.
QGroupBox* makeGroup(QWidget* parent, QLayout* into, const char* caption) {
    auto* box = new QGroupBox(caption, parent);
    into->addWidget(box);
    return box;
}

/// A captioned box holding one check box.
QCheckBox* makeCheckGroup(QWidget* parent, QLayout* into, const char* caption, const char* name,
                          const char* text) {
    // The check box is made with the page as parent; adding it to the group's layout reparents it
    // into the group box.
    auto* layout = new QVBoxLayout(makeGroup(parent, into, caption));
    QCheckBox* box = makeCheckBox(parent, name, text);
    layout->addWidget(box);
    return box;
}

} // namespace

// With no log given, the log manager's software log is taken, and that may still be null; FormShow
// and vStore both check m_softwareLog before use.
TExpertSettings::TExpertSettings(QWidget* owner, TDisplaySettingsEx& display,
                                 TMeasurementSettings& surveyMeasurement, TTestingSettings& testing,
                                 TLogFile* softwareLog)
    : QDialog(owner), m_testing(testing), m_display(display), m_surveyMeasurement(surveyMeasurement),
      m_softwareLog(softwareLog ? softwareLog : TLogManager::pGetInstance()->pGetSoftwareLog()) {
    vBuildControls();
}

TExpertSettings::~TExpertSettings() = default;

void TExpertSettings::vBuildControls() {
    setObjectName("ExpertSettings");
    setWindowTitle("Expert Options");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    // PageControl must exist before the page builders run, because each page is parented to it;
    // the tabs appear in the order of the calls below.
    PageControl = makeNamed<QTabWidget>("PageControl", this);
    layout->addWidget(PageControl);
    vBuildSurveyOptionsPage();
    vBuildProcessingOptionsPage();
    vBuildTestingOptionsPage();
    vBuildButtonRow(layout);
}

/// Flip plane and filter on the left; bin counts, flip count and optimal
/// bin on the right, each with its override switch.
void TExpertSettings::vBuildSurveyOptionsPage() {
    auto* page = makeNamed<QWidget>("SurveyOptionsTab", PageControl);
    auto* grid = new QGridLayout(page);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    FlipPlaneSelect = makeRadioGroup(page, left, "FlipPlaneSelect", "Flip Plane Select",
                                     {"Default", "Optimal", "Optimal45", "Testing"});
    // These build-time selections only stand until the first FormShow, which sets both groups from
    // the settings.
    setItemIndex(FlipPlaneSelect, 1);
    FilterSelect = makeRadioGroup(page, left, "FilterSelect", "Filter Select",
                                  {"8 Hz", "4 Hz", "2.7 Hz", "2 Hz", "1 Hz", "0.5 Hz", "0.33 Hz", "1.6 Hz",
                                   "3.3 Hz", "6.6 Hz", "13 Hz"},
                                  2);
    setItemIndex(FilterSelect, 8);
    FilterOverrideCheckBox = makeCheckBox(page, "FilterOverrideCheckBox", OVERRIDE_CAPTION);
    left->addWidget(FilterOverrideCheckBox);
    vBuildBinCounts(page, right);
    vBuildFlipCounts(page, right);
    right->addStretch(1);
    PageControl->addTab(page, "Survey Options");
}

void TExpertSettings::vBuildBinCounts(QWidget* page, QBoxLayout* column) {
    auto* bins = new QGridLayout(makeGroup(page, column, "Sample Counts Per Bin"));
    Bin0Edit = makeDigitsEdit(page, "Bin0Edit", "4", 3);
    Bin1Edit = makeDigitsEdit(page, "Bin1Edit", "4", 3);
    Bin2Edit = makeDigitsEdit(page, "Bin2Edit", "186", 3);
    int row = 0;
    // Each pair puts a caption in column 0 and its edit in column 1 of the same row, so the rows
    // end at 3 and the override box takes row 3 across both columns.
    for (auto [caption, edit] : {std::pair{"Bin 0:", Bin0Edit}, {"Bin 1:", Bin1Edit}, {"Bin 2:", Bin2Edit}}) {
        bins->addWidget(new QLabel(caption, page), row, 0);
        bins->addWidget(edit, row++, 1);
    }
    BinOverrideCheckBox = makeCheckBox(page, "BinOverrideCheckBox", OVERRIDE_CAPTION);
    bins->addWidget(BinOverrideCheckBox, row, 0, 1, 2);
}

/// The number of flips and the optimal bin.
void TExpertSettings::vBuildFlipCounts(QWidget* page, QBoxLayout* column) {
    auto* flips = new QGridLayout(makeGroup(page, column, "Flip Count"));
    FlipCountEdit = makeDigitsEdit(page, "FlipCountEdit", "4", 4);
    flips->addWidget(new QLabel("Number of flips:", page), 0, 0);
    flips->addWidget(FlipCountEdit, 0, 1);
    FlipCountOverrideCheckBox = makeCheckBox(page, "FlipCountOverrideCheckBox", OVERRIDE_CAPTION);
    flips->addWidget(FlipCountOverrideCheckBox, 1, 0, 1, 2);

    // The optimal bin row goes straight into the column, below the "Flip Count" box and outside
    // it.
    auto* optimal = new QHBoxLayout;
    OptimalBinEdit = makeDigitsEdit(page, "OptimalBinEdit", "4", 4);
    OptimalBinOverrideCheckBox = makeCheckBox(page, "OptimalBinOverrideCheckBox", "Override?");
    optimal->addWidget(new QLabel("Optimal Bin:", page));
    optimal->addWidget(OptimalBinEdit);
    optimal->addWidget(OptimalBinOverrideCheckBox);
    column->addLayout(optimal);
}

/// Data acceptance, preferred azimuth, non-forced stations, expected
/// gravity total and continuous processing.
void TExpertSettings::vBuildProcessingOptionsPage() {
    auto* page = makeNamed<QWidget>("ProcessingOptionsTab", PageControl);
    auto* layout = new QVBoxLayout(page);
    auto* acceptance = new QVBoxLayout(makeGroup(page, layout, "Data Acceptance Limit"));
    DataAcceptanceEdit = makeDigitsEdit(page, "DataAcceptanceEdit", "999");
    acceptance->addWidget(DataAcceptanceEdit);
    auto* preferred = new QVBoxLayout(makeGroup(page, layout, "Preferred Azimuth Options"));
    AlwaysUsePreferredCheckBox =
        makeCheckBox(page, "AlwaysUsePreferredCheckBox", "Always use preferred azimuth?");
    preferred->addWidget(AlwaysUsePreferredCheckBox);
    PreferredAzimuthSelect =
        makeRadioGroup(page, preferred, "PreferredAzimuthSelect", "Preferred Azimuth Value",
                       {"Last Station", "Starting Azimuth"}, 2);
    NonForcedStationsCheckBox =
        makeCheckGroup(page, layout, "Display Non-Forced Stations", "NonForcedStationsCheckBox", "Enabled");
    auto* gt = new QVBoxLayout(makeGroup(page, layout, "Expected Gt Value"));
    // A plain edit rather than makeDigitsEdit, because its value holds a decimal point, which the
    // digits-only validator would refuse.
    ExpectedGtEdit = makeNamed<QLineEdit>("ExpectedGtEdit", "1.000", page);
    gt->addWidget(ExpectedGtEdit);
    auto* continuous = new QVBoxLayout(makeGroup(page, layout, "Continuous Processing"));
    ApplyReferencesCheckBox = makeCheckBox(page, "ApplyReferencesCheckBox", "Apply References");
    BackCorrectionCheckBox = makeCheckBox(page, "BackCorrectionCheckBox", "Back Correction Enabled");
    ShowAllStationsCheckBox = makeCheckBox(page, "ShowAllStationsCheckBox", "Show All Stations");
    for (QCheckBox* box : {ApplyReferencesCheckBox, BackCorrectionCheckBox, ShowAllStationsCheckBox})
        continuous->addWidget(box);
    layout->addStretch(1);
    PageControl->addTab(page, "Processing Options");
}

/// Debug packets, command retries, the software log's level and the
/// sampling rate.
void TExpertSettings::vBuildTestingOptionsPage() {
    auto* page = makeNamed<QWidget>("TestingOptionsTab", PageControl);
    auto* layout = new QVBoxLayout(page);
    GyroDebugCheckBox =
        makeCheckGroup(page, layout, "Gyro Debug Data Packets", "GyroDebugCheckBox", "Enabled");
    MotionDetectionCheckBox =
        makeCheckGroup(page, layout, "Motion Detection Packets", "MotionDetectionCheckBox", "Enabled");
    auto* retry = new QGridLayout(makeGroup(page, layout, "Retry Count"));
    RetryCountEdit = makeDigitsEdit(page, "RetryCountEdit", "3");
    RetryEnabledCheckBox = makeCheckBox(page, "RetryEnabledCheckBox", "Enabled");
    retry->addWidget(new QLabel("Number of times to retry commands:", page), 0, 0);
    retry->addWidget(RetryCountEdit, 0, 1);
    retry->addWidget(RetryEnabledCheckBox, 1, 0, 1, 2);
    LoggingLevelSelect = makeRadioGroup(page, layout, "LoggingLevelSelect", "Logging Level Select",
                                        {"Warning", "Information", "Verbose", "Debug", "All"});
    auto* sampling = new QHBoxLayout(makeGroup(page, layout, "Data Sampling Rate"));
    SamplingRateEdit = makeDigitsEdit(page, "SamplingRateEdit", "10");
    sampling->addWidget(SamplingRateEdit);
    sampling->addWidget(new QLabel("10 - 62 Hz", page));
    layout->addStretch(1);
    PageControl->addTab(page, "Testing Options");
}

void TExpertSettings::vBuildButtonRow(QBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    SendParamsToToolBtn = makeButton(this, "SendParamsToToolBtn", "Send Parameters To Tool");
    SaveParamsBtn = makeButton(this, "SaveParamsBtn", "Save Parameters");
    CancelBtn = makeButton(this, "CancelBtn", "Cancel");
    row->addStretch(1);
    for (QPushButton* button : {SendParamsToToolBtn, SaveParamsBtn, CancelBtn}) {
        // With autoDefault off, none of the three buttons becomes the dialog's default, so
        // pressing Return in an edit presses no button.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    connect(SendParamsToToolBtn, &QPushButton::clicked, this, [this] { SendParamsToToolBtnClick(); });
    connect(SaveParamsBtn, &QPushButton::clicked, this, [this] { SaveParamsBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TExpertSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; refilling only on an explicit show keeps the operator's unsaved edits in that
    // case.
    if (!event->spontaneous())
        FormShow();
}

void TExpertSettings::FormShow() {
    {
        // The five values shown here belong to the testing settings' override measurement, not to
        // the survey measurement; the optimal bin is its Bin6.
        const TMeasurementSettings& overrides = *m_testing.OverrideSurvey->Measurement;
        TMXLock lock(overrides.GetMutex());
        FlipCountEdit->setText(num(overrides.FlipCount));
        Bin0Edit->setText(num(overrides.Bin0));
        Bin1Edit->setText(num(overrides.Bin1));
        Bin2Edit->setText(num(overrides.Bin2));
        OptimalBinEdit->setText(num(overrides.Bin6));
    }
    FlipCountOverrideCheckBox->setChecked(m_testing.bOverrideFlipCount());
    BinOverrideCheckBox->setChecked(m_testing.bOverrideBinCounts());
    OptimalBinOverrideCheckBox->setChecked(m_testing.bOverrideOptimalBin());
    {
        TMXLock lock(m_surveyMeasurement.GetMutex());
        // The flip-plane choice is the survey measurement's type, read under that object's own
        // mutex rather than the override's.
        setItemIndex(FlipPlaneSelect, m_surveyMeasurement.MeasurementType);
    }
    setItemIndex(FilterSelect, m_testing.OverrideSurvey->Measurement->iGetFilter());
    FilterOverrideCheckBox->setChecked(m_testing.bOverrideFilter());
    MotionDetectionCheckBox->setChecked(m_testing.bMotionDetectionDebug());
    {
        TMXLock lock(m_testing.GetMutex());
        GyroDebugCheckBox->setChecked(m_testing.GyroDebugData);
        DataAcceptanceEdit->setText(num(m_testing.DataAcceptance));
        ApplyReferencesCheckBox->setChecked(m_testing.ApplyReferences);
        BackCorrectionCheckBox->setChecked(m_testing.BackCorrection);
        RetryCountEdit->setText(num(m_testing.RetryCount));
        RetryEnabledCheckBox->setChecked(m_testing.RetryEnabled);
    }
    ExpectedGtEdit->setText(qs(m_testing.sGetExpectedGtText()));
    NonForcedStationsCheckBox->setChecked(m_testing.bShowNonForcedStations());
    ShowAllStationsCheckBox->setChecked(m_display.ContShowAllStations);
    // Index 0 is "Last Station"; vStore maps it back the same way through checkedId() == 0.
    setItemIndex(PreferredAzimuthSelect, m_testing.bPreferLastStationAzimuth() ? 0 : 1);
    AlwaysUsePreferredCheckBox->setChecked(m_testing.bAlwaysUsePreferredAzimuth());
    setItemIndex(LoggingLevelSelect, m_softwareLog ? m_softwareLog->iGetLevel() : -1);
    // Resetting the result here means closing by the title bar or Escape reports Cancel even after
    // an earlier Send or Save.
    m_result = RESULT_CANCEL;
}

void TExpertSettings::vStore() {
    // Nothing checks the edits' text here; the settings' setters take the strings, and the bool
    // results of the text setters below are not looked at.
    m_testing.vSetExpertOptions(
        BinOverrideCheckBox->isChecked(), OptimalBinOverrideCheckBox->isChecked(),
        FilterOverrideCheckBox->isChecked(), false, FlipCountOverrideCheckBox->isChecked(),
        AlwaysUsePreferredCheckBox->isChecked(), PreferredAzimuthSelect->checkedId() == 0,
        MotionDetectionCheckBox->isChecked(), GyroDebugCheckBox->isChecked(), textOf(DataAcceptanceEdit),
        NonForcedStationsCheckBox->isChecked(), textOf(RetryCountEdit), RetryEnabledCheckBox->isChecked(),
        textOf(ExpectedGtEdit));
    m_testing.vSetContinuousOptions(ApplyReferencesCheckBox->isChecked(), BackCorrectionCheckBox->isChecked(),
                                    false);
    m_display.ContShowAllStations = ShowAllStationsCheckBox->isChecked();
    TMeasurementSettings& overrides = *m_testing.OverrideSurvey->Measurement;
    overrides.bSetBinsFromText(textOf(Bin0Edit), textOf(Bin1Edit), textOf(Bin2Edit), textOf(OptimalBinEdit));
    overrides.bSetFlipCountFromText(textOf(FlipCountEdit));
    // The measurement type goes to the survey measurement, while the filter, bins and flip count
    // go to the override measurement, matching where FormShow read them.
    m_surveyMeasurement.bSetMeasurementType(FlipPlaneSelect->checkedId());
    overrides.bSetFilter(FilterSelect->checkedId());
    if (m_softwareLog)
        m_softwareLog->vSetLevel(static_cast<TLogLevel>(LoggingLevelSelect->checkedId() + 1));
}

void TExpertSettings::SendParamsToToolBtnClick() {
    // Storing comes before the result and done(), so by the time the caller's modal run returns,
    // the settings already hold the new values.
    vStore();
    m_result = RESULT_SEND;
    done(CLOSED_OK);
}

void TExpertSettings::SaveParamsBtnClick() {
    vStore();
    m_result = RESULT_SAVE;
    done(CLOSED_OK);
}

// Nothing is stored, so the settings keep what FormShow displayed.
void TExpertSettings::CancelBtnClick() {
    m_result = RESULT_CANCEL;
    done(CLOSED_CANCEL);
}

void TExpertSettings::vSetSamplingRate(int rate) {
    SamplingRateEdit->setText(num(rate));
}

int TExpertSettings::iGetSamplingRate() const {
    int32_t rate = 0;
    // The text is parsed as it stands: an empty edit gives 10, "25" gives 25 and "99" gives 99.
    return plat::tryStrToInt(SamplingRateEdit->text().toStdString(), rate) ? rate : DEFAULT_SAMPLING_RATE;
}
