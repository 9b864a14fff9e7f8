// The Settings window: filled from the settings with the problems of the
// values held under their fields and the first one focused; the survey
// inputs locked during a survey; the measurement-time preset stepped within
// its range with its caption and colour; the starting azimuth shown and
// stored only for a horizontal survey; flip planes that are no whole number
// from 0 to 1800 keep the window open with a message; Reset All asks first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <string>

#include "Application/Forms/SettingsForm.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "support/TestSupport.h"

namespace {

std::string text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

// Fixture over a settings manager stored in a temporary folder. The survey folder, the name "Check
// 1" and latitude 45 are set, so a problem appears only where a test makes one. Message boxes and
// folder choices go to scripted dialogs, which record what was shown and answer from a queue.
class SettingsTest : public ::testing::Test {
protected:
    // dir is declared before settings, so its folder exists when the manager is constructed from
    // its path.
    SettingsTest() : settings(dir.path()) {
        // Installed here and removed in the destructor, so every window in a test uses the
        // scripted dialogs and none are left for later tests.
        plat::setDialogs(&dialogs);
        settings.OptionSettings->vSetSurveyDataDirectory(dir.path());
        settings.OptionSettings->vSetSurveyName("Check 1");
        settings.SurveySettings->bSetLatitudeText("45");
    }
    ~SettingsTest() override { plat::setDialogs(nullptr); }

    TSurveySettings& survey() { return *settings.SurveySettings; }
    TMeasurementSettings& measurement() { return *settings.SurveySettings->Measurement; }

    kvtest::TempDir dir;
    plat::ScriptedDialogs dialogs;
    TSettingsManager settings;
};

TEST_F(SettingsTest, fillingShowsTheSettingsAndTheirProblems) {
    // Preset 6 is captioned "2 Minutes" below.
    survey().bSetMeasurementTimePreset(6);
    survey().vSetHorizontal(true);
    measurement().bSetMeasurementType(3);
    measurement().vSetFlipPlanes(450, 1350);
    // Precision 4, not oil-and-gas, positive down and not metric. These show as precision 4, unit
    // and zero convention id 1 and the positive-down box checked.
    settings.DisplaySettings->vSetDisplayOptions(4, false, true, false);
    // A name starting with '!' is refused: the edit still shows it, and SurveyNameErrorLabel gives
    // the reason.
    settings.OptionSettings->vSetSurveyName("!bad");

    // The window fills itself on construction; no show() is needed for these checks.
    TSettings window(nullptr, settings);
    EXPECT_EQ(window.windowTitle().toStdString(), "Settings");
    EXPECT_EQ(text(window.LatitudeEdit), "45");
    EXPECT_EQ(text(window.SurveyNameEdit), "!bad");
    EXPECT_EQ(text(window.SurveyDirectoryEdit), dir.path());
    EXPECT_EQ(window.SurveyDirectoryEdit->toolTip().toStdString(), dir.path());
    EXPECT_EQ(window.iGetMeasurementTimeCode(), 6);
    EXPECT_EQ(window.MeasurementTimeEdit->text().toStdString(), "2 Minutes");
    EXPECT_EQ(window.OrientationSelect->checkedId(), 1);
    EXPECT_FALSE(window.StartingAzimuthColumn->isHidden());
    EXPECT_EQ(window.UnitConventionSelect->checkedId(), 1);
    EXPECT_EQ(window.ZeroConventionSelect->checkedId(), 1);
    EXPECT_FALSE(window.PositiveDownCheckBox->isHidden()) << "shown in the mining convention";
    EXPECT_TRUE(window.PositiveDownCheckBox->isChecked());
    EXPECT_EQ(window.DisplayedPrecisionEdit->value(), 4);
    EXPECT_EQ(window.MeasurementTypeSelect->checkedId(), 3);
    EXPECT_EQ(text(window.FlipPlane0Edit), "450");
    EXPECT_EQ(text(window.FlipPlane180Edit), "1350");
    EXPECT_EQ(window.SurveyNameErrorLabel->text().toStdString(), "Survey name may not start with a '!'");
    // Horizontal with no starting azimuth gives the starting-azimuth problem. Latitude 45 from the
    // fixture leaves its label empty.
    EXPECT_EQ(window.StartingAzimuthErrorLabel->text().toStdString(), "Please set a starting azimuth");
    EXPECT_EQ(window.LatitudeErrorLabel->text().toStdString(), "");
    // The measurement testing tab starts hidden.
    EXPECT_FALSE(window.PageControl->isTabVisible(window.PageControl->indexOf(window.MeasurementTestingTab)));
}

TEST_F(SettingsTest, theFirstProblemGetsTheFocusOnTheSurveyPage) {
    struct Row {
        const char* name;
        const char* surveyName;
        const char* latitude;
        bool horizontal;
        QLineEdit* TSettings::*focused; ///< null: none of the three
    };
    // Each row has at most one problem, and the focused edit must be that one. With none, focusing
    // leaves the current page alone.
    const Row rows[] = {
        {"survey name missing", "", "45", false, &TSettings::SurveyNameEdit},
        {"horizontal without starting azimuth", "Check 1", "45", true, &TSettings::StartingAzimuthEdit},
        {"latitude not set", "Check 1", "", false, &TSettings::LatitudeEdit},
        {"all set", "Check 1", "45", false, nullptr},
    };
    for (const Row& row : rows) {
        // A fresh manager for each row keeps one row's values out of the next; it shares the
        // temporary folder.
        TSettingsManager fresh(dir.path());
        fresh.OptionSettings->vSetSurveyDataDirectory(dir.path());
        fresh.OptionSettings->vSetSurveyName(row.surveyName);
        // An empty latitude text is not stored at all, which leaves the latitude unset.
        if (*row.latitude)
            fresh.SurveySettings->bSetLatitudeText(row.latitude);
        fresh.SurveySettings->vSetHorizontal(row.horizontal);
        TSettings window(nullptr, fresh);
        // Starting on page 1 shows both outcomes: a problem moves to the survey page, and no
        // problem leaves the page at 1.
        window.vSetPageIndex(1);
        window.vFocusFirstError();
        if (row.focused) {
            EXPECT_EQ(window.focusWidget(), window.*row.focused) << row.name;
            EXPECT_EQ(window.PageControl->currentWidget(), window.SurveyTab) << row.name;
        } else {
            EXPECT_EQ(window.PageControl->currentIndex(), 1) << row.name << ": the page stays";
        }
    }
}

TEST_F(SettingsTest, aRunningSurveyLocksTheSurveyInputsButNotTheTimeOrTheDisplay) {
    TSettings window(nullptr, settings);
    window.vLockSurveyInputs();
    // During a survey, Reset All, the survey name, latitude, starting azimuth and continuous
    // update control are disabled.
    for (QWidget* locked :
         {static_cast<QWidget*>(window.ResetAllBtn), static_cast<QWidget*>(window.SurveyNameEdit),
          static_cast<QWidget*>(window.LatitudeEdit), static_cast<QWidget*>(window.StartingAzimuthEdit),
          static_cast<QWidget*>(window.ContinuousUpdateUpDown)})
        EXPECT_FALSE(locked->isEnabled()) << locked->objectName().toStdString();
    // The measurement-time buttons, precision and Save stay usable while the survey inputs are
    // locked.
    for (QWidget* open :
         {static_cast<QWidget*>(window.IncreaseTimeBtn), static_cast<QWidget*>(window.DecreaseTimeBtn),
          static_cast<QWidget*>(window.DisplayedPrecisionEdit),
          static_cast<QWidget*>(window.SaveSettingsBtn)})
        EXPECT_TRUE(open->isEnabled()) << open->objectName().toStdString();
    window.vUnlockSurveyInputs();
    EXPECT_TRUE(window.SurveyNameEdit->isEnabled());
}

TEST_F(SettingsTest, theMeasurementTimeStepsWithinItsPresetsWithCaptionAndColour) {
    TSettings window(nullptr, settings);
    // Code 9 is the top step: Increase leaves it at 9 ("8 Minutes") and Decrease gives "4
    // Minutes". At code 0, Decrease stays at 0, captioned "None".
    window.vSetMeasurementTimeCode(9);
    window.IncreaseTimeBtn->click();
    EXPECT_EQ(window.iGetMeasurementTimeCode(), 9);
    EXPECT_EQ(window.MeasurementTimeEdit->text().toStdString(), "8 Minutes");
    window.DecreaseTimeBtn->click();
    EXPECT_EQ(window.MeasurementTimeEdit->text().toStdString(), "4 Minutes");
    window.vSetMeasurementTimeCode(0);
    window.DecreaseTimeBtn->click();
    EXPECT_EQ(window.iGetMeasurementTimeCode(), 0);
    EXPECT_EQ(window.MeasurementTimeEdit->text().toStdString(), "None");

    // Codes outside the presets, such as 10 and -1, have an empty caption.
    EXPECT_EQ(TSettings::sMeasurementTimeCaption(10), "");
    EXPECT_EQ(TSettings::sMeasurementTimeCaption(-1), "");
    struct Colour {
        int code;
        int r, g, b;
    };
    // Code 12 has the same colour as 9, so the colour is still given above the range where the
    // caption is empty.
    for (const Colour& c : {Colour{0, 119, 191, 101}, Colour{9, 79, 126, 67}, Colour{12, 79, 126, 67},
                            Colour{3, 105, 169, 89}}) {
        // The colour packs red in the low byte, then green, then blue, as the shifts below read
        // it.
        const uint32_t colour = TSettings::MeasurementTimeColour(c.code);
        EXPECT_EQ(colour & 0xFF, static_cast<uint32_t>(c.r)) << c.code;
        EXPECT_EQ((colour >> 8) & 0xFF, static_cast<uint32_t>(c.g)) << c.code;
        EXPECT_EQ((colour >> 16) & 0xFF, static_cast<uint32_t>(c.b)) << c.code;
    }
}

TEST_F(SettingsTest, savingStoresEveryPage_theStartingAzimuthOnlyWhenHorizontal) {
    TSettings window(nullptr, settings);
    window.vSetMeasurementTimeCode(4);
    window.LatitudeEdit->setText("52.25");
    window.StartingAzimuthEdit->setText("120");
    // Button 0 is vertical. The starting azimuth column hides, and the "120" typed above is not
    // stored.
    window.OrientationSelect->button(0)->click(); // vertical: the starting azimuth is hidden
    EXPECT_TRUE(window.StartingAzimuthColumn->isHidden());
    window.SurveyNameEdit->setText("Check 2");
    // Zero convention 1 is stored as not oil-and-gas, and unit convention 1 as not metric.
    window.ZeroConventionSelect->button(1)->click();
    window.UnitConventionSelect->button(1)->click();
    window.DisplayedPrecisionEdit->setValue(3);
    window.MeasurementTypeSelect->button(2)->click();
    // 0 and 1800 are the ends of the accepted range.
    window.FlipPlane0Edit->setText("0");
    window.FlipPlane180Edit->setText("1800");
    window.SaveSettingsBtn->click();

    EXPECT_EQ(window.iGetResult(), TSettings::RESULT_SAVE);
    EXPECT_EQ(survey().iGetMeasurementTimePreset(), 4);
    EXPECT_EQ(survey().sGetInputLat(), "52.25");
    EXPECT_FALSE(survey().bIsStartingAzimuthSet()) << "not stored while hidden";
    EXPECT_EQ(survey().iGetOrientationSelect(), 0);
    EXPECT_EQ(settings.OptionSettings->sGetSurveyName(), "Check 2");
    EXPECT_FALSE(settings.DisplaySettings->bIsOilGasConvention());
    EXPECT_FALSE(settings.DisplaySettings->bMetricUnits());
    EXPECT_EQ(settings.DisplaySettings->iGetPrecision(), 3);
    const TMeasurementSettings::TValues values = measurement().GetValues();
    EXPECT_EQ(values.MeasurementType, 2);
    EXPECT_EQ(values.FlipPlane0, 0);
    EXPECT_EQ(values.FlipPlane180, 1800);

    // A second window over the same settings reads what the first stored. Choosing horizontal
    // shows the column, and the update-tool button stores the azimuth under its own result.
    TSettings horizontal(nullptr, settings);
    horizontal.OrientationSelect->button(1)->click();
    EXPECT_FALSE(horizontal.StartingAzimuthColumn->isHidden());
    horizontal.StartingAzimuthEdit->setText("120");
    horizontal.UpdateSettingsOnToolBtn->click();
    EXPECT_EQ(horizontal.iGetResult(), TSettings::RESULT_UPDATE_TOOL);
    EXPECT_EQ(survey().sGetInputStartingAzimuth(), "120");
}

TEST_F(SettingsTest, flipPlanesThatAreNoWholeNumberFrom0To1800KeepTheWindowOpen) {
    struct Row {
        const char* plane0;
        const char* plane180;
        const char* message; ///< the first line of the box (empty: accepted)
    };
    // Each refused row has one bad plane, with the expected first line of its message. The last
    // two rows are the range ends in both orders, and both are accepted.
    const Row rows[] = {
        {"abc", "1800", "Invalid 0 Angle"},
        {"", "1800", "Invalid 0 Angle"},
        {"1801", "0", "Invalid 0 Angle"},
        {"-5", "0", "Invalid 0 Angle"},
        {"123456", "0", "Invalid 0 Angle"},
        {"0", "x", "Invalid 180 Angle"},
        {"0", "2000", "Invalid 180 Angle"},
        {"1800", "0", ""},
        {"0", "1800", ""},
    };
    for (const Row& row : rows) {
        const std::string label = std::string(row.plane0) + " / " + row.plane180;
        // The held planes are reset to 900 before each row, so a refused save can be told apart
        // from a stored one.
        measurement().vSetFlipPlanes(900, 900);
        // Clearing the recorded dialogs makes each row count only its own boxes.
        dialogs.clear();
        TSettings window(nullptr, settings);
        window.FlipPlane0Edit->setText(row.plane0);
        window.FlipPlane180Edit->setText(row.plane180);
        window.SaveSettingsBtn->click();
        const auto boxes = dialogs.shown();
        if (*row.message) {
            ASSERT_EQ(boxes.size(), 1u) << label;
            // rfind at position 0 checks that the box text starts with the message.
            EXPECT_EQ(boxes[0].text.rfind(row.message, 0), 0u) << label << ": " << boxes[0].text;
            EXPECT_EQ(window.iGetResult(), TSettings::RESULT_CANCEL) << label << ": the window stays open";
            EXPECT_EQ(measurement().GetValues().FlipPlane0, 900) << label << ": the angles held stay";
        } else {
            EXPECT_TRUE(boxes.empty()) << label;
            EXPECT_EQ(window.iGetResult(), TSettings::RESULT_SAVE) << label;
        }
    }
}

TEST_F(SettingsTest, cancelAfterARefusedSaveKeepsWhatTheAttemptStored) {
    TSettings window(nullptr, settings);
    window.SurveyNameEdit->setText("Stored Anyway");
    window.DisplayedPrecisionEdit->setValue(1);
    window.FlipPlane0Edit->setText("bad");
    // The save stores the survey name and precision but is refused at the flip plane. Cancel
    // afterwards does not undo what was already stored.
    window.SaveSettingsBtn->click();
    window.CancelBtn->click();
    EXPECT_EQ(window.iGetResult(), TSettings::RESULT_CANCEL);
    EXPECT_EQ(settings.OptionSettings->sGetSurveyName(), "Stored Anyway");
    EXPECT_EQ(settings.DisplaySettings->iGetPrecision(), 1);
}

TEST_F(SettingsTest, doubleClickingTheStripShowsAndHidesTheTestingTab) {
    TSettings window(nullptr, settings);
    const int tab = window.PageControl->indexOf(window.MeasurementTestingTab);
    auto doubleClick = [&] {
        // A left-button double click at (2, 2) is sent straight to the toggle strip; each one
        // flips whether the testing tab is visible.
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.TestingTabToggle, &event);
    };
    doubleClick();
    EXPECT_TRUE(window.PageControl->isTabVisible(tab));
    doubleClick();
    EXPECT_FALSE(window.PageControl->isTabVisible(tab));
}

TEST_F(SettingsTest, zeroConventionShowsPositiveDownOnlyForMining) {
    TSettings window(nullptr, settings);
    // Zero convention 1 (mining) shows the positive-down box and 0 hides it.
    window.ZeroConventionSelect->button(1)->click();
    EXPECT_FALSE(window.PositiveDownCheckBox->isHidden());
    window.ZeroConventionSelect->button(0)->click();
    EXPECT_TRUE(window.PositiveDownCheckBox->isHidden());
}

TEST_F(SettingsTest, resetAllAsksThenDeletesTheSettingsFileAndRestoresTheDefaults) {
    // Saved first, so the settings file exists for Reset All to delete.
    settings.vSave();
    const std::string path = settings.sGetSettingsIniPath();
    ASSERT_TRUE(plat::fileExists(path));
    TSettings window(nullptr, settings);

    // Answering No deletes nothing and keeps the survey name.
    dialogs.pushAnswer(plat::IDNO);
    window.ResetAllBtn->click();
    EXPECT_TRUE(plat::fileExists(path));
    EXPECT_EQ(settings.OptionSettings->sGetSurveyName(), "Check 1");

    // Answering Yes deletes the file, restores the defaults and refills the window's edits, so the
    // name and latitude are empty.
    dialogs.pushAnswer(plat::IDYES);
    window.ResetAllBtn->click();
    EXPECT_FALSE(plat::fileExists(path));
    EXPECT_EQ(settings.OptionSettings->sGetSurveyName(), "");
    EXPECT_FALSE(survey().bIsLatitudeSet());
    EXPECT_EQ(text(window.SurveyNameEdit), "");
    EXPECT_EQ(text(window.LatitudeEdit), "");
    const auto boxes = dialogs.shown();
    // One question box per click, both recorded; the first is checked for its caption and its
    // yes/no question flags.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].caption, TSettings::RESET_CAPTION);
    EXPECT_EQ(boxes[0].flags, static_cast<unsigned>(plat::MB_YESNO | plat::MB_ICONQUESTION));
}

TEST_F(SettingsTest, browseTakesTheChosenFolderAndNothingWhenCancelled) {
    TSettings window(nullptr, settings);
    // Queues the folder the next browse returns; it fills both the edit and its tooltip.
    dialogs.pushFileName("/data/chosen");
    window.SelectSurveyDirectoryBtn->click();
    EXPECT_EQ(text(window.SurveyDirectoryEdit), "/data/chosen");
    EXPECT_EQ(window.SurveyDirectoryEdit->toolTip().toStdString(), "/data/chosen");
    // An empty answer, as from a cancelled browse, leaves the folder chosen before.
    dialogs.pushFileName("");
    window.SelectSurveyDirectoryBtn->click();
    EXPECT_EQ(text(window.SurveyDirectoryEdit), "/data/chosen");
}

} // namespace
