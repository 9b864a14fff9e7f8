// The check presenter on offscreen widgets, with the real grid for the
// current direction's stations and the fake grid for the statistics: the
// views of the current direction, the editors written back, the direction
// actions, the statistics cells and colours, the station usage text and the
// label that shows it, the files, and the calls the collection worker makes
// from its own thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application/CalRig/CalRigCommand.h"
#include "Application/Check/DirectionGridPresenter.h"
#include "Application/Check/KolvexDirections.h"
#include "Application/Check/KolvexThresholds.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/IniFile.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Testing/StringGridFake.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

// Multiplying a degree value by DEG gives the unit that the station setters and the azimuth
// thresholds below are given in.
constexpr double DEG = TResult::DEG_TO_RAD;
// Stations are made at T0 plus small offsets, so each has its own timestamp; the include, delete
// and worker calls pick stations by these timestamps.
constexpr int32_t T0 = 1658412187;

// Builds one station at a timestamp and azimuth in degrees, with inclination and gravity tool face
// at 45 degrees, the same as the default directions; passing valid as false sets station flag 1,
// which the worker test uses to get the "No valid data collected" error.
TNSStation station(int32_t timestamp, double azimuthDeg, bool valid = true) {
    TNSStation s;
    s.vSetNoPacket(true);
    s.vSetStationFlags(valid ? 0 : 1);
    s.vSetTimestamp(timestamp);
    s.vSetAzimuth(azimuthDeg * DEG);
    s.vSetInclination(45 * DEG);
    s.vSetGravTF(45 * DEG);
    s.vSetTemperatureAndFit(25, 0.001);
    return s;
}

using kvtest::ScopedDialogs;

// Each test gets a fresh presenter over empty collected data and settings in a temporary folder,
// with the list, the real direction grid, the fake results grid, the editors and the three actions
// bound in SetUp.
class KolvexPresenterTest : public ::testing::Test {
protected:
    // The fake results grid is sized before vBindResultsGrid; the statistics test then checks the
    // column widths and row heights the presenter set on it.
    void SetUp() override {
        results.gridWidth = 600;
        results.gridHeight = 60;
        // The presenter keeps references to data, settings and the direction grid; presenter is
        // declared last, so it is destroyed first, before the members it refers to.
        presenter = std::make_unique<TKolvexPresenter>(data, settings, &list, directionGrid);
        presenter->vBindEdits(&nameLabel, &azimuth, &dip, &toolFace, &count);
        presenter->vBindResultsGrid(&results);
        presenter->vBindActions(&deleteDirection, &addDirection, &deleteStation);
    }

    // Direct access to the direction model lets a test change it behind the presenter or read back
    // what the editors wrote.
    TKolvexDirections& model() { return presenter->GetDirections(); }
    // Item texts of the list widget in row order, to compare the shown directions with an expected
    // order.
    std::vector<std::string> listed() const {
        std::vector<std::string> out;
        for (int i = 0; i < list.count(); ++i)
            out.push_back(list.item(i)->text().toStdString());
        return out;
    }
    static std::string text(const QLineEdit& e) { return e.text().toStdString(); }
    // Row 1 is the first row below the single fixed header row; all RESULTS_COLUMNS cells are read
    // from it.
    std::vector<std::string> resultsRow() const {
        std::vector<std::string> out;
        for (int col = 0; col < TKolvexPresenter::RESULTS_COLUMNS; ++col)
            out.push_back(results.cell(col, 1));
        return out;
    }

    // dir is declared before settings, so the temporary folder exists when settings is built from
    // its path.
    kvtest::TempDir dir;
    TCollectedData data;
    TSettingsManager settings{dir.path()};
    QListWidget list;
    plat::qt::QtStringGrid directionGrid;
    plat::FakeStringGrid results;
    QLabel nameLabel;
    QLineEdit azimuth, dip, toolFace, count;
    QAction deleteDirection, addDirection, deleteStation;
    std::unique_ptr<TKolvexPresenter> presenter;
};

TEST_F(KolvexPresenterTest, refreshShowsTheDirectionsAndTheCurrentOne) {
    presenter->vAddDefaultDirections();
    // The four default directions are listed sorted by name; row 0 is selected and its values fill
    // the label and editors, angles with two decimals and the count as an integer.
    EXPECT_EQ(listed(), (std::vector<std::string>{"East", "North", "South", "West"}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(nameLabel.text().toStdString(), "East");
    EXPECT_EQ(text(azimuth), "90.00");
    EXPECT_EQ(text(dip), "45.00");
    EXPECT_EQ(text(toolFace), "45.00");
    EXPECT_EQ(text(count), "10");

    // The operator picks another direction.
    list.setCurrentRow(2);
    // Only the list row changed, so the label and editors follow the list's current row by
    // themselves.
    EXPECT_EQ(nameLabel.text().toStdString(), "South");
    EXPECT_EQ(text(azimuth), "180.00");

    // The dip editor shows the inclination in the display convention.
    presenter->vSetDirection("South", 10, 180, 30, 45);
    // vSetDirection takes name, count, azimuth, inclination and tool face; in the default
    // convention the dip editor shows the inclination 30 as it is.
    EXPECT_EQ(text(dip), "30.00");
    // Under display option 2 the same inclination 30 shows as -60, that is 30 minus 90; vRefresh
    // redraws the editors with the new convention.
    settings.DisplaySettings->vSetDisplayOptions(2, false, false, true); // Mining
    presenter->vRefresh();
    EXPECT_EQ(text(dip), "-60.00");
}

TEST_F(KolvexPresenterTest, withoutDirectionsTheListEmptiesAndTheOtherViewsKeepTheirTexts) {
    presenter->vAddDirection("Only", 33);
    EXPECT_EQ(text(azimuth), "33.00");
    // Deleting the only direction empties the list while the label and editors keep "Only" and
    // 33.00, and the selected name becomes empty.
    presenter->vDeleteSelectedDirection();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(text(azimuth), "33.00");
    EXPECT_EQ(nameLabel.text().toStdString(), "Only");
    EXPECT_EQ(presenter->sGetSelectedName(), "");
}

TEST_F(KolvexPresenterTest, deletingTheLastOfFourSelectsTheFirst) {
    presenter->vAddDefaultDirections();
    list.setCurrentRow(3);
    EXPECT_EQ(presenter->sGetSelectedName(), "West");
    // The selected last row, West, is removed; the selection then goes to row 0, East, and not to
    // the new last row.
    deleteDirection.trigger();
    EXPECT_EQ(listed(), (std::vector<std::string>{"East", "North", "South"}));
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(nameLabel.text().toStdString(), "East");
}

TEST_F(KolvexPresenterTest, editorsAreWrittenBackIntoTheCurrentDirection) {
    struct Case {
        const char* name;
        const char* azimuth;
        const char* dip;
        const char* toolFace;
        const char* count;
        double wantAzimuth;
        double wantInclination;
        double wantToolFace;
        int wantCount;
    };
    // The direction starts at azimuth 20, inclination 30, tool face 40, 5 shots.
    const Case cases[] = {
        {"all numbers", "12.5", "60", "7", "8", 12.5, 60, 7, 8},
        {"texts that are no numbers leave their values, the dip becomes 0", "abc", "abc", "", "x", 20, 0, 40,
         5},
        {"a count above 100 is held", "20", "30", "40", "250", 20, 30, 40, 100},
    };
    // Each case first resets N1 to azimuth 20, inclination 30, tool face 40 and 5 shots, so no
    // case depends on an earlier one; in case 2 the texts that are not numbers keep 20, 40 and 5
    // while the dip text gives 0, and in case 3 a count of 250 is held at 100.
    for (const Case& c : cases) {
        presenter->vSetDirection("N1", 5, 20, 30, 40);
        azimuth.setText(c.azimuth);
        dip.setText(c.dip);
        toolFace.setText(c.toolFace);
        count.setText(c.count);
        presenter->vApplyEdits();
        const TKolvexDirection d = model().GetDirection("N1");
        EXPECT_EQ(d.dGetAzimuth(), c.wantAzimuth) << c.name;
        EXPECT_DOUBLE_EQ(d.dGetInclination(), c.wantInclination) << c.name;
        EXPECT_EQ(d.dGetToolFace(), c.wantToolFace) << c.name;
        EXPECT_EQ(d.iGetCount(), c.wantCount) << c.name;
        // The count editor is rewritten with the stored count, so the typed 250 shows as "100".
        EXPECT_EQ(text(count), std::to_string(c.wantCount)) << c.name;
    }
    // In a dip convention the dip editor is read as a dip.
    settings.DisplaySettings->vSetDisplayOptions(2, false, false, true);
    // With option 2 set, "-60" is read as a dip and stored as inclination 30, that is -60 plus 90,
    // the reverse of the display in the first test.
    dip.setText("-60");
    presenter->vApplyEdits();
    EXPECT_DOUBLE_EQ(model().GetDirection("N1").dGetInclination(), 30);
}

TEST_F(KolvexPresenterTest, addingByNameReplacesADirectionOfThatName) {
    // The scripted dialogs answer the name prompt; pushFileName queues "Up" as the next answer.
    ScopedDialogs scripted;
    presenter->vSetDirection("Up", 3, 10, 20, 30);
    // A station is included first, so the test can show that replacing the direction drops it.
    model().vIncludeStation("Up", T0);
    scripted.dialogs.pushFileName("Up");
    // Adding the existing name Up replaces it with the defaults: azimuth 0, inclination 45, tool
    // face 45, 10 shots and no included stations.
    addDirection.trigger();
    const TKolvexDirection up = model().GetDirection("Up");
    EXPECT_EQ(up.dGetAzimuth(), 0);
    EXPECT_EQ(up.dGetInclination(), 45);
    EXPECT_EQ(up.dGetToolFace(), 45);
    EXPECT_EQ(up.iGetCount(), 10);
    EXPECT_TRUE(up.GetIncludedStations().empty());
    // Exactly one dialog was shown, with this caption and prompt.
    ASSERT_EQ(scripted.dialogs.shown().size(), 1u);
    EXPECT_EQ(scripted.dialogs.shown()[0].caption, "Direction Name");
    EXPECT_EQ(scripted.dialogs.shown()[0].text, "Enter name of direction.");

    // No answer is queued, so the dialog yields the empty default and nothing is added;
    // vAddDirection with an empty name adds nothing either, leaving only Up.
    addDirection.trigger(); // cancelled: the empty default
    presenter->vAddDirection("", 5);
    EXPECT_EQ(listed(), std::vector<std::string>{"Up"});
    // The action texts are set by vBindActions.
    EXPECT_EQ(addDirection.text().toStdString(), "Add Direction");
    EXPECT_EQ(deleteDirection.text().toStdString(), "Delete Direction");
    EXPECT_EQ(deleteStation.text().toStdString(), "Delete Station");
}

TEST_F(KolvexPresenterTest, statisticsGridShowsTheAzimuthColouredAgainstTheLimits) {
    // Binding writes the header row, column 0 Average and column 5 Spread, with one fixed row, no
    // fixed columns and the selection drawn in the window colour.
    EXPECT_EQ(results.cell(0, 0), "Average");
    EXPECT_EQ(results.cell(5, 0), "Spread");
    EXPECT_EQ(results.fixedRows(), 1);
    EXPECT_EQ(results.fixedCols(), 0);
    EXPECT_EQ(results.selectionColor, plat::clWindow);
    EXPECT_EQ(results.colWidth(3), 98);
    EXPECT_EQ(results.rowHeight(0), 28);
    EXPECT_EQ(results.rowHeight(1), 30);

    presenter->vSetDirection("North", 2, 0, 45, 45);
    // Two shots are asked for but no station is included, so every statistics cell shows "-" and
    // has no colour.
    EXPECT_EQ(resultsRow(), std::vector<std::string>(6, "-"));
    EXPECT_EQ(results.cellColor(1, 1), TResult::COLOR_NONE);
    EXPECT_EQ(results.cellColor(2, 1), TResult::COLOR_NONE);

    // Average error 1.4 against the default 1.5: above 85 % of the limit.
    data.iAddNSStation(station(T0, 1.3));
    data.iAddNSStation(station(T0 + 60, 1.5));
    presenter->vIncludeStation(T0);
    presenter->vIncludeStation(T0 + 60);
    EXPECT_EQ(resultsRow(), (std::vector<std::string>{"1.40", "1.40", "0.10", "1.50", "1.30", "0.20"}));
    EXPECT_EQ(results.cellColor(1, 1), TResult::COLOR_WARNING);
    EXPECT_EQ(results.cellColor(2, 1), TResult::COLOR_NONE);

    // The thresholds of the settings, once set, decide.
    TKolvexThresholds thresholds;
    // The limits are given in radians through DEG.
    thresholds.Azimuth.MaxError = 1.0 * DEG;
    thresholds.Azimuth.MaxStdDev = 0.1 * DEG;
    // After vSetThresholds, vRefresh recolours the row: column 1 against MaxError 1.0 and column 2
    // against MaxStdDev 0.1 both show failure.
    presenter->vSetThresholds(&thresholds);
    presenter->vRefresh();
    EXPECT_EQ(results.cellColor(1, 1), TResult::COLOR_FAILURE);
    EXPECT_EQ(results.cellColor(2, 1), TResult::COLOR_FAILURE);
}

TEST_F(KolvexPresenterTest, deleteStationExcludesTheStationOfTheSelectedRow) {
    presenter->vSetDirection("North", 5, 0, 45, 45);
    // Three stations at T0, T0+1 and T0+2, with azimuths 0, 1 and 2 degrees, are each included in
    // North.
    for (int i = 0; i < 3; ++i) {
        data.iAddNSStation(station(T0 + i, i));
        presenter->vIncludeStation(T0 + i);
    }
    // One header row plus one row per included station.
    ASSERT_EQ(directionGrid.rowCount(), 4);
    // Rows run newest first, so row 1 is T0+2 and row 2 is T0+1; deleting removes T0+1 from the
    // direction only.
    directionGrid.selectRows(2, 1); // newest first: the middle station
    deleteStation.trigger();
    const TKolvexDirection north = model().GetDirection("North");
    EXPECT_EQ(north.GetIncludedStations(), (std::set<int32_t>{T0, T0 + 2}));
    EXPECT_EQ(directionGrid.rowCount(), 3);
    EXPECT_EQ(data.iGetNSStationCount(), 3u); // the station stays in the survey data
}

TEST_F(KolvexPresenterTest, stationUsageText) {
    // With no survey stations the text is "No data.".
    EXPECT_EQ(presenter->sGetStationUsage(), "No data.");
    presenter->vSetDirection("North", 20, 0, 45, 45);
    // Of 40 stations only i with i % 10 below 3 are included, that is 0, 1, 2, 10, 11, 12 and so
    // on, 12 in all; they are included through the model directly, and the text still counts them.
    for (int i = 0; i < 40; ++i) {
        data.iAddNSStation(station(T0 + i, 0));
        if (i % 10 < 3)
            model().vIncludeStation("North", T0 + i);
    }
    EXPECT_EQ(presenter->sGetStationUsage(), "12 / 40 stations used");
}

TEST_F(KolvexPresenterTest, theBoundUsageLabelFollowsEveryChangeOfTheModel) {
    QLabel usage;
    // After each step the bound label must equal both the expected text and sGetStationUsage, so
    // the label follows every path that changes the model.
    presenter->vBindStationUsageLabel(&usage);
    struct Step {
        const char* name;
        std::function<void()> change;
        const char* shown;
    };
    const Step steps[] = {
        {"a direction without stations", [&] { presenter->vSetDirection("North", 5, 0, 45, 45); },
         "No data."},
        {"a station included by hand",
         [&] {
             data.iAddNSStation(station(T0, 0));
             presenter->vIncludeStation(T0);
         },
         "1 / 1 stations used"},
        {"a station the worker includes",
         [&] {
             data.iAddNSStation(station(T0 + 60, 0));
             // runOnWorkerServing runs bAddNewStation on another thread while this thread serves
             // the calls the presenter makes from there.
             ASSERT_TRUE(kvtest::runOnWorkerServing([&] { presenter->bAddNewStation(T0); }));
         },
         "2 / 2 stations used"},
        {"a station deleted from the direction",
         [&] {
             // Row 1 holds the newest station, the one the worker added.
             directionGrid.selectRows(1, 1);
             deleteStation.trigger();
         },
         "1 / 2 stations used"},
        {"the last direction deleted", [&] { presenter->vDeleteDirection("North"); }, "0 / 2 stations used"},
    };
    // SCOPED_TRACE tags any failure with the step's name.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        EXPECT_EQ(usage.text().toStdString(), step.shown);
        EXPECT_EQ(usage.text().toStdString(), presenter->sGetStationUsage());
    }
}

TEST_F(KolvexPresenterTest, theCollectionWorkerIsServedOnTheGuiThread) {
    presenter->vSetDirection("North", 2, 10, 20, 30);
    data.iAddNSStation(station(T0, 10));
    const std::string path = dir.file("run.qzcal");
    // completeBefore starts true and completeAfter false, so both expectations fail if the worker
    // never sets them.
    bool completeBefore = true;
    bool completeAfter = false;
    std::unique_ptr<TCalRigCommand> command;
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        // One station is collected but none is included, so a direction of 2 shots is not
        // complete; each vAddLastStation includes the newest station, so after two calls it is.
        completeBefore = presenter->bIsCurrentDirectionComplete();
        presenter->vAddLastStation();
        data.iAddNSStation(station(T0 + 60, 10));
        presenter->vAddLastStation();
        completeAfter = presenter->bIsCurrentDirectionComplete();
        presenter->vSaveCheckFile(path);
        command = presenter->GetRigCommand("North");
    }));
    EXPECT_FALSE(completeBefore);
    EXPECT_TRUE(completeAfter);
    // One header row plus the two stations, which shows the grid was refreshed from the worker's
    // calls.
    EXPECT_EQ(directionGrid.rowCount(), 3); // refreshed after each station
    EXPECT_EQ(kvtest::readAll(path), model().sGetCheckFileText());
    ASSERT_NE(command, nullptr);
    // The rig command carries the direction's 2 shots, azimuth 10, inclination 20 and tool face
    // 30.
    EXPECT_EQ(command->iGetShotCount(), 2);
    EXPECT_EQ(command->dGetAzimuth(), 10);
    EXPECT_EQ(command->dGetInclination(), 20);
    EXPECT_EQ(command->dGetToolFace(), 30);
    EXPECT_THROW(presenter->GetRigCommand("Nope"), plat::EResNotFound);

    // A newest station without valid data: the error reaches the worker.
    data.iAddNSStation(station(T0 + 120, 10, false));
    bool raised = false;
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] {
        try {
            presenter->vAddLastStation();
        } catch (const plat::Exception& e) {
            raised = std::string(e.what()) == "No valid data collected for #3";
        }
    }));
    EXPECT_TRUE(raised);
}

TEST_F(KolvexPresenterTest, filesLoadIntoTheViews) {
    // A check data file.
    presenter->vSetDirection("North", 2, 10, 20, 30);
    data.iAddNSStation(station(T0, 10));
    presenter->vIncludeStation(T0);
    const std::string path = dir.file("a.qzcal");
    presenter->vSaveCheckFile(path);

    // A second presenter with its own data, settings, list and fake grid loads what the first one
    // saved.
    kvtest::TempDir otherDir;
    TCollectedData otherData;
    TSettingsManager otherSettings(otherDir.path());
    QListWidget otherList;
    plat::FakeStringGrid otherGrid;
    TKolvexPresenter other(otherData, otherSettings, &otherList, otherGrid);
    // The first 100 bytes of a valid file give ECheckFileError, and the list stays empty.
    kvtest::writeAll(dir.file("cut.qzcal"), kvtest::readAll(path).substr(0, 100));
    EXPECT_THROW(other.vLoadCheckFile(dir.file("cut.qzcal")), ECheckFileError);
    EXPECT_EQ(otherList.count(), 0);
    other.vLoadCheckFile(path);
    ASSERT_EQ(otherList.count(), 1);
    // Header plus the one included station, shown as 1 in the station column.
    EXPECT_EQ(otherGrid.rowCount(), 2);
    EXPECT_EQ(otherGrid.cell(TDirectionGridPresenter::colStation, 1), "1");

    // The directions of the settings file replace the list, without stations.
    plat::IniFile ini(dir.file("Kolvexer.ini"));
    presenter->vSaveDirections(ini);
    // vLoadDirections replaces the list with North; the grid still has two rows, but the station
    // cell is empty because stations are not stored in the settings file.
    other.vLoadDirections(ini);
    EXPECT_EQ(otherList.count(), 1);
    EXPECT_EQ(otherGrid.rowCount(), 2);
    EXPECT_EQ(otherGrid.cell(TDirectionGridPresenter::colStation, 1), ""); // stations dropped

    // A CSV file whose third row does not convert: the rows before it show.
    const std::string csv = dir.file("dirs.csv");
    // The third row's count "x" does not convert, so EConvertError is thrown; A and B, read before
    // it, stay in the list, sorted with North.
    kvtest::writeAll(csv, "A,1,10,20,30\nB,2,11,21,31\nC,x,1,2,3\n");
    EXPECT_THROW(presenter->vLoadCsvDirections(csv), plat::EConvertError);
    EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "North"}));
}

TEST_F(KolvexPresenterTest, editTextKeepsTheCaretWithinTheNewText) {
    QLineEdit edit;
    edit.setText("12345");
    edit.setCursorPosition(2);
    // A caret at 2 fits the longer new text and stays at 2.
    TKolvexPresenter::vSetEditText(&edit, "abcdef");
    EXPECT_EQ(edit.cursorPosition(), 2);
    edit.setCursorPosition(6);
    edit.setSelection(0, 3);
    // The caret at 6 does not fit "ab", so it moves to the text's end, 2, and the selection is
    // cleared; a null edit is accepted without throwing.
    TKolvexPresenter::vSetEditText(&edit, "ab");
    EXPECT_EQ(edit.text().toStdString(), "ab");
    EXPECT_EQ(edit.cursorPosition(), 2);
    EXPECT_FALSE(edit.hasSelectedText());
    TKolvexPresenter::vSetEditText(nullptr, "ignored");
}

} // namespace
