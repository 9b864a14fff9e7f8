// The main window's data commands over the check run's bench: the raw
// exports beside the check data file, loading (with a file that does not
// load) and saving check data, directions files and the CSV import, and the
// Results and manual rig windows; the save and export dialogs of the check
// data open in the survey folder. Dialogs are scripted; offscreen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTimer>
#include <string>
#include <vector>

#include "Application/CheckCommands.h"
#include "Application/Forms/ManualCalRig.h"
#include "Application/Results.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "support/CheckRunBench.h"

namespace checkcommandstest {

using kvtest::CheckRunBench;
using C = TCheckCommands;

/// Scripted dialogs for the scope: every box answers OK.
struct Boxes : kvtest::ScopedDialogs {
    // Every message box is answered with IDOK. File dialogs are recorded with text "open" or
    // "save" and their title as caption, and that text is what the two filters below split on.
    Boxes() : ScopedDialogs(plat::IDOK) {}
    /// The message boxes shown (file dialogs left out).
    std::vector<plat::ScriptedDialogs::Shown> boxes() const {
        // Keeps only message boxes, so a count of 1 means exactly one message reached the
        // operator, whatever file dialogs came before it.
        std::vector<plat::ScriptedDialogs::Shown> out;
        for (const auto& s : dialogs.shown())
            if (s.text != "open" && s.text != "save")
                out.push_back(s);
        return out;
    }
    /// The titles of the file dialogs shown.
    std::vector<std::string> fileDialogs() const {
        // Each entry is "open <title>" or "save <title>", so one vector comparison checks both the
        // kind and the order of the file dialogs.
        std::vector<std::string> out;
        for (const auto& s : dialogs.shown())
            if (s.text == "open" || s.text == "save")
                out.push_back(s.text + " " + s.caption);
        return out;
    }
};

/// Closes the first visible dialog of type T as soon as it is shown, and
/// says whether one was.
template <class T> struct Closer {
    // The check runs every 10 ms from a timer, so it can fire while the command that opened the
    // window has not yet returned. found is read only after the command call comes back.
    Closer() {
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = dynamic_cast<T*>(w); d && d->isVisible()) {
                    found = true;
                    // Rejecting the dialog closes it, which lets the command that showed it return
                    // to the test.
                    d->reject();
                }
        });
        timer.start(10);
    }
    QTimer timer;
    bool found = false;
};

// The exports take the survey name as a prefix and sit in the bench folder; with an empty name the
// files are still written, as "-Packets.txt" and "-Processed.csv". Two stations give a header plus
// two lines. The first station's value 10 appears as "010.00" directly after the first comma, and
// the file's first line break is CRLF.
TEST(CheckCommandsTest, rawExportsGoBesideTheCheckDataFile_evenWithoutASurveyName) {
    struct Case {
        const char* name;
        const char* surveyName;
        const char* packets;
        const char* processed;
    };
    const Case cases[] = {
        {"named survey", "Rig 7", "Rig 7-Packets.txt", "Rig 7-Processed.csv"},
        {"no survey name", "", "-Packets.txt", "-Processed.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Boxes boxes;
        CheckRunBench bench(false);
        bench.rig.controller->settingsManager().OptionSettings->vSetSurveyName(c.surveyName);
        bench.addStation(10, 45, 45);
        bench.addStation(20, 45, 45);
        C commands(bench);

        commands.ExportDataActionExecute();

        const std::string packets = bench.dir.file(c.packets);
        const std::string processed = bench.dir.file(c.processed);
        const std::vector<std::string> lines = plat::splitLines(kvtest::readAll(processed));
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], C::PROCESSED_HEADER);
        EXPECT_EQ(lines[1].find("010.00"), lines[1].find(',') + 1) << lines[1];
        EXPECT_EQ(kvtest::readAll(processed).find("\r\n"), lines[0].size());
        EXPECT_TRUE(plat::fileExists(packets));
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
                  "Results exported to:\r\n" + processed + "\r\n\r\nPackets exported to:\r\n" + packets);
    }
}

// The packets path is made a directory, so opening it for writing fails. The thrown message must
// give the full path and the system's reason.
TEST(CheckCommandsTest, rawExportThatCannotBeWritten_namesTheFileAndSaysWhy) {
    CheckRunBench bench(false);
    const std::string packets = bench.dir.file("taken-Packets.txt");
    ASSERT_TRUE(plat::forceDirectories(packets));
    EXPECT_EQ(kvtest::thrownMessage([&] {
                  C::vWriteRawExports(bench.rig.controller->collectedData(), packets,
                                      bench.dir.file("taken-Processed.csv"));
              }),
              "Unable to write " + packets + ": Is a directory");
}

// The unreadable file must leave the directions untouched and the view unrefreshed. Its message
// starts with the path between blank lines and then carries a non-empty reason. "Saved" is deleted
// after the good file is written, so finding it again proves the load brought it back. With no
// name pushed, the open dialog is cancelled and nothing happens.
TEST(CheckCommandsTest, loadData_saysLoadedOnlyWhenItWas_andWhyNot) {
    Boxes boxes;
    CheckRunBench bench(false);
    bench.addDirection("Saved", 12, 45, 45, 3);
    const std::string good = bench.dir.file("good.qzcal");
    bench.check.vSaveCheckFile(good);
    const std::string bad = bench.dir.file("bad.qzcal");
    kvtest::writeAll(bad, "{ not a check");
    bench.check.GetDirections().vDeleteDirection("Saved");
    C commands(bench);

    boxes.dialogs.pushFileName(bad);
    commands.LoadDirDataButtonClick();
    EXPECT_EQ(boxes.fileDialogs(), std::vector<std::string>{"open QZ Cal Data"});
    auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    // rfind at position 0 returning 0 is a starts-with test.
    EXPECT_EQ(shown[0].text.rfind("Data not loaded from\r\n\r\n" + bad + "\r\n\r\n", 0), 0u) << shown[0].text;
    EXPECT_GT(shown[0].text.size(), ("Data not loaded from\r\n\r\n" + bad + "\r\n\r\n").size());
    EXPECT_FALSE(bench.check.GetDirections().bHasDirection("Saved"));
    EXPECT_EQ(bench.viewRefreshes, 0);

    boxes.dialogs.clear();
    boxes.dialogs.pushFileName(good);
    commands.LoadDirDataButtonClick();
    shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Data loaded from\r\n\r\n" + good);
    EXPECT_TRUE(bench.check.GetDirections().bHasDirection("Saved"));
    EXPECT_EQ(bench.viewRefreshes, 1);

    // A cancelled dialog does nothing.
    boxes.dialogs.clear();
    commands.LoadDirDataButtonClick();
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(bench.viewRefreshes, 1);
}

// The first station in the damaged file parses and the reference does not. Saving afterwards must
// give the same bytes as before the attempt, so a failed load may not keep the partly read station
// or change anything held. The reason returned is the one shown after the path.
TEST(CheckCommandsTest, aRefusedFileIsReportedByName_andTheNextSaveWritesWhatWasHeld) {
    Boxes boxes;
    CheckRunBench bench(false);
    bench.addDirection("Saved", 12, 45, 45, 3);
    bench.check.GetDirections().vIncludeStation("Saved", bench.addStation(0.5, 45, 45));
    const std::string before = bench.dir.file("before.qzcal");
    bench.check.vSaveCheckFile(before);
    // A station that reads, then a reference that does not.
    const std::string damaged = bench.dir.file("damaged.qzcal");
    kvtest::writeAll(damaged, R"({"NS Stations":[{}],"ContinuousReferences":[{"Packet":"%"}]})");
    C commands(bench);

    std::string reason;
    EXPECT_FALSE(commands.bLoadCheckFile(damaged, &reason));
    EXPECT_TRUE(bench.shown("Data not loaded from " + damaged + ": " + reason)) << reason;
    EXPECT_EQ(bench.viewRefreshes, 0);
    const std::string after = bench.dir.file("after.qzcal");
    bench.check.vSaveCheckFile(after);
    EXPECT_EQ(kvtest::readAll(after), kvtest::readAll(before));
}

// Deleting "Up" between the save and the load proves the directions file restored it with its
// count of 4. In the CSV, the second field is the count. A row whose last value is empty is
// skipped, a trailing extra field is ignored, and the list then shows three rows.
TEST(CheckCommandsTest, saveDataAndDirectionsFiles_roundTripThroughTheirCommands) {
    Boxes boxes;
    CheckRunBench bench(false);
    bench.addDirection("Up", 5, 10, 15, 4);
    C commands(bench);

    const std::string data = bench.dir.file("saved.qzcal");
    boxes.dialogs.pushFileName(data);
    commands.SaveDataItemClick();
    EXPECT_TRUE(plat::fileExists(data));
    const auto shown = boxes.boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.back().text, "Data saved to\r\n\r\n" + data);

    const std::string directions = bench.dir.file("saved.caldir");
    boxes.dialogs.pushFileName(directions);
    commands.DirectionsSaveActionExecute();
    bench.check.GetDirections().vDeleteDirection("Up");
    boxes.dialogs.pushFileName(directions);
    commands.DirectionsLoadActionExecute();
    ASSERT_TRUE(bench.check.GetDirections().bHasDirection("Up"));
    EXPECT_EQ(bench.check.GetDirections().GetDirection("Up").iGetCount(), 4);
    EXPECT_EQ(bench.list.count(), 1);

    const std::string csv = bench.dir.file("dirs.csv");
    kvtest::writeAll(csv, "Low,3,1,2,3\r\nNo face,3,1,2,\r\nHigh,7,4,5,6,extra\r\n");
    boxes.dialogs.pushFileName(csv);
    commands.DirectionsLoadCsvActionExecute();
    EXPECT_TRUE(bench.check.GetDirections().bHasDirection("Low"));
    EXPECT_FALSE(bench.check.GetDirections().bHasDirection("No face"));
    ASSERT_TRUE(bench.check.GetDirections().bHasDirection("High"));
    EXPECT_EQ(bench.check.GetDirections().GetDirection("High").iGetCount(), 7);
    EXPECT_EQ(bench.list.count(), 3);
    EXPECT_EQ(boxes.fileDialogs(), (std::vector<std::string>{"save QZ Cal Data", "save Cal Directions",
                                                             "open Cal Directions", "open Cal Directions"}));
}

// The inner scope ends the unconnected bench before a connected one starts. Without a rig
// connection no window opens and a message is shown instead. With one, the window opens and makes
// its own connection, so the simulated rig accepts two: the bench's and the window's.
TEST(CheckCommandsTest, manualControl_onlyWhileTheRigIsConnected_andToThatRig) {
    Boxes boxes;
    {
        CheckRunBench bench(false);
        C commands(bench);
        Closer<TManualCalRig> closer;
        commands.ManualCalRigButtonClick();
        EXPECT_FALSE(closer.found);
        EXPECT_TRUE(bench.shown("Connect to CalRig before accessing manual control."));
    }
    CheckRunBench bench(true);
    C commands(bench);
    Closer<TManualCalRig> closer;
    commands.ManualCalRigButtonClick();
    EXPECT_TRUE(closer.found);
    // The window's own client went to the simulated rig on its free port
    // (a connect returns before the rig's accept has counted it).
    EXPECT_TRUE(bench.rigSim->waitForConnections(2, kvtest::WAIT_LIMIT_MS));
    EXPECT_EQ(bench.rigSim->connectionsAccepted(), 2);
}

// One direction holding one station is enough data for the command to open the Results window.
TEST(CheckCommandsTest, viewResults_showsTheResultsWindow) {
    Boxes boxes;
    CheckRunBench bench(false);
    bench.addDirection("North", 0, 45, 45, 1);
    bench.check.GetDirections().vIncludeStation("North", bench.addStation(0.5, 45, 45));
    C commands(bench);
    Closer<TResults> closer;
    commands.ResultsButtonClick();
    EXPECT_TRUE(closer.found);
}

// No file names are pushed, so every file dialog is cancelled and only its caption, folder and
// offered name are recorded. The survey folder is the data directory with a trailing slash, and
// all four save dialogs must open there.
TEST(CheckCommandsTest, checkDataSaveAndExportDialogs_openInTheSurveyFolder) {
    Boxes boxes; // every file dialog cancelled
    CheckRunBench bench(false);
    TSettingsManager& settings = bench.rig.controller->settingsManager();
    const std::string surveys = bench.dir.file("Surveys");
    settings.OptionSettings->vSetSurveyDataDirectory(surveys);
    settings.OptionSettings->vSetSurveyName("Rig 7");
    EXPECT_EQ(C::sGetSurveyFolder(settings), surveys + "/") << "the folder of Rig 7.qzcal";
    bench.addDirection("North", 0, 45, 45, 1);
    bench.check.GetDirections().vIncludeStation("North", bench.addStation(0.5, 45, 45));
    C commands(bench);

    commands.SaveDataItemClick();
    // In the Results window the operator exports the CSV report, saves the
    // data and exports the report's PDF, then closes the window.
    bool resultsShown = false;
    QTimer operatorHand;
    // resultsShown limits the scripted clicks to the first visible Results window, because the
    // timer keeps firing while that window stays open. DoneBtn then closes it so
    // ResultsButtonClick can return.
    QObject::connect(&operatorHand, &QTimer::timeout, &operatorHand, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* results = dynamic_cast<TResults*>(w);
            if (!results || !results->isVisible() || resultsShown)
                continue;
            resultsShown = true;
            results->ExportCsvBtn->click();
            results->SaveDataBtn->click();
            const std::unique_ptr<QPrintPreviewDialog> preview = results->CreateReportPreview();
            // If the preview has no action of that name, nothing is triggered and the count check
            // below fails.
            if (auto* exportPdf = preview->findChild<QAction*>("ExportPdfAction"))
                exportPdf->trigger();
            results->DoneBtn->click();
        }
    });
    operatorHand.start(10);
    commands.ResultsButtonClick();
    EXPECT_TRUE(resultsShown);

    const struct {
        const char* title;
        const char* nameEnding; ///< of the name offered ("": none)
    } expected[] = {
        {C::DATA_DIALOG_TITLE, ""},
        {TResults::CSV_DIALOG_TITLE, " Kolvex-RESULTS.csv"},
        {TResults::DATA_DIALOG_TITLE, ""},
        {"Export Report", " Kolvex-REPORT.pdf"},
    };
    std::vector<plat::ScriptedDialogs::Shown> saves;
    for (const auto& s : boxes.dialogs.shown())
        if (s.text == "save")
            saves.push_back(s);
    // Asserted before the loop so that indexing expected by i stays within its four entries.
    ASSERT_EQ(saves.size(), std::size(expected));
    for (size_t i = 0; i < saves.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(saves[i].caption, expected[i].title);
        EXPECT_EQ(saves[i].folder, surveys + "/");
        const std::string ending = expected[i].nameEnding;
        // Data saves offer no name. The CSV and PDF exports must offer a name that ends as listed
        // and has something before that ending.
        if (ending.empty())
            EXPECT_EQ(saves[i].fileName, "");
        else
            EXPECT_TRUE(saves[i].fileName.size() > ending.size() &&
                        saves[i].fileName.compare(saves[i].fileName.size() - ending.size(), ending.size(),
                                                  ending) == 0)
                << saves[i].fileName;
    }
}

} // namespace checkcommandstest
