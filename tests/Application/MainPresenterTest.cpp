// The program's controller: the command-line switches (how to connect,
// the survey name and folder), view updates refreshing the main window on
// the GUI thread only once it is set, invalid settings reported and the
// Settings window opened from the controller thread, and the flip-plane
// update queued only with angles the tool can take.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <atomic>
#include <string>
#include <vector>

#include "Application/Forms/SettingsForm.h"
#include "Application/SetMeasurementTesting.h"
#include "Application/Settings/SettingsPresenter.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Qt/ModalRobot.h"
#include "support/AppTestSupport.h"

namespace {

using apptest::PresenterRig;

// One row per case: the switches, the single connect action expected, the survey name afterwards
// and the folder afterwards.
struct CommandLineRow {
    std::vector<std::string> parameters;
    std::string connect; ///< the connect action made
    std::string name;    ///< the survey name afterwards
    std::string folder;  ///< the survey folder afterwards ("=" : unchanged)
};

TEST(MainPresenterTest, commandLineSwitchesChooseTheLinkAndSetTheSurveyNameAndFolder) {
    // 40 characters, longer than the 32 kept as survey name.
    const std::string longName(40, 'n');
    // -p3 and /P:3 both pick serial port 3; -P0 and -P-1 pick D2XX; an empty or non-integer -P, or
    // no switch, uses the saved port 5; "-Name" is read as -N with "ame"; -D alone empties the
    // folder.
    const CommandLineRow rows[] = {
        {{"-p3"}, "SerialConnect 3", "", "="},
        {{"/P:3"}, "SerialConnect 3", "", "="},
        {{"-P0"}, "D2XXConnect", "", "="},
        {{"-P-1"}, "D2XXConnect", "", "="},
        {{"-P"}, "SerialConnect 5", "", "="},  // the saved link: port 5
        {{"-Px"}, "SerialConnect 5", "", "="}, // no integer: the saved link
        {{}, "SerialConnect 5", "", "="},
        {{"-NWell 7", "-P2"}, "SerialConnect 2", "Well 7", "="},
        {{"-Name"}, "SerialConnect 5", "ame", "="},
        {{"-N"}, "SerialConnect 5", "", "="},
        {{"-N" + longName}, "SerialConnect 5", std::string(32, 'n'), "="},
        {{"/D:/data/checks"}, "SerialConnect 5", "", "/data/checks"},
        {{"-D"}, "SerialConnect 5", "", ""},
    };
    for (const CommandLineRow& row : rows) {
        // The switches joined with spaces label the failure messages.
        std::string label;
        for (const std::string& p : row.parameters)
            label += p + " ";
        // The callback gets the rig's folder and writes Port 5 into the settings file, so "the
        // saved link" means serial port 5.
        PresenterRig rig(row.parameters, [](const std::string& folder) {
            plat::IniFile(plat::path::combine(folder, "OrvaneSettings.ini"))
                .writeInteger("Connection", "Port", 5);
        });
        TOptionSettings& options = *rig.controller->settingsManager().OptionSettings;
        const std::string folderBefore = options.sGetSurveyDataDirectory();
        rig.controller->vApplyCommandLine();
        EXPECT_TRUE(rig.tools.madeAction(row.connect)) << label << "made: " << rig.tools.made().size();
        // Exactly one connection is made for each command line.
        EXPECT_EQ(rig.tools.made().size(), 1u) << label << "one connection only";
        EXPECT_EQ(options.sGetSurveyName(), row.name) << label;
        EXPECT_EQ(options.sGetSurveyDataDirectory(), row.folder == "=" ? folderBefore : row.folder) << label;
    }
}

TEST(MainPresenterTest, viewUpdatesRefreshTheMainWindowOnTheGuiThreadOnceItIsSet) {
    PresenterRig rig;
    apptest::RecordingView view;
    // Posted before any main window is set, the update is consumed with no refresh: the pending
    // count drops to 0 and refreshes stay 0.
    rig.controller->vPostAction(PA_UPDATE_VIEWS);
    ASSERT_TRUE(apptest::pumpUntil([&] { return rig.controller->iPendingActions() == 0; }));
    EXPECT_EQ(view.refreshes.load(), 0);

    rig.controller->vSetMainWindow(&view);
    for (int i = 0; i < 3; ++i)
        rig.controller->vPostAction(PA_UPDATE_VIEWS);
    // Three posts give three refreshes, none made off the GUI thread.
    ASSERT_TRUE(apptest::pumpUntil([&] { return view.refreshes.load() == 3; }));
    EXPECT_FALSE(view.offGuiThread.load());
    // view is destroyed before rig, so the controller is given null first and keeps no pointer to
    // it.
    rig.controller->vSetMainWindow(nullptr);
}

TEST(MainPresenterTest, invalidSettingsAreReportedAndOpenTheSettingsWindowFromTheControllerThread) {
    PresenterRig rig;
    std::atomic<bool> opened{false};
    kvtest::ModalRobot robot;
    // The robot sees each modal window; this handler passes on anything but the Settings form and
    // closes that form with Cancel.
    robot.then([&](QWidget* modal) {
        auto* settings = dynamic_cast<TSettings*>(modal);
        if (!settings)
            return false;
        opened = true;
        settings->CancelBtn->click();
        return true;
    });
    rig.controller->vPostAction(PA_INVALID_SETTINGS);
    // Waits until the form has opened and the queue is empty; then the message must have been
    // shown and the settings result must be cancel.
    ASSERT_TRUE(apptest::pumpUntil([&] { return opened.load() && rig.controller->iPendingActions() == 0; }));
    EXPECT_TRUE(rig.shown(TMainPresenter::INVALID_SETTINGS_TEXT));
    EXPECT_EQ(rig.controller->settingsPresenter().iGetSettingsResult(), TSettingsPresenter::SETTINGS_CANCEL);
}

TEST(MainPresenterTest, theFlipPlaneUpdateIsQueuedOnlyWithAnglesTheToolCanTake) {
    PresenterRig rig;
    TMeasurementSettings& planes = *rig.controller->settingsManager().SurveySettings->Measurement;

    // 2000 lies outside 0 to 1800, so the update is refused with this message before any queueing.
    planes.vSetFlipPlanes(0, 2000);
    rig.controller->vUpdateMeasurementTesting();
    EXPECT_TRUE(apptest::pumpUntil(
        [&] { return rig.shown("Flip Plane 180 of 2000 is not a flip plane from 0 to 1800."); }));

    // Queued and run on the tool thread, which refuses it there: no survey.
    planes.vSetFlipPlanes(0, 1800);
    // 1800 is within range, so the update is queued; the tool thread refuses it because no survey
    // is open.
    rig.controller->vUpdateMeasurementTesting();
    ASSERT_TRUE(apptest::pumpUntil([&] { return rig.shown(TSetMeasurementTestingAction::NO_SURVEY_TEXT); }));
}

TEST(MainPresenterTest, theLatitudeTypedIsKeptForTheNextRunAndTheOutputKeysAreOffered) {
    PresenterRig rig;
    const std::string settingsPath = rig.controller->settingsManager().sGetSettingsIniPath();
    // bSetLatitudeText accepts "51.5".
    ASSERT_TRUE(rig.controller->settingsManager().SurveySettings->bSetLatitudeText("51.5"));
    // Shutdown and destruction come before reading, so the file holds what the controller saved on
    // leaving.
    rig.controller->vShutdown();
    rig.controller.reset();
    const plat::IniFile ini(settingsPath);
    EXPECT_EQ(ini.readString("StickyKolvexer", "Latitude", ""), "51.5");
    EXPECT_TRUE(ini.sectionExists("KolvexOutputDirectories"));
}

TEST(MainPresenterTest, theStartRemovesWhatKilledSavesOfTheProgramsOwnFilesLeftAndNothingElse) {
    struct Leftover {
        const char* file; ///< below the working folder
        bool removed;
    };
    // Removed: leftover temp files of the program's own settings, caches, calibrations, logs and
    // survey files; kept: other names, a .calb in Cache, a CSV or text file, a suffix after the
    // temp part, "tmpABC" and a file with no temp part.
    const Leftover files[] = {
        {"OrvaneSettings.ini.tmpAbC123", true},
        {"MovementProfiles.ini.tmpAbC123", true},
        {"Kolvexer.ini.tmpAbC123", true},
        {"DepthTracker.ini.tmpAbC123", true},
        {"FormStates.ini.tmpAbC123", true},
        {"Cache/QZ1-0001.cache.tmpAbC123", true},
        {"Calibrations/QZ1-0001.calb.tmpAbC123", true},
        {"Logs/22-07-21#Software.txt.tmpAbC123", true},
        {"surveys/Well 7.qzd.tmpAbC123", true},
        {"surveys/Well 7-memory.tdlg.tmpAbC123", true},
        {"surveys/Well 7.qzcal.tmpAbC123", true},
        {"surveys/Rig.caldir.tmpAbC123", true},
        // Not the program's, or not a leftover.
        {"Other.ini.tmpAbC123", false},
        {"Cache/QZ1-0001.calb.tmpAbC123", false},
        {"surveys/Well 7.csv.tmpAbC123", false},
        {"surveys/notes.txt.tmpAbC123", false},
        {"surveys/Well 7.qzcal.tmpAbC123.keep", false},
        {"surveys/Well 7.qzcal.tmpABC", false},
        {"surveys/Well 7.qzcal", false},
    };
    std::string working;
    // The callback points the survey folder at "surveys" below the working folder, then writes and
    // backdates every file before the controller starts.
    PresenterRig rig({}, [&](const std::string& folder) {
        working = folder;
        plat::IniFile(plat::path::combine(folder, "OrvaneSettings.ini"))
            .writeString("OptionSettings", "SurveyDataDirectory", plat::path::combine(folder, "surveys"));
        for (const Leftover& f : files) {
            const std::string path = plat::path::combine(folder, f.file);
            kvtest::writeAll(path, "left");
            kvtest::backdate(path);
        }
    });
    // Removed files must be gone; kept ones must still hold "left".
    for (const Leftover& f : files) {
        const std::string path = plat::path::combine(working, f.file);
        if (f.removed)
            EXPECT_FALSE(plat::fileExists(path)) << f.file;
        else
            EXPECT_EQ(kvtest::readAll(path), "left") << f.file;
    }
}

} // namespace
