#pragma once
// The "Expert Options" dialog: the override measurement parameters kept in
// the testing settings (bin counts, optimal bin, filter, flip count, each
// with its override switch), the processing options (data acceptance,
// preferred azimuth, non-forced stations, expected gravity total,
// continuous processing), the testing options (debug packets, command
// retries, the software log's level), the survey's flip-plane choice and,
// for its caller, the sampling rate. Nothing typed is refused with a
// message: a value the settings do not take leaves the one they hold.
//
// GUI thread only; shown modally by the settings presenter, which reads
// iGetResult() and the sampling rate afterwards. The settings and the log
// are not owned and outlive the window.

#include <QDialog>
#include <cstdint>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTabWidget;
class QWidget;
class TDisplaySettingsEx;
class TLogFile;
class TMeasurementSettings;
class TTestingSettings;

class TExpertSettings : public QDialog {
public:
    /// What the operator chose (iGetResult).
    static constexpr int16_t RESULT_SAVE = 0;
    static constexpr int16_t RESULT_SEND = 1;
    static constexpr int16_t RESULT_CANCEL = 2;
    /// The window's close results (the platform's OK and Cancel).
    static constexpr int CLOSED_OK = 1;
    static constexpr int CLOSED_CANCEL = 2;
    static constexpr int DEFAULT_SAMPLING_RATE = 10;

    /// surveyMeasurement: the survey's own measurement settings (their
    /// measurement type is the flip-plane choice); the override values are
    /// those of the testing settings. softwareLog: the log whose level the
    /// window sets; null takes the log manager's software log.
    TExpertSettings(QWidget* owner, TDisplaySettingsEx& display, TMeasurementSettings& surveyMeasurement,
                    TTestingSettings& testing, TLogFile* softwareLog = nullptr);
    ~TExpertSettings() override;

    /// Fills the controls from the settings; the result becomes Cancel.
    void FormShow();
    void SendParamsToToolBtnClick();
    void SaveParamsBtnClick();
    void CancelBtnClick();

    void vSetSamplingRate(int rate);
    /// The edit's integer; 10 when it holds none.
    int iGetSamplingRate() const;
    int16_t iGetResult() const { return m_result; }

    // Controls, by page.
    QTabWidget* PageControl = nullptr;
    QButtonGroup* FlipPlaneSelect = nullptr;
    QButtonGroup* FilterSelect = nullptr;
    QCheckBox* FilterOverrideCheckBox = nullptr;
    QLineEdit* Bin0Edit = nullptr;
    QLineEdit* Bin1Edit = nullptr;
    QLineEdit* Bin2Edit = nullptr;
    QCheckBox* BinOverrideCheckBox = nullptr;
    QLineEdit* FlipCountEdit = nullptr;
    QCheckBox* FlipCountOverrideCheckBox = nullptr;
    QLineEdit* OptimalBinEdit = nullptr;
    QCheckBox* OptimalBinOverrideCheckBox = nullptr;

    QLineEdit* DataAcceptanceEdit = nullptr;
    QCheckBox* AlwaysUsePreferredCheckBox = nullptr;
    QButtonGroup* PreferredAzimuthSelect = nullptr;
    QCheckBox* NonForcedStationsCheckBox = nullptr;
    QLineEdit* ExpectedGtEdit = nullptr;
    QCheckBox* ApplyReferencesCheckBox = nullptr;
    QCheckBox* BackCorrectionCheckBox = nullptr;
    QCheckBox* ShowAllStationsCheckBox = nullptr;

    QCheckBox* GyroDebugCheckBox = nullptr;
    QCheckBox* MotionDetectionCheckBox = nullptr;
    QLineEdit* RetryCountEdit = nullptr;
    QCheckBox* RetryEnabledCheckBox = nullptr;
    QButtonGroup* LoggingLevelSelect = nullptr;
    QLineEdit* SamplingRateEdit = nullptr;

    QPushButton* SendParamsToToolBtn = nullptr;
    QPushButton* SaveParamsBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void vBuildControls();
    // The pages and rows vBuildControls builds, in order; those given a
    // layout add themselves to it.
    void vBuildSurveyOptionsPage();
    void vBuildBinCounts(QWidget* page, QBoxLayout* column);
    void vBuildFlipCounts(QWidget* page, QBoxLayout* column);
    void vBuildProcessingOptionsPage();
    void vBuildTestingOptionsPage();
    void vBuildButtonRow(QBoxLayout* layout);
    /// Writes the controls into the settings (the two OK buttons).
    void vStore();

    int16_t m_result = RESULT_CANCEL;
    TTestingSettings& m_testing;
    TDisplaySettingsEx& m_display;
    TMeasurementSettings& m_surveyMeasurement;
    TLogFile* m_softwareLog;
};
