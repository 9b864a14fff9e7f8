// The Results window: filled once from the generator when made, and its
// buttons: the CSV report under the offered dated name, the check data
// file, the report preview, each file dialog opening in the survey folder;
// a failure is told to the operator and the window stays.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <string>

#include "Application/ReportGenerator.h"
#include "Application/Results.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/ReportPage.h"
#include "support/CheckTestSupport.h"
#include "support/TestSupport.h"

namespace {

using kvtest::ScopedDialogs;

// Each test gets a bench with two directions already shot, a fixed clock in the UTC zone so dated
// file names are stable, and scripted dialogs. The window is built last, in SetUp, so it reads the
// data as it stood at that moment.
class ResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // North asks for two shots and West for one, and both get them, which is why the window
        // reports 3 / 3 stations used.
        bench.presenter.vSetDirection("North", 2, 0, 45, 45);
        bench.vShoot("North", 0.5, 45, 45);
        bench.vShoot("North", 1.5, 45, 45);
        bench.presenter.vSetDirection("West", 1, 270, 45, 45);
        // West's single shot at 272 against a direction of 270 gives the error of 2.00 that the
        // average-error label reports as failing.
        bench.vShoot("West", 272, 45, 45);
        // The survey folder is passed in so that every file dialog of the window opens there.
        window = std::make_unique<TResults>(nullptr, generator, surveys);
    }

    plat::ManualClock clock; // 2022-07-21 14:03:07 UTC
    plat::ScopedClock useClock{clock};
    kvtest::ScopedTimeZone utc{"UTC"};
    // Names pushed here are returned by the next file dialog in order, and every dialog shown is
    // recorded; with nothing pushed, a file dialog behaves as cancelled.
    ScopedDialogs scripted;
    kvtest::CheckBench bench;
    // Declared after the bench so the presenter, display settings, tool and thresholds it reads
    // already exist when it is built.
    TReportGenerator generator{bench.presenter, *bench.settings.DisplaySettings, bench.tool,
                               bench.thresholds};
    /// Where the window's file dialogs open.
    const std::string surveys = "/data/Surveys/";
    // Created in SetUp, after every other member exists.
    std::unique_ptr<TResults> window;
};

TEST_F(ResultsTest, windowIsFilledOnceWhenMade) {
    EXPECT_EQ(window->windowTitle().toStdString(), "Results");
    ASSERT_EQ(window->ResultsGrid->rowCount(), 4);
    EXPECT_EQ(window->ResultsGrid->cell(0, 2), "North");
    EXPECT_EQ(window->ResultsGrid->cell(3, 3), "2.00");
    EXPECT_EQ(window->MaxAveErrLabel->text().toStdString(), "FAIL - West 2.00 (1.50)");
    // A failing limit colours the label's background red.
    EXPECT_EQ(window->MaxAveErrLabel->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(window->MaxStdDevLabel->text().toStdString(), "PASS - North 0.50 (1.00)");
    EXPECT_EQ(window->StationsCountLabel->text().toStdString(), "3 / 3 stations used");
    // The tool list has six lines: the serial number comes first and the calibration date is the
    // sixth.
    ASSERT_EQ(window->ToolList->count(), 6);
    EXPECT_EQ(window->ToolList->item(0)->text().toStdString(), "QZ1-0042");

    // Later shots do not change the window.
    bench.vShoot("West", 270, 45, 45);
    // The count and the cell keep their old values because the window copied the data when it was
    // made and is not bound to the bench.
    EXPECT_EQ(window->StationsCountLabel->text().toStdString(), "3 / 3 stations used");
    EXPECT_EQ(window->ResultsGrid->cell(1, 3), "1");
}

TEST_F(ResultsTest, calibrationDateIsShownOrMarkedUnset) {
    const struct {
        const char* name;
        bool calibrated;
        const char* line;
    } cases[] = {
        {"a calibration", true, "Cal Date: 2022-04-15"},
        {"no calibration", false, "Cal Date: -"},
    };
    for (const auto& c : cases) {
        // A fresh item without a timestamp stands for a tool that has no calibration.
        TCalItem item;
        if (c.calibrated)
            item.GetRecord().vSetTimeStamp(kvtest::CheckBench::CAL_TIME);
        // This must come before the window is built, because the window reads the calibration only
        // once.
        bench.tool.GetCalibration().vSetCurrent(item);
        TResults results(nullptr, generator);
        ASSERT_EQ(results.ToolList->count(), 6) << c.name;
        EXPECT_EQ(results.ToolList->item(5)->text().toStdString(), c.line) << c.name;
    }
}

TEST_F(ResultsTest, exportCsvOffersADatedNameAndWritesThere) {
    // The name is built from the fixed clock: the date, the time without separators, two spaces,
    // then the suffix.
    EXPECT_EQ(TResults::sDefaultCsvName(), "2022-07-21 140307  Kolvex-RESULTS.csv");
    const std::string path = bench.dir.file("chosen.csv");
    // The save dialog will return this path as the operator's choice.
    scripted.dialogs.pushFileName(path);
    window->ExportCsvBtn->click();
    const auto shown = scripted.dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, TResults::CSV_DIALOG_TITLE);
    EXPECT_EQ(shown[0].fileName, "2022-07-21 140307  Kolvex-RESULTS.csv");
    EXPECT_EQ(shown[0].folder, surveys);
    // The CSV opens with the tool info section and uses CRLF line ends.
    EXPECT_EQ(kvtest::readAll(path).substr(0, 16), "*****TOOL INFO\r\n");

    // Cancelled: nothing is written.
    plat::deleteFile(path);
    // No name was pushed, so the dialog counts as cancelled.
    window->ExportCsvBtn->click();
    EXPECT_FALSE(plat::fileExists(path));
}

TEST_F(ResultsTest, failedExportIsToldAndTheWindowStays) {
    // The folder does not exist, so writing fails after the dialog returns.
    scripted.dialogs.pushFileName(bench.dir.file("no-such-folder/r.csv"));
    // The window is shown so the test can check that it is still visible after the error.
    window->show();
    window->ExportCsvBtn->click();
    const auto shown = scripted.dialogs.shown();
    // The first dialog is the file dialog and the second is the error message.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Results");
    EXPECT_NE(shown[1].text.find("r.csv"), std::string::npos) << shown[1].text;
    // The flags are masked because other style bits may be set next to the error icon.
    EXPECT_EQ(shown[1].flags & plat::MB_ICONERROR, static_cast<unsigned>(plat::MB_ICONERROR));
    EXPECT_TRUE(window->isVisible());
    window->DoneBtn->click();
    // Only Done closes the window.
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ResultsTest, saveDataWritesTheCheckDataFile) {
    const std::string path = bench.dir.file("check.qzcal");
    scripted.dialogs.pushFileName(path);
    window->SaveDataBtn->click();
    ASSERT_FALSE(scripted.dialogs.shown().empty());
    EXPECT_EQ(scripted.dialogs.shown()[0].caption, TResults::DATA_DIALOG_TITLE);
    EXPECT_EQ(scripted.dialogs.shown()[0].folder, surveys);
    const std::string text = kvtest::readAll(path);
    EXPECT_NE(text.find("\"Directions\""), std::string::npos);
    EXPECT_NE(text.find("\"West\""), std::string::npos);
}

TEST_F(ResultsTest, reportPreviewShowsTheReportAndOffersThePdf) {
    EXPECT_FALSE(window->CreateReportButton->isHidden()) << "the report is reachable";
    // The caller owns the preview dialog that is returned.
    std::unique_ptr<QPrintPreviewDialog> preview = window->CreateReportPreview();
    EXPECT_EQ(preview->windowTitle().toStdString(), TReportGenerator::REPORT_TITLE);
    // The PDF export is reached through the action's object name.
    auto* exportAction = preview->findChild<QAction*>("ExportPdfAction");
    ASSERT_NE(exportAction, nullptr);
    const std::string path = bench.dir.file("report.pdf");
    scripted.dialogs.pushFileName(path);
    exportAction->trigger();
    EXPECT_EQ(scripted.dialogs.shown().back().fileName, "2022-07-21 140307  Kolvex-REPORT.pdf");
    EXPECT_EQ(scripted.dialogs.shown().back().folder, surveys);
    // A PDF file always starts with this header.
    EXPECT_EQ(kvtest::readAll(path).substr(0, 5), "%PDF-");
}

} // namespace
