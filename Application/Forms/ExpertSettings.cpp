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

using plat::qt::makeRadioGroup;
using plat::qt::qs;
using plat::qt::setItemIndex;
using plat::qt::textOf;

QString num(int64_t value) {
    return qs(plat::intToStr(value));
}

QLineEdit* makeDigitsEdit(QWidget* parent, const char* name, const char* text, int maxLength = 0) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QGroupBox* makeGroup(QWidget* parent, QLayout* into, const char* caption) {
    auto* box = new QGroupBox(caption, parent);
    into->addWidget(box);
    return box;
}

} // namespace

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
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    layout->addWidget(PageControl);

    // --- Survey Options ---
    auto* survey = new QWidget(PageControl);
    survey->setObjectName("SurveyOptionsTab");
    auto* surveyLayout = new QGridLayout(survey);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    surveyLayout->addLayout(left, 0, 0);
    surveyLayout->addLayout(right, 0, 1);
    FlipPlaneSelect = makeRadioGroup(survey, left, "FlipPlaneSelect", "Flip Plane Select",
                                     {"Default", "Optimal", "Optimal45", "Testing"});
    setItemIndex(FlipPlaneSelect, 1);
    FilterSelect = makeRadioGroup(survey, left, "FilterSelect", "Filter Select",
                                  {"8 Hz", "4 Hz", "2.7 Hz", "2 Hz", "1 Hz", "0.5 Hz", "0.33 Hz", "1.6 Hz",
                                   "3.3 Hz", "6.6 Hz", "13 Hz"},
                                  2);
    setItemIndex(FilterSelect, 8);
    FilterOverrideCheckBox = makeCheckBox(survey, "FilterOverrideCheckBox", "Override Survey Param?");
    left->addWidget(FilterOverrideCheckBox);

    auto* bins = new QGridLayout(makeGroup(survey, right, "Sample Counts Per Bin"));
    Bin0Edit = makeDigitsEdit(survey, "Bin0Edit", "4", 3);
    Bin1Edit = makeDigitsEdit(survey, "Bin1Edit", "4", 3);
    Bin2Edit = makeDigitsEdit(survey, "Bin2Edit", "186", 3);
    int row = 0;
    for (auto [caption, edit] : {std::pair{"Bin 0:", Bin0Edit}, {"Bin 1:", Bin1Edit}, {"Bin 2:", Bin2Edit}}) {
        bins->addWidget(new QLabel(caption, survey), row, 0);
        bins->addWidget(edit, row++, 1);
    }
    BinOverrideCheckBox = makeCheckBox(survey, "BinOverrideCheckBox", "Override Survey Param?");
    bins->addWidget(BinOverrideCheckBox, row, 0, 1, 2);

    auto* flips = new QGridLayout(makeGroup(survey, right, "Flip Count"));
    FlipCountEdit = makeDigitsEdit(survey, "FlipCountEdit", "4", 4);
    flips->addWidget(new QLabel("Number of flips:", survey), 0, 0);
    flips->addWidget(FlipCountEdit, 0, 1);
    FlipCountOverrideCheckBox = makeCheckBox(survey, "FlipCountOverrideCheckBox", "Override Survey Param?");
    flips->addWidget(FlipCountOverrideCheckBox, 1, 0, 1, 2);

    auto* optimal = new QHBoxLayout;
    OptimalBinEdit = makeDigitsEdit(survey, "OptimalBinEdit", "4", 4);
    OptimalBinOverrideCheckBox = makeCheckBox(survey, "OptimalBinOverrideCheckBox", "Override?");
    optimal->addWidget(new QLabel("Optimal Bin:", survey));
    optimal->addWidget(OptimalBinEdit);
    optimal->addWidget(OptimalBinOverrideCheckBox);
    right->addLayout(optimal);
    right->addStretch(1);
    PageControl->addTab(survey, "Survey Options");

    // --- Processing Options ---
    auto* processing = new QWidget(PageControl);
    processing->setObjectName("ProcessingOptionsTab");
    auto* processingLayout = new QVBoxLayout(processing);
    auto* acceptance = new QVBoxLayout(makeGroup(processing, processingLayout, "Data Acceptance Limit"));
    DataAcceptanceEdit = makeDigitsEdit(processing, "DataAcceptanceEdit", "999");
    acceptance->addWidget(DataAcceptanceEdit);
    auto* preferred = new QVBoxLayout(makeGroup(processing, processingLayout, "Preferred Azimuth Options"));
    AlwaysUsePreferredCheckBox =
        makeCheckBox(processing, "AlwaysUsePreferredCheckBox", "Always use preferred azimuth?");
    preferred->addWidget(AlwaysUsePreferredCheckBox);
    PreferredAzimuthSelect =
        makeRadioGroup(processing, preferred, "PreferredAzimuthSelect", "Preferred Azimuth Value",
                       {"Last Station", "Starting Azimuth"}, 2);
    auto* nonForced = new QVBoxLayout(makeGroup(processing, processingLayout, "Display Non-Forced Stations"));
    NonForcedStationsCheckBox = makeCheckBox(processing, "NonForcedStationsCheckBox", "Enabled");
    nonForced->addWidget(NonForcedStationsCheckBox);
    auto* gt = new QVBoxLayout(makeGroup(processing, processingLayout, "Expected Gt Value"));
    ExpectedGtEdit = new QLineEdit("1.000", processing);
    ExpectedGtEdit->setObjectName("ExpectedGtEdit");
    gt->addWidget(ExpectedGtEdit);
    auto* continuous = new QVBoxLayout(makeGroup(processing, processingLayout, "Continuous Processing"));
    ApplyReferencesCheckBox = makeCheckBox(processing, "ApplyReferencesCheckBox", "Apply References");
    BackCorrectionCheckBox = makeCheckBox(processing, "BackCorrectionCheckBox", "Back Correction Enabled");
    ShowAllStationsCheckBox = makeCheckBox(processing, "ShowAllStationsCheckBox", "Show All Stations");
    for (QCheckBox* box : {ApplyReferencesCheckBox, BackCorrectionCheckBox, ShowAllStationsCheckBox})
        continuous->addWidget(box);
    processingLayout->addStretch(1);
    PageControl->addTab(processing, "Processing Options");

    // --- Testing Options ---
    auto* testing = new QWidget(PageControl);
    testing->setObjectName("TestingOptionsTab");
    auto* testingLayout = new QVBoxLayout(testing);
    auto* gyroDebug = new QVBoxLayout(makeGroup(testing, testingLayout, "Gyro Debug Data Packets"));
    GyroDebugCheckBox = makeCheckBox(testing, "GyroDebugCheckBox", "Enabled");
    gyroDebug->addWidget(GyroDebugCheckBox);
    auto* motion = new QVBoxLayout(makeGroup(testing, testingLayout, "Motion Detection Packets"));
    MotionDetectionCheckBox = makeCheckBox(testing, "MotionDetectionCheckBox", "Enabled");
    motion->addWidget(MotionDetectionCheckBox);
    auto* retry = new QGridLayout(makeGroup(testing, testingLayout, "Retry Count"));
    RetryCountEdit = makeDigitsEdit(testing, "RetryCountEdit", "3");
    RetryEnabledCheckBox = makeCheckBox(testing, "RetryEnabledCheckBox", "Enabled");
    retry->addWidget(new QLabel("Number of times to retry commands:", testing), 0, 0);
    retry->addWidget(RetryCountEdit, 0, 1);
    retry->addWidget(RetryEnabledCheckBox, 1, 0, 1, 2);
    LoggingLevelSelect = makeRadioGroup(testing, testingLayout, "LoggingLevelSelect", "Logging Level Select",
                                        {"Warning", "Information", "Verbose", "Debug", "All"});
    auto* sampling = new QHBoxLayout(makeGroup(testing, testingLayout, "Data Sampling Rate"));
    SamplingRateEdit = makeDigitsEdit(testing, "SamplingRateEdit", "10");
    sampling->addWidget(SamplingRateEdit);
    sampling->addWidget(new QLabel("10 - 62 Hz", testing));
    testingLayout->addStretch(1);
    PageControl->addTab(testing, "Testing Options");

    auto* buttons = new QHBoxLayout;
    SendParamsToToolBtn = new QPushButton("Send Parameters To Tool", this);
    SendParamsToToolBtn->setObjectName("SendParamsToToolBtn");
    SaveParamsBtn = new QPushButton("Save Parameters", this);
    SaveParamsBtn->setObjectName("SaveParamsBtn");
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch(1);
    for (QPushButton* button : {SendParamsToToolBtn, SaveParamsBtn, CancelBtn}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(SendParamsToToolBtn, &QPushButton::clicked, this, [this] { SendParamsToToolBtnClick(); });
    connect(SaveParamsBtn, &QPushButton::clicked, this, [this] { SaveParamsBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

void TExpertSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TExpertSettings::FormShow() {
    {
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
    setItemIndex(PreferredAzimuthSelect, m_testing.bPreferLastStationAzimuth() ? 0 : 1);
    AlwaysUsePreferredCheckBox->setChecked(m_testing.bAlwaysUsePreferredAzimuth());
    setItemIndex(LoggingLevelSelect, m_softwareLog ? m_softwareLog->iGetLevel() : -1);
    m_result = RESULT_CANCEL;
}

void TExpertSettings::vStore() {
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
    m_surveyMeasurement.bSetMeasurementType(FlipPlaneSelect->checkedId());
    overrides.bSetFilter(FilterSelect->checkedId());
    if (m_softwareLog)
        m_softwareLog->vSetLevel(static_cast<TLogLevel>(LoggingLevelSelect->checkedId() + 1));
}

void TExpertSettings::SendParamsToToolBtnClick() {
    vStore();
    m_result = RESULT_SEND;
    done(CLOSED_OK);
}

void TExpertSettings::SaveParamsBtnClick() {
    vStore();
    m_result = RESULT_SAVE;
    done(CLOSED_OK);
}

void TExpertSettings::CancelBtnClick() {
    m_result = RESULT_CANCEL;
    done(CLOSED_CANCEL);
}

void TExpertSettings::vSetSamplingRate(int rate) {
    SamplingRateEdit->setText(num(rate));
}

int TExpertSettings::iGetSamplingRate() const {
    int32_t rate = 0;
    return plat::tryStrToInt(SamplingRateEdit->text().toStdString(), rate) ? rate : DEFAULT_SAMPLING_RATE;
}
