// The main window and the program's object graph: start-up and shutdown
// with no tool (the transfer cancelled, the controller and the tool thread
// ended and joined, every action freed, "Kolvexer.ini" and the values kept
// between runs written), the check data file named on the command line,
// dropped files, Load Data reporting why a file did not load, the keyboard
// and double-click toggles, the one-second refresh with the first-connection
// defaults, and the check run driven by "Run Measurements" (a close during
// a run waits for the run to finish; a window freed during a run ends the
// run before the tool thread goes; the station counts follow each shot).
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "Application/CheckCommands.h"
#include "Application/CheckRun.h"
#include "Application/CheckRunControl.h"
#include "Application/Forms/AllStationsForm.h"
#include "Application/Forms/ExpertSettings.h"
#include "Application/KolvexPresenter.h"
#include "Application/Settings/KolvexSettings.h"
#include "Application/Settings/SettingsPresenter.h"
#include "Application/Settings/StickyKolvexSettings.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Dialogs.h"
#include "Platform/IniFile.h"
#include "Platform/Paths.h"
#include "Platform/Qt/ModalRobot.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "support/AppTestSupport.h"
#include "support/CheckRunBench.h"
#include "support/CheckTestSupport.h"
#include "support/TestSupport.h"

namespace {

using apptest::MainRig;

/// Writes a check data file holding these directions.
std::string writeCheckFile(const std::string& path, const std::vector<std::string>& directions) {
    // A throwaway bench builds the directions and saves them; only the file on disk outlives this
    // call. The path is returned so a call can sit inside an initializer.
    kvtest::CheckBench bench;
    for (const std::string& name : directions)
        bench.presenter.vAddDirection(name, 45);
    bench.presenter.vSaveCheckFile(path);
    return path;
}

// Copies each row's text in list order, so a comparison checks both the names and their order; an
// empty list gives an empty vector.
std::vector<std::string> listed(const QListWidget* list) {
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
        names.push_back(list->item(i)->text().toStdString());
    return names;
}

using kvtest::ScopedDialogs;

// The rig lives in an inner scope because leaving it is the program's end, and the log is read
// only after that so the shutdown lines are in it. The flags are atomic because the scripted
// connection sets them on the tool thread while this thread reads them.
TEST(MainTest, startsAndEndsWithNoTool_theTransferCancelledAndEveryThreadJoined) {
    linktest::ensureLogsStarted();
    linktest::LogWatch log(linktest::softwareLog());
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> connectRan{false};
    std::string folder;
    // Held through its own shared pointer, apart from the rig, so the count of live action objects
    // can still be read after the close.
    std::shared_ptr<actiontest::Trace> trace;
    {
        // -P7 picks the action named "SerialConnect 7", as the next test's table pairs -P4 with
        // "SerialConnect 4"; that is the action scripted below.
        MainRig rig({"-P7"});
        folder = rig.dir.path();
        trace = rig.tools.trace;
        TActiveConnection* link = rig.controller().pGetActiveConnection();
        // A connection that only ends when the transfer is cancelled: the
        // end of the program must cancel it before waiting for the thread.
        const auto waitForCancel = [&, link] {
            connectRan = true;
            // The wait gives up after 20 seconds, so a shutdown that never cancels still lets the
            // thread end, with sawCancel left false.
            sawCancel = kvtest::waitUntil([link] { return link->pGetState()->bIsCancelled(); },
                                          std::chrono::seconds(20));
        };
        // Scripted before vShow; the test then waits for the script to start before it closes.
        rig.tools.factory->setBehaviour("SerialConnect 7", actiontest::Behaviour(true, waitForCancel));
        rig.vShow();
        EXPECT_EQ(rig.window->windowTitle().toStdString(), TMain::CAPTION);
        EXPECT_TRUE(rig.window->UpdateViewLabelsTimer->isActive());
        // The fifth status panel is expected to hold this fixed text, and the working-folder edit
        // carries its folder as a tooltip.
        EXPECT_EQ(rig.window->StatusPanels[4]->text().toStdString(), "1.1.0.0");
        EXPECT_EQ(rig.window->WorkingDirectoryEdit->toolTip().toStdString(), rig.window->sGetWorkingFolder());
        // Waiting until the script runs makes sure the close below meets a transfer in progress,
        // which is the case that needs the cancel.
        ASSERT_TRUE(apptest::pumpUntil([&] { return connectRan.load(); }));
        // Set only so the close has a kept value to write; it must end up in OrvaneSettings.ini
        // under StickyKolvexer.
        rig.controller().settingsManager().SurveySettings->bSetLatitudeText("47.25");

        // The 15-second bound sits below the script's 20-second wait, so a close that joined the
        // thread without cancelling fails here as well as on sawCancel.
        const auto begin = std::chrono::steady_clock::now();
        rig.vClose();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15)) << "no hang at the end";
        EXPECT_TRUE(sawCancel.load()) << "the running transfer was cancelled";
        EXPECT_EQ(trace->alive.load(), 0) << "every action object was freed";

        // Both files live in the rig's folder and are read after the close wrote them, while the
        // folder still exists.
        const plat::IniFile kolvexer(plat::path::combine(folder, "Kolvexer.ini"));
        EXPECT_TRUE(kolvexer.sectionExists("KolvexThresholds"));
        EXPECT_TRUE(kolvexer.sectionExists("Directions"));
        EXPECT_TRUE(kolvexer.sectionExists("CalRig"));
        const plat::IniFile settings(plat::path::combine(folder, "OrvaneSettings.ini"));
        EXPECT_EQ(settings.readString("StickyKolvexer", "Latitude", ""), "47.25");
        EXPECT_TRUE(settings.sectionExists("KolvexOutputDirectories"));
    }
    // Flushed after the rig is gone, so the lines written during its teardown are included.
    const std::string written = log.flush();
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. A missing line leaves the start unchanged, and the remaining lines are still checked.
    size_t at = 0;
    for (const char* line :
         {":Info: ===== PROGRAM STARTED =====", ":Info:Exiting Controller", ":Info:Exited ZivuzIdadizOdod",
          ":Info:Controller Exit", ":Info: ===== PROGRAM FINISHED ====="}) {
        const size_t found = written.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " (in this order)";
        if (found != std::string::npos)
            at = found;
    }
}

// A check file in first place is loaded. A switch in first place means no file is tried. A missing
// file is neither loaded nor reported, and a damaged one is reported. In every row the switch
// still picks the connection action; -P0 is expected to pick "D2XXConnect".
TEST(MainTest, theFirstArgumentIsLoadedAsACheckFileOnlyWhenItNamesOne_theSwitchesApplyAlways) {
    kvtest::TempDir files;
    const std::string good = writeCheckFile(files.file("good.qzcal"), {"East", "West"});
    const std::string damaged = files.file("damaged.qzcal");
    kvtest::writeAll(damaged, "{ not a check file");
    struct Row {
        const char* name;
        std::vector<std::string> parameters;
        bool loaded;
        bool reported; ///< "Data not loaded from ..." shown
        const char* connect;
    };
    const Row rows[] = {
        {"check file", {good, "-P4"}, true, false, "SerialConnect 4"},
        {"a switch first", {"-P3", good}, false, false, "SerialConnect 3"},
        {"no such file", {files.file("missing.qzcal"), "-P0"}, false, false, "D2XXConnect"},
        {"damaged file", {damaged, "-P2"}, false, true, "SerialConnect 2"},
    };
    for (const Row& row : rows) {
        // Each row gets a fresh rig, torn down at the end of its pass before the next is built.
        MainRig rig(row.parameters);
        rig.vShow();
        const std::vector<std::string> names = listed(rig.window->DirectionsListBox);
        // Compares the outcome with the row's flag, so a row that must not load passes as long as
        // the list is not exactly East, West.
        EXPECT_EQ(names == (std::vector<std::string>{"East", "West"}), row.loaded) << row.name;
        // A non-empty result means a message starting with this text was shown, naming the first
        // parameter as given.
        EXPECT_EQ(!rig.shownStartingWith("Data not loaded from " + row.parameters[0]).empty(), row.reported)
            << row.name;
        // Waits on the event loop for the action the switch selects, whether or not the file
        // loaded.
        EXPECT_TRUE(apptest::pumpUntil([&] { return rig.tools.madeAction(row.connect); })) << row.name;
    }
}

// The damaged file is in the middle in one row and last in the other. The list shows the last file
// that did load: B1 in the first row, A1 and A2 in the second. The damaged file never stops the
// ones after it from loading.
TEST(MainTest, droppedFilesAreLoadedInTurn_oneThatDoesNotLoadIsReportedWithoutABox) {
    kvtest::TempDir files;
    const std::string first = writeCheckFile(files.file("first.qzcal"), {"A1", "A2"});
    const std::string second = writeCheckFile(files.file("second.qzcal"), {"B1"});
    const std::string damaged = files.file("damaged.qzcal");
    // Valid JSON that is still not a check file.
    kvtest::writeAll(damaged, "[]");
    struct Row {
        std::vector<std::string> dropped;
        std::vector<std::string> shown;
    };
    for (const Row& row :
         {Row{{first, damaged, second}, {"B1"}}, Row{{second, first, damaged}, {"A1", "A2"}}}) {
        ScopedDialogs boxes;
        MainRig rig;
        rig.vShow();
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& path : row.dropped)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        mime.setUrls(urls);
        // In a real drag, the entry must be accepted before a drop is delivered. Here both events
        // are sent directly, and the entry's acceptance is checked on its own.
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.window.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rig.window.get(), &drop);
        EXPECT_EQ(listed(rig.window->DirectionsListBox), row.shown) << "the last file that loaded";
        EXPECT_FALSE(rig.shownStartingWith("Data not loaded from " + damaged).empty());
        // Failures of dropped files go only to the shown-message record, never to a modal box.
        EXPECT_TRUE(boxes.dialogs.shown().empty()) << "no message box for dropped files";
    }
}

// Three clicks in turn: a cancelled dialog, a damaged file, then a good one. The recorded dialogs
// are cleared between them so each count starts at that click.
TEST(MainTest, loadDataSaysLoadedOnlyWhenTheFileLoadedAndWhyItDidNot) {
    kvtest::TempDir files;
    const std::string good = writeCheckFile(files.file("good.qzcal"), {"North", "South"});
    const std::string damaged = files.file("damaged.qzcal");
    kvtest::writeAll(damaged, "not json");
    ScopedDialogs boxes;
    MainRig rig;
    rig.vShow();

    // An empty name stands for the user cancelling; nothing is loaded and no message follows the
    // dialog.
    boxes.dialogs.pushFileName(""); // cancelled
    rig.window->LoadDirDataButtonClick();
    EXPECT_EQ(boxes.dialogs.shown().size(), 1u) << "only the open dialog";

    boxes.dialogs.clear();
    boxes.dialogs.pushFileName(damaged);
    rig.window->LoadDirDataButtonClick();
    auto shown = boxes.dialogs.shown();
    // The open dialog is recorded first and the message second.
    ASSERT_EQ(shown.size(), 2u);
    // rfind with position 0 is a starts-with test: the message opens with the file name framed by
    // CR LF pairs.
    EXPECT_EQ(shown[1].text.rfind("Data not loaded from\r\n\r\n" + damaged + "\r\n\r\n", 0), 0u)
        << shown[1].text;
    // Being longer than the fixed opening means a reason follows the name.
    EXPECT_GT(shown[1].text.size(), ("Data not loaded from\r\n\r\n" + damaged + "\r\n\r\n").size())
        << "with why";
    EXPECT_EQ(shown[1].text.find("Data loaded from"), std::string::npos);
    // The good file has not been loaded yet, so the list must not show its directions.
    EXPECT_TRUE(listed(rig.window->DirectionsListBox) != (std::vector<std::string>{"North", "South"}));

    boxes.dialogs.clear();
    boxes.dialogs.pushFileName(good);
    rig.window->LoadDirDataButtonClick();
    shown = boxes.dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);
    // A file that loaded gets exactly this message, with nothing after the name.
    EXPECT_EQ(shown[1].text, "Data loaded from\r\n\r\n" + good);
    EXPECT_EQ(listed(rig.window->DirectionsListBox), (std::vector<std::string>{"North", "South"}));
}

// Each row sends one key release. Ctrl and Shift are both needed, an extra Alt does not stop the C
// toggle, and other letters do nothing. The panel state is then stored and read back by a second
// rig.
TEST(MainTest, keyboardTogglesNeedCtrlAndShift_theRigPanelStateIsKept) {
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        bool rigToggled;
        bool advancedToggled;
    };
    const Row rows[] = {
        {"Ctrl+Shift+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, false},
        {"Ctrl+Shift+Alt+C", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, true,
         false},
        {"Ctrl+Shift+I", Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier, false, true},
        {"Ctrl+C", Qt::Key_C, Qt::ControlModifier, false, false},
        {"Shift+I", Qt::Key_I, Qt::ShiftModifier, false, false},
        {"Ctrl+Shift+X", Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier, false, false},
    };
    {
        MainRig rig;
        rig.vShow();
        TMain& w = *rig.window;
        for (const Row& row : rows) {
            // Read before each row, so each row checks only whether its own key changed the state,
            // whatever the earlier rows did. isVisibleTo asks relative to the window, not the
            // screen.
            const bool rigBefore = w.CalRigPanel->isVisibleTo(&w);
            const bool advancedBefore = w.DirectionActionsPageControl->tabBar()->isVisibleTo(&w);
            QKeyEvent release(QEvent::KeyRelease, row.key, row.mods);
            QApplication::sendEvent(w.AzimuthEdit, &release); // seen before the focused control
            EXPECT_EQ(w.CalRigPanel->isVisibleTo(&w) != rigBefore, row.rigToggled) << row.name;
            EXPECT_EQ(w.DirectionActionsPageControl->tabBar()->isVisibleTo(&w) != advancedBefore,
                      row.advancedToggled)
                << row.name;
            // After every row, the update button is shown exactly when the tab bar is.
            EXPECT_EQ(w.UpdateDirBtn->isVisibleTo(&w),
                      w.DirectionActionsPageControl->tabBar()->isVisibleTo(&w))
                << row.name;
        }
        // Toggled twice: hidden again, and kept so.
        EXPECT_FALSE(w.CalRigPanel->isVisibleTo(&w));
        // Read with a default of true, so a missing key fails as well as a stored true. The first
        // two rows toggled C twice.
        EXPECT_FALSE(rig.controller().stickySettings().bReadBool(TMain::SHOW_RIG_KEY, true));
        // Triggering the menu action shows the panel and stores true; this time the value is read
        // with false as the default.
        w.CalRigSetupAction->trigger();
        EXPECT_TRUE(rig.controller().stickySettings().bReadBool(TMain::SHOW_RIG_KEY, false));
    }

    // The next run opens with the panel as it was left. The first rig is
    // gone by then: each rig sets the process's clock while it lives, and
    // the first one's threads must not wait on the second one's clock.
    MainRig next({}, {}, [&](const std::string& folder) {
        // The third rig argument runs on the folder before the window is built, so the stored
        // value is what start-up reads.
        plat::IniFile(plat::path::combine(folder, "OrvaneSettings.ini"))
            .writeBool("StickyKolvexer", "ShowCalRigSetup", true);
    });
    EXPECT_TRUE(next.window->CalRigPanel->isVisibleTo(next.window.get()));
}

TEST(MainTest, doubleClicksToggleThePanelsAndTheStatusBarOpensTheExpertOptions) {
    MainRig rig;
    rig.vShow();
    TMain& w = *rig.window;
    // Sends a left double-click at a small offset inside the target, straight to it.
    auto doubleClick = [](QWidget* target) {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    doubleClick(w.ActiveDirGroupBox);
    EXPECT_TRUE(w.DirectionActionsPageControl->tabBar()->isVisibleTo(&w));
    doubleClick(w.ToolGroupBox);
    EXPECT_TRUE(w.CalRigPanel->isVisibleTo(&w));

    bool expertShown = false;
    kvtest::ModalRobot robot;
    // Other modals are passed over. The expert dialog is cancelled so its modal loop ends and
    // doubleClick returns.
    robot.then([&](QWidget* modal) {
        auto* expert = dynamic_cast<TExpertSettings*>(modal);
        if (!expert)
            return false;
        expertShown = true;
        expert->CancelBtn->click();
        return true;
    });
    doubleClick(w.StatusPanels[1]);
    EXPECT_TRUE(expertShown);
}

// Colours are packed with red in the low byte, then green, then blue. A progress of 0.01 is still
// white, and 3.0 gives the same colour as 1.0. For example, 0.5 gives 255, 220, 101.
TEST(MainTest, theMeasurementPanelRunsFromWhiteThroughYellowToGreen) {
    struct Row {
        double progress;
        int r, g, b;
    };
    for (const Row& row :
         {Row{0.0, 255, 255, 255}, Row{0.01, 255, 255, 255}, Row{0.25, 255, 168, 101},
          Row{0.5, 255, 220, 101}, Row{0.75, 172, 237, 96}, Row{1.0, 89, 255, 91}, Row{3.0, 89, 255, 91}}) {
        const uint32_t c = TMain::MeasurementProgressColour(row.progress);
        EXPECT_EQ(static_cast<int>(c & 0xFF), row.r) << row.progress;
        EXPECT_EQ(static_cast<int>((c >> 8) & 0xFF), row.g) << row.progress;
        EXPECT_EQ(static_cast<int>((c >> 16) & 0xFF), row.b) << row.progress;
    }
}

// Each row starts a rig and refreshes once with no tool known. It then gives the tool a serial and
// refreshes again. The defaults must apply on that second refresh, and not again after the name is
// cleared.
TEST(MainTest, theRefreshShowsTheToolAndAppliesTheFirstConnectionDefaultsOnce) {
    struct Row {
        const char* name;
        std::vector<std::string> parameters;
        const char* serial;
        const char* nameMatch; ///< the survey name afterwards, as a pattern
        bool withRoot;
    };
    // In the unsafe serial "../Q 9", both dots, the slash and the space each become an underscore,
    // giving "___Q_9" in the name. The -N switch sets a name that the defaults then keep.
    const Row rows[] = {
        {"name from the serial", {}, "QZ1-0042", "\\d\\d-\\d\\d-\\d\\d \\d{4} QZ1-0042 Kolvex", false},
        {"unsafe serial", {}, "../Q 9", "\\d\\d-\\d\\d-\\d\\d \\d{4} ___Q_9 Kolvex", false},
        {"name kept", {"-NMy Check"}, "QZ1-0042", "My Check", false},
        {"dated output folder", {}, "QZ1-0042", "\\d\\d-\\d\\d-\\d\\d \\d{4} QZ1-0042 Kolvex", true},
    };
    for (const Row& row : rows) {
        kvtest::TempDir root;
        // Only the dated-output row writes an output root before start-up; the other rows must
        // keep the folder they began with.
        MainRig rig(row.parameters, {}, [&](const std::string& folder) {
            if (row.withRoot)
                plat::IniFile(plat::path::combine(folder, "OrvaneSettings.ini"))
                    .writeString("KolvexOutputDirectories", "Root", root.path());
        });
        rig.vShow();
        TQZTool& tool = rig.controller().tool();
        TSettingsManager& settings = rig.controller().settingsManager();
        const std::string folderBefore = settings.OptionSettings->sGetSurveyDataDirectory();
        const std::string nameBefore = settings.OptionSettings->sGetSurveyName();
        // Called directly instead of through the timer, so each refresh happens at a known point.
        rig.window->UpdateViewLabelsTimerTimer();
        EXPECT_EQ(settings.OptionSettings->sGetSurveyName(), nameBefore)
            << "nothing applied before the tool is known";

        // Gives the tool a serial and details; the figures only need to show up in the list.
        tool.vSetDigest(row.serial, 4.216, 2.0, 37.5, 0x5A17, 0, 0);
        tool.vSetSystemInfo(7.42, 7.86, 212.4, 41.3);
        rig.window->UpdateViewLabelsTimerTimer();
        // Five lines: the serial first, flags third, the calibration date fourth and the battery
        // fifth.
        ASSERT_EQ(rig.window->ToolDetailsList->count(), 5) << row.name;
        EXPECT_EQ(rig.window->ToolDetailsList->item(0)->text().toStdString(), row.serial) << row.name;
        EXPECT_EQ(rig.window->ToolDetailsList->item(2)->text().toStdString().rfind("Flags: ", 0), 0u);
        // No calibration loaded: the date is unset, not the epoch.
        EXPECT_EQ(rig.window->ToolDetailsList->item(3)->text().toStdString(), "Cal Date: -") << row.name;
        EXPECT_EQ(rig.window->ToolDetailsList->item(4)->text().toStdString().rfind("Batt: ", 0), 0u);

        const std::string name = settings.OptionSettings->sGetSurveyName();
        EXPECT_TRUE(std::regex_match(name, std::regex(row.nameMatch))) << row.name << ": " << name;
        // The first-connection defaults are 50 readings and a rest time of 30. Both timer updates
        // are off, with periods of 300 and 60.
        EXPECT_EQ(settings.SurveySettings->iGetMaxReadings(), 50) << row.name;
        EXPECT_EQ(settings.SurveySettings->iGetMinRestTime(), 30) << row.name;
        {
            TTimerSettings& timers = *settings.TimerSettings;
            TMXLock lock(timers.GetMutex());
            EXPECT_EQ(timers.AccelTimerMS, 300) << row.name;
            EXPECT_FALSE(timers.AccelUpdates) << row.name;
            EXPECT_EQ(timers.GyroTimer, 60) << row.name;
            EXPECT_FALSE(timers.GyroUpdates) << row.name;
        }
        const std::string folder = settings.OptionSettings->sGetSurveyDataDirectory();
        if (row.withRoot) {
            // With a root set, the folder must start with root/serial/GyroDebug/ and must have
            // been created.
            EXPECT_EQ(
                folder.rfind(plat::path::combine(root.path(), std::string(row.serial) + "/GyroDebug/"), 0),
                0u)
                << folder;
            EXPECT_TRUE(plat::directoryExists(folder));
        } else {
            EXPECT_EQ(folder, folderBefore) << row.name;
        }

        // Clearing the name and refreshing shows the defaults ran once for this rig, because the
        // name stays empty.
        settings.OptionSettings->vSetSurveyName("");
        rig.window->UpdateViewLabelsTimerTimer();
        EXPECT_EQ(settings.OptionSettings->sGetSurveyName(), "") << row.name << ": once per run";
    }
}

/// A check run driven from the event loop, as the program's is: it takes
/// "measurements" until asked to stop, then finishes the current one and
/// reports its end.
class FakeRun : public ICheckRun {
public:
    // Polls every 2 ms once started. The timer belongs to the run, so polling happens only while
    // the event loop runs.
    explicit FakeRun(TMain& window) : m_window(window) {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { vPoll(); });
        m_poll.setInterval(2);
    }
    // A start while running is ignored. Otherwise the flags are reset, and runs counts the starts
    // that took effect.
    void vStart() override {
        if (running)
            return;
        ++runs;
        running = true;
        stopAsked = false;
        finished = false;
        m_poll.start();
    }
    // Only records the request; the next poll does the finishing.
    void vRequestStop() override { stopAsked = true; }
    bool bIsRunning() const override { return running; }
    void vSetOnEnded(std::function<void()> onEnded) override { m_onEnded = std::move(onEnded); }
    // Asks for the stop and polls at once, so the run ends within this call; returns true once it
    // has.
    bool bStopAndWait() override {
        vRequestStop();
        vPoll();
        return !running;
    }

    int runs = 0;
    bool running = false;
    bool stopAsked = false;
    bool finished = false;
    bool windowOpenAtFinish = false;
    /// Called when the run finishes (after the current measurement).
    std::function<void()> onFinish;

private:
    // The finish order matters. finished and onFinish happen while running is still true; only
    // then is running cleared and the window told through m_onEnded.
    void vPoll() {
        if (!stopAsked)
            return;
        m_poll.stop();
        // The current measurement completes and the outputs are written.
        windowOpenAtFinish = m_window.isVisible();
        finished = true;
        if (onFinish)
            onFinish();
        running = false;
        if (m_onEnded)
            m_onEnded();
    }

    // A reference, safe to hold because the window owns the run and so outlives it.
    TMain& m_window;
    QTimer m_poll;
    std::function<void()> m_onEnded;
};

/// Where the window's factory leaves the run it made; a base of RunRig so
/// that it exists before the window is built.
struct RunSlot {
    // Set by the factory while the rig is built; it dangles once the window is freed.
    FakeRun* run = nullptr; ///< owned by the window
};

// RunSlot is the first base, so run exists and is null before MainRig's constructor calls the
// factory that sets it.
struct RunRig : RunSlot, MainRig {
    RunRig()
        : MainRig({}, [this](TMain& w) {
              auto owned = std::make_unique<FakeRun>(w);
              run = owned.get();
              return owned;
          }) {
        vShow();
    }
};

// A click while running asks for the stop rather than starting again. The run then ends from the
// event loop, and the button, its kvTag and the directions list return to their idle state.
TEST(MainTest, runMeasurementsStartsTheCheck_aSecondClickAsksItToStop_theButtonFollows) {
    RunRig rig;
    TMain& w = *rig.window;
    // A running survey enables the button, and vRefreshView applies that without waiting for the
    // timer.
    rig.controller().tool().vStartSurvey(true);
    w.vRefreshView();
    EXPECT_TRUE(w.MeasurementsButton->isEnabled()) << "enabled while a survey runs";

    w.MeasurementsButton->click();
    EXPECT_EQ(rig.run->runs, 1);
    EXPECT_TRUE(w.bIsRunning());
    EXPECT_EQ(w.MeasurementsButton->text().toStdString(), TMain::STOP_CAPTION);
    EXPECT_EQ(w.MeasurementsButton->property("kvTag").toInt(), 1);
    EXPECT_FALSE(w.DirectionsListBox->isEnabled());

    w.MeasurementsButton->click();
    EXPECT_EQ(rig.run->runs, 1) << "the second click only asks for the stop";
    EXPECT_TRUE(rig.run->stopAsked);
    EXPECT_TRUE(w.bIsStopRequested());
    EXPECT_TRUE(rig.shown(TMain::STOP_REQUESTED_TEXT));
    // The fake finishes on its next poll, which needs the event loop to run.
    ASSERT_TRUE(apptest::pumpUntil([&] { return rig.run->finished; }));
    EXPECT_FALSE(w.bIsRunning());
    EXPECT_EQ(w.MeasurementsButton->text().toStdString(), TMain::RUN_CAPTION);
    EXPECT_EQ(w.MeasurementsButton->property("kvTag").toInt(), 0);
    EXPECT_TRUE(w.DirectionsListBox->isEnabled());
    EXPECT_TRUE(w.isVisible());

    // With the survey stopped, the button is disabled again.
    rig.controller().tool().vStopSurvey();
    w.vRefreshView();
    EXPECT_FALSE(w.MeasurementsButton->isEnabled());
}

// The close is refused while the run goes on: the stop is asked, a message is shown and the
// refresh timer keeps running. Once the run ends, the window closes and the timer stops.
TEST(MainTest, closingDuringARunStopsItAfterTheCurrentMeasurementAndClosesWhenItHasEnded) {
    RunRig rig;
    TMain& w = *rig.window;
    w.MeasurementsButtonClick();
    ASSERT_TRUE(w.bIsRunning());
    // close() returns at once; the window goes only later, once the run's end is reported.
    w.close();
    EXPECT_TRUE(w.isVisible()) << "not while the run goes on";
    EXPECT_TRUE(rig.run->stopAsked);
    EXPECT_TRUE(rig.shown(TMain::CLOSE_AFTER_RUN_TEXT));
    EXPECT_TRUE(w.UpdateViewLabelsTimer->isActive());
    ASSERT_TRUE(apptest::pumpUntil([&] { return !w.isVisible(); })) << "closed once the run ended";
    EXPECT_TRUE(rig.run->finished);
    // The fake recorded the window as still visible when it finished, so the window went only
    // afterwards.
    EXPECT_TRUE(rig.run->windowOpenAtFinish) << "the run finished before the window went";
    EXPECT_FALSE(w.UpdateViewLabelsTimer->isActive());
}

// onFinish runs inside the fake's finish, before running is cleared, and records whether the
// controller still has its tool thread at that moment.
TEST(MainTest, aWindowFreedDuringARunEndsTheRunBeforeTheToolThreadGoes) {
    RunRig rig;
    TMain& w = *rig.window;
    bool ended = false;
    bool toolThreadThere = false;
    rig.run->onFinish = [&] {
        ended = true;
        toolThreadThere = w.controller().pGetToolThread() != nullptr;
    };
    w.MeasurementsButtonClick();
    ASSERT_TRUE(w.bIsRunning());
    rig.controller().tool().vStopSurvey();
    // The test pumps no events before this reset, and the fake finishes only from a poll or from
    // bStopAndWait. So the run has to be ended during the window's teardown.
    rig.window.reset(); // the program ends without a close
    EXPECT_TRUE(ended);
    EXPECT_TRUE(toolThreadThere) << "the run ended while the tool thread was still there";
}

TEST(MainTest, theStationCountsFollowEachShotAsSoonAsItIsIncluded) {
    // A run on the window with a scripted tool: each start of a measurement
    // stores a station and posts the view update, as the tool thread does
    // when the station arrives (before the worker includes it). When the
    // next shot starts, the previous one is included and saved.
    ScopedDialogs boxes;
    // Uses the real run, driven by the rig's scripted tool, instead of FakeRun.
    MainRig rig({}, [](TMain& w) { return std::make_unique<TCheckRun>(w); });
    rig.vShow();
    TMain& w = *rig.window;
    TSettingsManager& settings = rig.controller().settingsManager();
    // The check file's path comes from these two settings, and the script reads the file back from
    // there.
    settings.OptionSettings->vSetSurveyDataDirectory(rig.dir.path());
    settings.OptionSettings->vSetSurveyName("Counts");
    // Only North is left, wanting three shots, so the run ends after its third.
    for (const std::string& name : listed(w.DirectionsListBox))
        w.checkPresenter().vDeleteDirection(name);
    w.checkPresenter().vSetDirection("North", 3, 0, 45, 45);
    kvtest::OrientationAnswerer answerer(kvtest::OrientationAnswerer::Done);

    std::vector<std::pair<std::string, std::string>> atShot; ///< (label, the file's counts)
    std::atomic<int> shots{0};
    // The behaviour runs on the worker for each shot, which is why shots is atomic.
    rig.tools.factory->setBehaviour(
        "StartWirelineMeasurement", actiontest::Behaviour(true, [&] {
            const int shot = ++shots;
            // From the second shot on, the label and the saved file's usage are read on the GUI
            // thread. By then the previous shot must already be included and saved.
            if (shot > 1)
                plat::invokeOnGui([&] {
                    kvtest::CheckBench file;
                    file.presenter.vLoadCheckFile(TCheckCommands::sGetCheckFilePath(settings));
                    atShot.emplace_back(w.StationsCountLabel->text().toStdString(),
                                        file.presenter.sGetStationUsage());
                });
            // Each station is stamped a minute after the previous one, counting from T0.
            rig.controller().collectedData().iAddNSStation(
                kvtest::CheckBench::station(kvtest::CheckBench::T0 + 60 * shot, 0, 45, 45));
            rig.controller().vPostAction(PA_UPDATE_VIEWS);
            // The arrival's refresh is over before the worker goes on.
            kvtest::waitUntil([&] { return rig.controller().iPendingActions() == 0; });
        }));

    w.MeasurementsButtonClick();
    ASSERT_TRUE(w.bIsRunning());
    ASSERT_TRUE(apptest::pumpUntil([&] { return !w.bIsRunning(); }));

    // At shot 2 one station is used, and at shot 3 two are; the label and the file agree each
    // time. The third station is counted once the run has ended.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"1 / 1 stations used", "1 / 1 stations used"}, {"2 / 2 stations used", "2 / 2 stations used"}};
    EXPECT_EQ(atShot, expected);
    EXPECT_EQ(w.StationsCountLabel->text().toStdString(), "3 / 3 stations used");
}

// The output names come from the survey name. Check 9 gives Check 9-Packets.txt and Check
// 9-Processed.csv in the data folder, and a single message names both files.
TEST(MainTest, exportRawDataWritesThePacketAndProcessedFilesBesideTheCheckDataFile) {
    ScopedDialogs boxes;
    MainRig rig;
    rig.vShow();
    TSettingsManager& settings = rig.controller().settingsManager();
    settings.OptionSettings->vSetSurveyDataDirectory(rig.dir.path());
    settings.OptionSettings->vSetSurveyName("Check 9");
    rig.controller().collectedData().iAddNSStation(
        kvtest::CheckBench::station(kvtest::CheckBench::T0, 12.5, 90, 3));
    rig.window->ExportDataAction->trigger();
    const std::string packets = rig.dir.file("Check 9-Packets.txt");
    const std::string processed = rig.dir.file("Check 9-Processed.csv");
    ASSERT_TRUE(plat::fileExists(packets));
    const std::string text = kvtest::readAll(processed);
    // The processed file must start with the header and a CR LF, and must contain the
    // North-Seeking text.
    EXPECT_EQ(text.rfind(std::string(TCheckCommands::PROCESSED_HEADER) + "\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("North-Seeking"), std::string::npos) << text;
    const auto shown = boxes.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              "Results exported to:\r\n" + processed + "\r\n\r\nPackets exported to:\r\n" + packets);
    // Only the final extension is replaced; the dot in the folder name x.y is kept.
    EXPECT_EQ(TCheckCommands::sGetPacketsPath("/d/x.y/name.qzcal"), "/d/x.y/name-Packets.txt");
}

// This rig has no check run, so Run Measurements only shows a message and nothing starts. The
// all-stations window opens non-modal, and the manual rig button asks for the rig to be connected
// first.
TEST(MainTest, withoutACheckRunTheButtonsSaySoAndViewAllStationsShowsTheWindow) {
    MainRig rig;
    rig.vShow();
    rig.window->MeasurementsButtonClick();
    EXPECT_TRUE(rig.shown(TMain::RUN_NOT_AVAILABLE_TEXT));
    EXPECT_FALSE(rig.window->bIsRunning());
    rig.window->ViewAllStationsItem->trigger();
    EXPECT_TRUE(rig.window->allStations().isVisible());
    EXPECT_FALSE(rig.window->allStations().isModal());
    rig.window->ManualCalRigButtonClick();
    EXPECT_TRUE(rig.shown(TCheckCommands::CONNECT_RIG_FIRST));
}

} // namespace
