#pragma once
// The "Settings" window: the survey settings (measurement time, survey name
// and folder, orientation, latitude and starting azimuth), the display
// conventions (zero convention, units, precision) and, on a page whose tab
// is hidden until the strip above the buttons is double-clicked, the
// measurement type and the two flip-plane angles. Problems of the values
// held are shown under their fields when the window opens, and the first
// of them gets the focus.
//
// Storing goes page by page: display, survey and option values as far as
// their setters take them; a flip-plane text that is no whole number from
// 0 to 1800 keeps the window open with a message. The caller reads the
// result after the modal loop: 0 Save, 1 Cancel, 2 Update the tool.
//
// GUI thread only; shown modally by the settings presenter. The settings
// belong to the settings manager and outlive the window.

#include <QDialog>
#include <cstdint>
#include <string>

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QWidget;
class TDisplaySettingsEx;
class TOptionSettings;
class TSettingsManager;
class TSurveySettings;
class TTimerSettings;

class TSettings : public QDialog {
public:
    static constexpr int16_t RESULT_SAVE = 0;
    static constexpr int16_t RESULT_CANCEL = 1;
    static constexpr int16_t RESULT_UPDATE_TOOL = 2;
    /// The window's close results (the platform's OK and Cancel).
    static constexpr int CLOSED_OK = 1;
    static constexpr int CLOSED_CANCEL = 2;
    static constexpr int MAX_TIME_CODE = 9;
    static constexpr int MAX_TEXT_LENGTH = 32;
    static constexpr int HORIZONTAL_MARGIN = 70;
    static constexpr int VERTICAL_MARGIN = 130;
    /// Cream, the text colour of the measurement-time panel (0x00BBGGRR).
    static constexpr uint32_t TIME_FONT_COLOUR = 0x00F0FBFF;
    static constexpr const char* RESET_CAPTION = "Are you sure?";
    static constexpr const char* RESET_TEXT = "Are you sure you want to restore all default settings? \rThis "
                                              "cannot be undone. Click 'Yes' to continue.";

    TSettings(QWidget* owner, TSettingsManager& settings);
    ~TSettings() override;

    /// Fills every control from the settings (at construction and after a
    /// reset).
    void vReadSettings();
    /// Selects the page when the index names one.
    void vSetPageIndex(int index);
    int iGetPageIndex() const;
    void vLockSurveyInputs();
    void vUnlockSurveyInputs();
    /// Shows the measurement-time preset (0..9) in the panel.
    void vSetMeasurementTimeCode(int code);
    int iGetMeasurementTimeCode() const;
    /// Writes the controls into the settings page by page; false (after a
    /// message) when a flip-plane text is refused.
    bool bStoreSettings();
    /// Focuses the field of the first problem of the values held.
    void vFocusFirstError();
    int16_t iGetResult() const { return m_result; }

    // Handlers.
    void SaveSettingsBtnClick();
    void UpdateSettingsOnToolBtnClick();
    void CancelBtnClick();
    void ResetAllBtnClick();
    void DecreaseTimeBtnClick();
    void IncreaseTimeBtnClick();
    void DefaultSurveyNameButtonClick();
    void SelectSurveyDirectoryBtnClick();
    void ZeroConventionSelectClick();
    void OrientationSelectClick();
    void TestingTabToggleDblClick();

    /// The panel's caption for a preset code ("" for a code no preset has).
    static std::string sMeasurementTimeCaption(int code);
    /// The panel's colour for a preset code (0x00BBGGRR).
    static uint32_t MeasurementTimeColour(int code);

    // Controls.
    QTabWidget* PageControl = nullptr;
    QWidget* SurveyTab = nullptr;
    QWidget* DisplayTab = nullptr;
    QWidget* MeasurementTestingTab = nullptr;
    QLabel* MeasurementTimeEdit = nullptr;
    QPushButton* DecreaseTimeBtn = nullptr;
    QPushButton* IncreaseTimeBtn = nullptr;
    QLabel* MeasurementTimeErrorLabel = nullptr;
    QSpinBox* ContinuousUpdateUpDown = nullptr;
    QLineEdit* SurveyNameEdit = nullptr;
    QPushButton* DefaultSurveyNameButton = nullptr;
    QLabel* SurveyNameErrorLabel = nullptr;
    QLineEdit* SurveyDirectoryEdit = nullptr;
    QPushButton* SelectSurveyDirectoryBtn = nullptr;
    QLabel* SurveyDirectoryErrorLabel = nullptr;
    QButtonGroup* OrientationSelect = nullptr;
    QWidget* LatitudeColumn = nullptr;
    QWidget* StartingAzimuthColumn = nullptr;
    QLabel* LatitudeLabel = nullptr;
    QLineEdit* LatitudeEdit = nullptr;
    QLabel* LatitudeErrorLabel = nullptr;
    QLineEdit* StartingAzimuthEdit = nullptr;
    QLabel* StartingAzimuthErrorLabel = nullptr;
    QButtonGroup* ZeroConventionSelect = nullptr;
    QCheckBox* PositiveDownCheckBox = nullptr;
    QButtonGroup* UnitConventionSelect = nullptr;
    QSpinBox* DisplayedPrecisionEdit = nullptr;
    QButtonGroup* MeasurementTypeSelect = nullptr;
    QLineEdit* FlipPlane0Edit = nullptr;
    QLineEdit* FlipPlane180Edit = nullptr;
    QPushButton* UpdateSettingsOnToolBtn = nullptr;
    QLabel* TestingTabToggle = nullptr;
    QPushButton* SaveSettingsBtn = nullptr;
    QPushButton* ResetAllBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void vBuildControls();
    // The pages and rows vBuildControls builds, in order; those given a
    // layout add themselves to it.
    void vBuildSurveyPage();
    void vBuildMeasurementTimeBox(QBoxLayout* page);
    void vBuildContinuousUpdateBox(QBoxLayout* page);
    void vBuildSurveyFileFields(QBoxLayout* page);
    void vBuildSurveyAngles(QBoxLayout* page);
    void vBuildDisplayPage();
    void vBuildTestingPage();
    void vBuildButtonRow(QBoxLayout* layout);
    /// Column widths and margins of latitude and starting azimuth for the
    /// chosen orientation; refreshes the starting-azimuth error.
    void vLayoutSurveyInputs();
    void vRefreshErrorLabels();
    void vStoreDisplay();
    void vStoreSurvey();
    void vStoreOptions();
    bool bStoreTesting();
    /// The flip-plane text as an angle; false (after the message) when it is
    /// no whole number from 0 to 1800.
    bool bReadFlipPlane(QLineEdit* edit, const char* message, int32_t& angle);
    void vClose(int16_t result);
    void vSetEnabledSurveyInputs(bool enabled);

    TSettingsManager& m_settingsManager;
    TTimerSettings& m_timer;
    TOptionSettings& m_options;
    TDisplaySettingsEx& m_display;
    TSurveySettings& m_survey;
    int16_t m_result = RESULT_CANCEL;
};
