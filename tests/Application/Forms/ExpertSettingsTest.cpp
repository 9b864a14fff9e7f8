// The Expert Options window: showing it fills every control from the
// settings; the two OK buttons store every control (refused texts leave
// the values held) and always clear the measurement-type override; Cancel
// stores nothing; the result tells the caller which button closed it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "Application/Forms/ExpertSettings.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "support/TestSupport.h"

namespace {

// Fixture giving each test fresh display, survey, testing and log objects and one window built
// over them. The window keeps references to these members, so anything a test sets on them before
// show() is what the window reads and what it later writes back.
class ExpertSettingsTest : public ::testing::Test {
protected:
    // Opens the log file in the temporary folder before each test, so level changes and the
    // window's own log writes have a file behind them.
    void SetUp() override { log.vOpen(dir.file("software.txt")); }

    // The override measurement values live in the testing settings' override survey, apart from
    // survey.Measurement. Bins, flip count and filter are set and checked here, while the
    // measurement type is checked on survey.Measurement.
    TMeasurementSettings& overrides() { return *testing.OverrideSurvey->Measurement; }
    static std::string text(const QLineEdit* edit) { return edit->text().toStdString(); }
    // Checks the button with this id in a button group; the id must exist there, or button()
    // returns null.
    static void check(QButtonGroup* group, int id) { group->button(id)->setChecked(true); }

    kvtest::TempDir dir;
    TLogFile log;
    TDisplaySettingsEx display;
    TSurveySettings survey;
    TTestingSettings testing;
    // Declared last, so every member it refers to is already built when it is constructed, because
    // members are initialised in declaration order.
    TExpertSettings window{nullptr, display, *survey.Measurement, testing, &log};
};

TEST_F(ExpertSettingsTest, showingFillsEveryControlFromTheSettings) {
    // The window shows these four numbers in Bin0Edit, Bin1Edit, Bin2Edit and OptimalBinEdit. So
    // the fourth is the optimal bin, which the save test reads back as Bin6.
    overrides().bSetBins(11, 22, 133, 44);
    overrides().vSetFlipCount(7);
    overrides().bSetFilter(3);
    survey.Measurement->bSetMeasurementType(2);
    // The flags and texts here come back in the check boxes and edits below; for example "555"
    // ends up in DataAcceptanceEdit and "6" in RetryCountEdit.
    testing.vSetExpertOptions(true, false, true, true, false, true, false, true, false, "555", true, "6",
                              false, "0.998");
    testing.vSetContinuousOptions(false, true, false);
    display.ContShowAllStations = true;
    log.vSetLevel(llVerbose);

    // Controls are filled when the window is shown, so every expectation below reads what showing
    // loaded.
    window.show();
    EXPECT_EQ(text(window.Bin0Edit), "11");
    EXPECT_EQ(text(window.Bin1Edit), "22");
    EXPECT_EQ(text(window.Bin2Edit), "133");
    EXPECT_EQ(text(window.OptimalBinEdit), "44");
    EXPECT_EQ(text(window.FlipCountEdit), "7");
    EXPECT_TRUE(window.BinOverrideCheckBox->isChecked());
    EXPECT_FALSE(window.OptimalBinOverrideCheckBox->isChecked());
    EXPECT_TRUE(window.FilterOverrideCheckBox->isChecked());
    EXPECT_FALSE(window.FlipCountOverrideCheckBox->isChecked());
    EXPECT_EQ(window.FilterSelect->checkedId(), 3);
    EXPECT_EQ(window.FlipPlaneSelect->checkedId(), 2);
    EXPECT_TRUE(window.AlwaysUsePreferredCheckBox->isChecked());
    EXPECT_EQ(window.PreferredAzimuthSelect->checkedId(), 1) << "starting azimuth";
    EXPECT_TRUE(window.MotionDetectionCheckBox->isChecked());
    EXPECT_FALSE(window.GyroDebugCheckBox->isChecked());
    EXPECT_EQ(text(window.DataAcceptanceEdit), "555");
    EXPECT_TRUE(window.NonForcedStationsCheckBox->isChecked());
    EXPECT_EQ(text(window.RetryCountEdit), "6");
    EXPECT_FALSE(window.RetryEnabledCheckBox->isChecked());
    // The expected-Gt edit is compared with the settings' own text of the value rather than the
    // literal "0.998", so number formatting does not matter here.
    EXPECT_EQ(text(window.ExpectedGtEdit), testing.sGetExpectedGtText());
    EXPECT_FALSE(window.ApplyReferencesCheckBox->isChecked());
    EXPECT_TRUE(window.BackCorrectionCheckBox->isChecked());
    EXPECT_TRUE(window.ShowAllStationsCheckBox->isChecked());
    EXPECT_EQ(window.LoggingLevelSelect->checkedId(), 2) << "Verbose";
    // Showing alone leaves the result at cancel; only the two OK buttons change it.
    EXPECT_EQ(window.iGetResult(), TExpertSettings::RESULT_CANCEL);
    window.close();
}

TEST_F(ExpertSettingsTest, savingStoresEveryControlAndClearsTheMeasurementTypeOverride) {
    // The starting values are the opposite of what the controls are set to below, so each stored
    // value can only have come from its control.
    testing.vSetExpertOptions(false, false, false, true, false, false, false, false, false, "999", false, "3",
                              true, "1.0");
    window.show();
    window.Bin0Edit->setText("5");
    window.Bin1Edit->setText("6");
    window.Bin2Edit->setText("7");
    window.OptimalBinEdit->setText("8");
    window.FlipCountEdit->setText("12");
    // Every listed box is switched on and the three after the loop are switched off, so storing is
    // checked in both directions.
    for (QCheckBox* box :
         {window.BinOverrideCheckBox, window.OptimalBinOverrideCheckBox, window.FilterOverrideCheckBox,
          window.FlipCountOverrideCheckBox, window.AlwaysUsePreferredCheckBox, window.MotionDetectionCheckBox,
          window.GyroDebugCheckBox, window.NonForcedStationsCheckBox, window.ShowAllStationsCheckBox})
        box->setChecked(true);
    window.ApplyReferencesCheckBox->setChecked(false);
    window.BackCorrectionCheckBox->setChecked(false);
    window.RetryEnabledCheckBox->setChecked(false);
    check(window.FlipPlaneSelect, 3);
    check(window.FilterSelect, 10);
    check(window.PreferredAzimuthSelect, 0);
    check(window.LoggingLevelSelect, 3); // Debug
    window.DataAcceptanceEdit->setText("321");
    window.RetryCountEdit->setText("9");
    window.ExpectedGtEdit->setText("1.0025");

    // Save both stores the controls and closes the dialog as accepted, which is why the window is
    // no longer visible.
    window.SaveParamsBtn->click();
    EXPECT_EQ(window.iGetResult(), TExpertSettings::RESULT_SAVE);
    EXPECT_EQ(window.result(), TExpertSettings::CLOSED_OK);
    EXPECT_FALSE(window.isVisible());

    const TMeasurementSettings::TValues values = overrides().GetValues();
    EXPECT_EQ(values.Bin0, 5);
    EXPECT_EQ(values.Bin1, 6);
    EXPECT_EQ(values.Bin2, 7);
    EXPECT_EQ(values.Bin6, 8);
    EXPECT_EQ(values.FlipCount, 12);
    EXPECT_EQ(values.Filter, 10);
    // The flip-plane group carries the measurement type: id 3 chosen above is what
    // survey.Measurement now holds, while the override flag for it is cleared, as the next checks
    // show.
    EXPECT_EQ(survey.Measurement->GetValues().MeasurementType, 3);
    EXPECT_TRUE(testing.bOverrideBinCounts());
    EXPECT_TRUE(testing.bOverrideOptimalBin());
    EXPECT_TRUE(testing.bOverrideFilter());
    EXPECT_TRUE(testing.bOverrideFlipCount());
    EXPECT_FALSE(testing.bOverrideMeasurementType());
    EXPECT_TRUE(testing.bAlwaysUsePreferredAzimuth());
    // Choosing id 0 in PreferredAzimuthSelect is stored as preferring the last station's azimuth.
    EXPECT_TRUE(testing.bPreferLastStationAzimuth());
    EXPECT_TRUE(testing.bMotionDetectionDebug());
    EXPECT_TRUE(testing.bShowNonForcedStations());
    EXPECT_TRUE(display.ContShowAllStations);
    {
        // The raw fields of the testing settings are read while this lock holds the settings'
        // mutex, for the whole block.
        TMXLock lock(testing.GetMutex());
        EXPECT_TRUE(testing.GyroDebugData);
        EXPECT_EQ(testing.DataAcceptance, 321);
        EXPECT_EQ(testing.RetryCount, 9);
        EXPECT_FALSE(testing.RetryEnabled);
        EXPECT_DOUBLE_EQ(testing.ExpectedGt, 1.0025);
        EXPECT_FALSE(testing.ApplyReferences);
        EXPECT_FALSE(testing.BackCorrection);
    }
    // LoggingLevelSelect id 3 is stored unchanged as level 3.
    EXPECT_EQ(log.iGetLevel(), 3) << "log level 4 (Debug)";
}

TEST_F(ExpertSettingsTest, refusedTextsLeaveTheValuesHeldAndTheWindowStillCloses) {
    overrides().bSetBins(11, 22, 133, 44);
    overrides().vSetFlipCount(7);
    // Each case spoils one edit only; every other edit keeps the text filled in from the held
    // values.
    const struct {
        const char* name;
        QLineEdit* edit;
        const char* text;
    } cases[] = {
        {"empty bin", window.Bin1Edit, ""},
        {"empty optimal bin", window.OptimalBinEdit, ""},
        {"empty flip count", window.FlipCountEdit, ""},
        {"expected Gt not a number", window.ExpectedGtEdit, "about one"},
    };
    for (const auto& c : cases) {
        // The window is shown again on every pass because each save closes it. Showing refills
        // every edit from the settings, so the edit spoiled in the previous case holds its value
        // again before this one.
        window.show();
        // Read just before the click, so a refused Gt text is compared with what was held, not
        // with a fixed number.
        const double gtBefore = testing.ExpectedGt;
        c.edit->setText(c.text);
        window.SaveParamsBtn->click();
        const TMeasurementSettings::TValues values = overrides().GetValues();
        EXPECT_EQ(values.Bin0, 11) << c.name;
        EXPECT_EQ(values.Bin1, 22) << c.name;
        EXPECT_EQ(values.Bin2, 133) << c.name;
        EXPECT_EQ(values.Bin6, 44) << c.name;
        EXPECT_EQ(values.FlipCount, 7) << c.name;
        EXPECT_DOUBLE_EQ(testing.ExpectedGt, gtBefore) << c.name;
        // A refused text does not keep the window open, and the result still reports Save.
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_EQ(window.iGetResult(), TExpertSettings::RESULT_SAVE) << c.name;
    }
}

TEST_F(ExpertSettingsTest, sendStoresAndCancelStoresNothing) {
    window.show();
    window.RetryCountEdit->setText("8");
    // Send stores the controls like Save but reports its own result; the new retry count of 8 is
    // stored.
    window.SendParamsToToolBtn->click();
    EXPECT_EQ(window.iGetResult(), TExpertSettings::RESULT_SEND);
    EXPECT_EQ(window.result(), TExpertSettings::CLOSED_OK);
    EXPECT_EQ(testing.RetryCount, 8);

    window.show();
    EXPECT_EQ(window.iGetResult(), TExpertSettings::RESULT_CANCEL) << "reset at every showing";
    window.RetryCountEdit->setText("2");
    // Flips whatever state the box was filled with, so the change is real whichever value the
    // settings held.
    window.GyroDebugCheckBox->setChecked(!window.GyroDebugCheckBox->isChecked());
    const bool gyroBefore = testing.GyroDebugData;
    // Cancel closes as rejected and stores neither the retry count 2 nor the flipped box.
    window.CancelBtn->click();
    EXPECT_EQ(window.iGetResult(), TExpertSettings::RESULT_CANCEL);
    EXPECT_EQ(window.result(), TExpertSettings::CLOSED_CANCEL);
    EXPECT_EQ(testing.RetryCount, 8);
    EXPECT_EQ(testing.GyroDebugData, gyroBefore);
}

// vSetSamplingRate writes the rate as text in the edit and iGetSamplingRate parses it back; an
// empty edit gives 10.
TEST_F(ExpertSettingsTest, samplingRateEditHoldsTheRateOrTenWhenEmpty) {
    window.vSetSamplingRate(25);
    EXPECT_EQ(text(window.SamplingRateEdit), "25");
    EXPECT_EQ(window.iGetSamplingRate(), 25);
    window.SamplingRateEdit->clear();
    EXPECT_EQ(window.iGetSamplingRate(), 10);
}

} // namespace
