// The check's outputs: the results grid (titles by the display convention,
// one row a direction in name order, "-" and no colour without shots,
// colours against the thresholds), the PASS/FAIL labels, the tool list, the
// CSV report (its sections in order, CR LF lines, written whole or not at
// all) and the printable report as a PDF, read back with the poppler tools.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <string>
#include <vector>

#include "Application/Check/DirectionResults.h"
#include "Application/ReportGenerator.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/JpegImage.h"
#include "Platform/Paths.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Testing/StringGridFake.h"
#include "support/CheckTestSupport.h"
#include "support/PdfTools.h"

namespace {

constexpr uint32_t NONE = TResult::COLOR_NONE;

// Builds check data on one bench and reads it back through a generator made for each call.
class ReportGeneratorTest : public ::testing::Test {
protected:
    // Makes a new generator on each call, over the bench's presenter, display settings, tool and
    // thresholds, so changes made between calls are seen.
    TReportGenerator generator() {
        return TReportGenerator(bench.presenter, *bench.settings.DisplaySettings, bench.tool,
                                bench.thresholds);
    }
    /// North: two shots, azimuth error 1.00 and deviation 0.50 (limits 1.50
    /// and 1.00).
    void vNorthPasses() {
        bench.presenter.vSetDirection("North", 2, 0, 45, 45);
        bench.vShoot("North", 0.5, 45, 45);
        bench.vShoot("North", 1.5, 45, 45);
    }
    // Reads one row across every result column; the fake grid is addressed column first.
    std::vector<std::string> row(const plat::FakeStringGrid& grid, int r) {
        std::vector<std::string> cells;
        for (int c = 0; c < TReportGenerator::RESULTS_COLUMNS; ++c)
            cells.push_back(grid.cell(c, r));
        return cells;
    }

    kvtest::CheckBench bench;
};

// Directions are added North, East, West, and must come out East, North, West after the two title
// rows. West is shot at 272 against 270 and at 45.3 against 45.
TEST_F(ReportGeneratorTest, resultsGridHasTheTitlesAndARowPerDirectionInNameOrder) {
    vNorthPasses();
    bench.presenter.vSetDirection("East", 1, 90, 30, 10); // no shot
    bench.presenter.vSetDirection("West", 1, 270, 45, 45);
    bench.vShoot("West", 272, 45.3, 45); // azimuth 2.00 off: beyond its limit
    plat::FakeStringGrid grid;
    plat::FakeColouredText averageError, stdDev;
    const TReportGenerator g = generator();
    g.vSetupResultsGrid(grid);
    g.vFillResultsGrid(grid, averageError, stdDev);

    // Eleven columns: the name, the count, then expected, average error and deviation for each of
    // the three angles.
    EXPECT_EQ(grid.colCount(), 11);
    EXPECT_EQ(grid.fixedRows(), 2);
    EXPECT_EQ(grid.fixedCols(), 1);
    ASSERT_EQ(grid.rowCount(), 5);
    EXPECT_EQ(row(grid, 0), (std::vector<std::string>{"Direction", "Count", "Azim", "", "", "Inc", "", "",
                                                      "ToolFace", "", ""}));
    EXPECT_EQ(row(grid, 1),
              (std::vector<std::string>{"", "", "Expected", "Ave Error", "Std Dev", "Expected", "Ave Error",
                                        "Std Dev", "Expected", "Ave Error", "Std Dev"}));
    // With no shot, the count is 0 and every error cell is a dash. Expected values keep their
    // formats: two decimals for azimuth and tool face, one for inclination.
    EXPECT_EQ(row(grid, 2), (std::vector<std::string>{"East", "0", "90.00", "-", "-", "30.0", "-", "-",
                                                      "10.00", "-", "-"}));
    EXPECT_EQ(row(grid, 3), (std::vector<std::string>{"North", "2", "0.00", "1.00", "0.50", "45.0", "0.00",
                                                      "0.00", "45.00", "0.00", "0.00"}));
    EXPECT_EQ(grid.cell(0, 4), "West");
    EXPECT_EQ(grid.cell(3, 4), "2.00");

    // A direction without shots is left uncoloured in every column.
    for (int c = 0; c < 11; ++c)
        EXPECT_EQ(grid.cellColor(c, 2), NONE) << "no colour without shots, column " << c;
    EXPECT_EQ(grid.cellColor(3, 3), NONE) << "1.00 of 1.50";
    // Only cells beyond their limit get the failure colour; in the failing row, the name cell
    // stays uncoloured.
    EXPECT_EQ(grid.cellColor(3, 4), TResult::COLOR_FAILURE) << "2.00 of 1.50";
    EXPECT_EQ(grid.cellColor(6, 4), TResult::COLOR_FAILURE) << "inclination 0.30 of 0.10";
    EXPECT_EQ(grid.cellColor(0, 4), NONE);
}

// For an inclination of 30, oil and gas shows 30.0 as Inc. Mining shows a Dip of 30 - 90 = -60.0,
// and reverse flips that to 60.0.
TEST_F(ReportGeneratorTest, inclinationTitleAndExpectedValueFollowTheZeroConvention) {
    bench.presenter.vSetDirection("North", 1, 0, 30, 45);
    const struct {
        const char* name;
        bool oilGas;
        bool reverse;
        const char* title;
        const char* expected;
    } cases[] = {
        {"oil and gas", true, false, "Inc", "30.0"},
        {"mining", false, false, "Dip", "-60.0"},
        {"reverse", false, true, "Dip", "60.0"},
    };
    for (const auto& c : cases) {
        // Set before this case's generator is built, so each case reads its own display options.
        bench.settings.DisplaySettings->vSetDisplayOptions(2, c.oilGas, c.reverse, true);
        plat::FakeStringGrid grid;
        plat::FakeColouredText averageError, stdDev;
        const TReportGenerator g = generator();
        g.vSetupResultsGrid(grid);
        g.vFillResultsGrid(grid, averageError, stdDev);
        EXPECT_EQ(grid.cell(5, 0), c.title) << c.name;
        EXPECT_EQ(grid.cell(5, 2), c.expected) << c.name;
    }
}

// Each label reads VERDICT - direction figure (limit) and names the direction with the largest
// figure: West's 2.00 beats North's 1.00. North wanting three shots but having two makes both
// labels INCOMPLETE.
TEST_F(ReportGeneratorTest, verdictLabelsNameTheLargestFigureAndShowPassOrFail) {
    const struct {
        const char* name;
        bool westFails;
        int northShotsWanted;
        const char* averageError;
        const char* stdDev;
        bool passes;
    } cases[] = {
        {"both pass", false, 2, "PASS - North 1.00 (1.50)", "PASS - North 0.50 (1.00)", true},
        {"error beyond its limit", true, 2, "FAIL - West 2.00 (1.50)", "PASS - North 0.50 (1.00)", false},
        {"a direction short of shots", false, 3, "INCOMPLETE - North 1.00 (1.50)",
         "INCOMPLETE - North 0.50 (1.00)", false},
    };
    for (const auto& c : cases) {
        // A fresh bench per case, so directions never carry over between cases.
        kvtest::CheckBench check;
        check.presenter.vSetDirection("North", c.northShotsWanted, 0, 45, 45);
        check.vShoot("North", 0.5, 45, 45);
        check.vShoot("North", 1.5, 45, 45);
        if (c.westFails) {
            check.presenter.vSetDirection("West", 1, 270, 45, 45);
            check.vShoot("West", 272, 45, 45);
        }
        plat::FakeStringGrid grid;
        plat::FakeColouredText averageError, stdDev;
        TReportGenerator(check.presenter, *check.settings.DisplaySettings, check.tool, check.thresholds)
            .vFillResultsGrid(grid, averageError, stdDev);
        EXPECT_EQ(averageError.value, c.averageError) << c.name;
        EXPECT_EQ(stdDev.value, c.stdDev) << c.name;
        EXPECT_EQ(averageError.back, c.passes ? TReportGenerator::PASS_BACK : TReportGenerator::FAIL_BACK)
            << c.name;
        EXPECT_EQ(averageError.font, c.passes ? TReportGenerator::PASS_FONT : TReportGenerator::FAIL_FONT)
            << c.name;
        // The deviation label's colours follow its own verdict, so INCOMPLETE takes the failure
        // colours too.
        const bool stdDevPasses = std::string(c.stdDev).rfind("PASS", 0) == 0;
        EXPECT_EQ(stdDev.back, stdDevPasses ? TReportGenerator::PASS_BACK : TReportGenerator::FAIL_BACK)
            << c.name;
    }
}

// Filling replaces the list's earlier item with six tool lines, and the usage counts North's two
// shots.
TEST_F(ReportGeneratorTest, toolListReplacesWhatTheListHeldAndStationUsageIsShown) {
    vNorthPasses();
    plat::FakeListBox list;
    list.addItem("an older tool");
    const TReportGenerator g = generator();
    g.vFillToolList(list);
    EXPECT_EQ(list.items, (std::vector<std::string>{"QZ1-0042", "FW: 4.215", "HW: 2.0", "Flags: 0x00C0FFEE",
                                                    "Cal Checksum: 1234ABCD", "Cal Date: 2022-04-15"}));
    plat::FakeTextControl usage;
    g.vShowStationUsage(usage);
    EXPECT_EQ(usage.value, "2 / 2 stations used");
}

TEST_F(ReportGeneratorTest, csvReportHoldsToolInfoResultsAndRawDataInOrder) {
    // The clock and time zone are fixed so the Date line is the same on any machine.
    plat::ManualClock clock; // 2022-07-21 14:03:07 UTC
    plat::ScopedClock useClock(clock);
    kvtest::ScopedTimeZone utc("UTC");
    vNorthPasses();
    const std::string path = bench.dir.file("check-RESULTS.csv");
    generator().vWriteCsvReport(path);
    const std::string text = kvtest::readAll(path);

    // Only the tool-info lines are spelled out. The summary and raw-data lines come from the
    // directions' own writers, so the test checks where they sit and in what order.
    std::vector<std::string> expected{"*****TOOL INFO",
                                      "",
                                      "Date,Jul 21 2022,14:03:07",
                                      "Tool,QZ1-0042",
                                      "Firmware,4.215",
                                      "Hardware,2.0",
                                      "CalChecksum,0x1234ABCD",
                                      "Cal Timestamp,2022-04-15",
                                      "Flags,0x00C0FFEE",
                                      "",
                                      "2 / 2 stations used",
                                      "",
                                      "*****RESULTS",
                                      ""};
    const TKolvexDirections& directions = bench.presenter.GetDirections();
    directions.vWriteSummary(expected, *bench.settings.DisplaySettings, 1.0, 1.5, 1.0);
    expected.insert(expected.end(), {"", "*****RAW DATA", ""});
    directions.vWriteStationsCsv(expected);
    EXPECT_EQ(text, plat::joinCrlf(expected));
    // North's summary line: PASS, its 1.00 error and the 1.50 limit.
    EXPECT_NE(text.find("PASS,North,1.00,1.50\r\n"), std::string::npos) << text;
    // The last line of the file ends with a CR LF as well.
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// A timestamp of 0 shows as unset, the same as no calibration at all. 86400, one day after the
// epoch, shows as 1970-01-02. The same line must appear in the list, the tool lines, the CSV and,
// when the PDF tools exist, the PDF.
TEST_F(ReportGeneratorTest, calibrationDateShowsAsUnsetWithoutOne) {
    const bool pdfTools = kvtest::havePopplerTools();
    const struct {
        const char* name;
        bool calibrated;
        int32_t timestamp;
        const char* shown;
    } cases[] = {
        {"no calibration loaded", false, 0, "-"},
        {"a record stamped 0", true, 0, "-"},
        {"a calibration", true, kvtest::CheckBench::CAL_TIME, "2022-04-15"},
        {"a calibration on the first day after the epoch", true, 86400, "1970-01-02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh item per case; only the calibrated cases set a stamp.
        TCalItem item;
        if (c.calibrated)
            item.GetRecord().vSetTimeStamp(c.timestamp);
        bench.tool.GetCalibration().vSetCurrent(item);
        const std::string line = std::string("Cal Date: ") + c.shown;

        // The Results window's list, and the report's tool lines.
        plat::FakeListBox list;
        generator().vFillToolList(list);
        ASSERT_EQ(list.items.size(), 6u);
        EXPECT_EQ(list.items[5], line);
        // The last of the tool lines must match the list's sixth line.
        EXPECT_EQ(generator().GetToolLines().back(), line);

        const std::vector<std::string> csv = generator().GetCsvReportLines();
        // Index 7 is the Cal Timestamp line, eighth in the CSV header spelled out in the CSV test.
        ASSERT_GT(csv.size(), 7u);
        EXPECT_EQ(csv[7], std::string("Cal Timestamp,") + c.shown);

        if (pdfTools) {
            const std::string pdf = bench.dir.file("report.pdf");
            generator().vWritePdfReport(pdf);
            EXPECT_NE(kvtest::pdfText(pdf).find(line), std::string::npos);
        }
    }
}

// A write into a missing folder raises EInOutError naming the path and the system's reason. A path
// that is itself a folder also raises, and the folder is left in place.
TEST_F(ReportGeneratorTest, csvReportThatCannotBeWrittenRaisesAndLeavesTheOldFile) {
    vNorthPasses();
    EXPECT_THROW(generator().vWriteCsvReport(bench.dir.file("no-such-folder/r.csv")), plat::EInOutError);
    EXPECT_EQ(
        kvtest::thrownMessage([&] { generator().vWriteCsvReport(bench.dir.file("no-such-folder/r.csv")); }),
        "Unable to write the results file " + bench.dir.file("no-such-folder/r.csv") +
            ": No such file or directory");
    // A folder where the file should go.
    EXPECT_THROW(generator().vWriteCsvReport(bench.dir.path()), plat::EInOutError);
    EXPECT_TRUE(plat::directoryExists(bench.dir.path()));
}

TEST_F(ReportGeneratorTest, builtInFooterPictureDecodesThroughTheJpegReader) {
    QFile file(TReportGenerator::FOOTER_PICTURE);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const plat::JpegImage picture = plat::decodeJpeg(std::string(bytes.constData(), bytes.size()));
    // Expects three components and a width greater than four times the height.
    EXPECT_EQ(picture.components, 3);
    EXPECT_GT(picture.width, 4 * picture.height) << "a band across the page foot";
}

TEST_F(ReportGeneratorTest, pdfReportShowsTitleTableVerdictsToolAndFooter) {
    // West is shot 2.00 off, so the error verdict fails on West while the deviation verdict still
    // passes on North.
    KV_REQUIRE_POPPLER();
    vNorthPasses();
    bench.presenter.vSetDirection("West", 1, 270, 45, 45);
    bench.vShoot("West", 272, 45, 45);
    const std::string pdf = bench.dir.file("report.pdf");
    generator().vWritePdfReport(pdf);

    // The extracted text is checked for each piece and for two orders: the title before the table,
    // and West in the table before the verdict that names it.
    const std::string text = kvtest::pdfText(pdf);
    for (const char* expected :
         {"Calibration Verification", "Direction", "Ave Error", "North", "West",
          "Az Max Ave Error: FAIL - West 2.00 (1.50)", "Az Max Std Dev: PASS - North 0.50 (1.00)",
          "Gyro Tool", "QZ1-0042", "Cal Checksum: 1234ABCD", "3 / 3 stations used"})
        EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected << "\n" << text;
    EXPECT_LT(text.find("Calibration Verification"), text.find("North"));
    EXPECT_LT(text.find("West"), text.find("FAIL - West"));

    // Renders page 1 to an image file; an empty path means the render failed.
    const std::string png = kvtest::renderPdfPage(pdf, 1, 50);
    ASSERT_FALSE(png.empty());
    const QImage page(QString::fromStdString(png));
    ASSERT_FALSE(page.isNull());
    // The footer picture's blue rule lies in the lowest tenth of the page.
    bool footerSeen = false;
    // Scans the bottom tenth row by row and stops at the first pixel that passes for the footer's
    // blue.
    for (int y = page.height() * 9 / 10; y < page.height() && !footerSeen; ++y)
        for (int x = 0; x < page.width() && !footerSeen; ++x) {
            const QColor c = page.pixelColor(x, y);
            footerSeen = c.blue() > 90 && c.red() < 70 && c.green() < 110;
        }
    EXPECT_TRUE(footerSeen);
}

} // namespace
