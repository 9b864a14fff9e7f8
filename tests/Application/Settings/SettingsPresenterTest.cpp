// The settings presenter: the Settings window shown modally (its page
// remembered, the survey inputs locked during a survey), the device
// settings saved only when it was not cancelled, changed parameters sent to
// an idle tool, "Update Settings On Tool" queuing the flip-plane update; the
// Expert Options window with the sampling rate; and the auto-measure timer
// measuring while the survey is idle.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <string>

#include "Application/Forms/ExpertSettings.h"
#include "Application/Forms/SettingsForm.h"
#include "Application/SetMeasurementTesting.h"
#include "Application/Settings/SettingsPresenter.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "Platform/Paths.h"
#include "Platform/Qt/ModalRobot.h"
#include "support/AppTestSupport.h"

namespace {

using apptest::PresenterRig;

class SettingsPresenterTest : public ::testing::Test {
protected:
    SettingsPresenterTest() { plat::deleteFile(settingsPath()); }

    TSettingsPresenter& presenter() { return rig.controller->settingsPresenter(); }
    TSettingsManager& settings() { return rig.controller->settingsManager(); }
    std::string settingsPath() { return settings().sGetSettingsIniPath(); }

    /// Answers the next Settings window with the step.
    void onSettings(const std::function<void(TSettings&)>& step) {
        robot.then([step](QWidget* modal) {
            auto* window = dynamic_cast<TSettings*>(modal);
            if (!window)
                return false;
            step(*window);
            return true;
        });
    }

    PresenterRig rig;
    kvtest::ModalRobot robot;
};

TEST_F(SettingsPresenterTest, cancelSavesNothing_saveWritesTheSettingsAndRemembersThePage) {
    onSettings([](TSettings& w) {
        w.PageControl->setCurrentIndex(1);
        w.CancelBtn->click();
    });
    EXPECT_FALSE(presenter().bShowSettings());
    EXPECT_FALSE(plat::fileExists(settingsPath()));
    EXPECT_EQ(presenter().iGetPageIndex(), 1);

    int openedOn = -1;
    onSettings([&](TSettings& w) {
        openedOn = w.iGetPageIndex();
        w.SaveSettingsBtn->click();
    });
    EXPECT_TRUE(presenter().bShowSettings());
    EXPECT_EQ(openedOn, 1) << "the page last shown";
    EXPECT_TRUE(plat::fileExists(settingsPath()));
    EXPECT_TRUE(robot.finished());
}

TEST_F(SettingsPresenterTest, aRunningSurveyLocksTheSurveyInputsAndChangedParametersGoToTheIdleTool) {
    rig.controller->tool().vStartSurvey(true);
    bool nameLocked = false;
    onSettings([&](TSettings& w) {
        nameLocked = !w.SurveyNameEdit->isEnabled();
        w.SaveSettingsBtn->click();
    });
    EXPECT_TRUE(presenter().bShowSettings());
    EXPECT_TRUE(nameLocked);
    ASSERT_TRUE(apptest::pumpUntil([&] { return rig.tools.madeAction("UpdateSurveySettings"); }))
        << "the tool has not reported these parameters yet";
}

TEST_F(SettingsPresenterTest, updateSettingsOnToolQueuesTheFlipPlaneUpdateAndAsksNoRefresh) {
    onSettings([](TSettings& w) {
        w.FlipPlane0Edit->setText("300");
        w.FlipPlane180Edit->setText("1500");
        w.UpdateSettingsOnToolBtn->click();
    });
    EXPECT_FALSE(presenter().bShowSettings());
    EXPECT_EQ(presenter().iGetSettingsResult(), TSettingsPresenter::SETTINGS_UPDATE_TOOL);
    EXPECT_TRUE(plat::fileExists(settingsPath()));
    // No survey runs: the queued update refuses on the tool thread.
    ASSERT_TRUE(apptest::pumpUntil([&] { return rig.shown(TSetMeasurementTestingAction::NO_SURVEY_TEXT); }));
    EXPECT_FALSE(rig.tools.madeAction("UpdateSurveySettings"));
}

TEST_F(SettingsPresenterTest, expertOptionsStoreTheSamplingRateWhenSavedOrSent) {
    struct Row {
        const char* name;
        const char* button;
        const char* rate;
        bool saved;
        int32_t expectedRate;
    };
    const Row rows[] = {
        {"save", "SaveParamsBtn", "25", true, 25},
        {"save, rate held within 10..62", "SaveParamsBtn", "99", true, 62},
        {"send", "SendParamsToToolBtn", "30", false, 30},
        {"cancel", "CancelBtn", "40", false, 30},
    };
    for (const Row& row : rows) {
        robot.then([&row](QWidget* modal) {
            auto* window = dynamic_cast<TExpertSettings*>(modal);
            if (!window)
                return false;
            window->SamplingRateEdit->setText(row.rate);
            window->findChild<QPushButton*>(row.button)->click();
            return true;
        });
        EXPECT_EQ(presenter().bShowExpertSettings(), row.saved) << row.name;
        EXPECT_EQ(settings().SurveySettings->iGetSamplingRate(), row.expectedRate) << row.name;
    }
}

// Each row has a rig of its own, and no other lives meanwhile (not the
// fixture's): a rig sets the process's clock while it lives, and the threads
// of one must not wait on the clock of another as it goes.
TEST(SettingsPresenterAutoMeasureTest, theAutoMeasureTimerMeasuresWhileTheSurveyIsIdle) {
    struct Row {
        const char* name;
        bool gyroUpdates;
        int survey; ///< 0 none, 1 wireline idle, 2 memory idle, 3 measuring
        bool enabled;
        const char* measurement; ///< what one tick starts (empty: nothing)
    };
    const Row rows[] = {
        {"updates off", false, 1, false, ""},
        {"wireline survey idle", true, 1, true, "StartWirelineMeasurement"},
        {"memory survey idle", true, 2, true, "Starting memory measurement."},
        {"no survey", true, 0, true, ""},
        {"measuring", true, 3, true, ""},
    };
    for (const Row& row : rows) {
        PresenterRig own;
        TQZTool& tool = own.controller->tool();
        if (row.survey == 1 || row.survey == 3)
            tool.vStartSurvey(true);
        if (row.survey == 2)
            tool.vStartSurvey(false);
        if (row.survey == 3)
            tool.vStartWirelineMeasurement(120);
        own.controller->settingsManager().TimerSettings->vSetTimers(500, false, 45, row.gyroUpdates, false);
        own.controller->settingsPresenter().vApplyAutoMeasureTimer();
        EXPECT_EQ(own.autoMeasure->enabled(), row.enabled) << row.name;
        if (row.enabled) {
            EXPECT_EQ(own.autoMeasure->interval(), 45000) << row.name;
        }
        own.autoMeasure->tick();
        const std::string wanted = row.measurement;
        if (wanted.empty()) {
            // The tick decides at once; a few rounds of the event loop give
            // anything queued wrongly the time to show.
            apptest::pump(20);
            EXPECT_FALSE(own.tools.madeAction("StartWirelineMeasurement")) << row.name;
            EXPECT_FALSE(own.shown("Starting memory measurement.")) << row.name;
        } else if (wanted == "StartWirelineMeasurement") {
            EXPECT_TRUE(apptest::pumpUntil([&] { return own.tools.madeAction(wanted); })) << row.name;
        } else {
            EXPECT_TRUE(apptest::pumpUntil([&] { return own.shown(wanted); })) << row.name;
        }
        own.controller->settingsPresenter().vStop();
        EXPECT_FALSE(own.autoMeasure->enabled()) << row.name << ": stopped for good";
    }
}

} // namespace
