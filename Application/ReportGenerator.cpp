/*
 * Produces every output of the check from shared builders. GetResultsCells makes the title rows
 * and one row per direction with text and colour; the Results grid and the printable report both
 * read it, so they show the same table. GetToolLines feeds both the tool list and the report. The
 * CSV lines combine tool data, the station usage, the directions' summary and their stations.
 * Limits are kept in radians and are multiplied by RAD_TO_DEG wherever statistics are coloured or
 * judged.
 */
#include "Application/ReportGenerator.h"

#include <QFile>
#include <exception>

#include "Application/Check/CheckSummary.h"
#include "Application/Check/DirectionResults.h"
#include "Application/Check/KolvexDirections.h"
#include "Application/Check/KolvexThresholds.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/ToolInfo/QZCalibration.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "Platform/Clock.h"
#include "Platform/Controls.h"
#include "Platform/DateTime.h"
#include "Platform/Exceptions.h"
#include "Platform/JpegImage.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtJpegImage.h"
#include "Platform/Qt/ReportPage.h"
#include "Platform/StringGrid.h"

namespace {

constexpr double RAD_TO_DEG = TKolvexThresholds::RAD_TO_DEG;
// Handed to sFormatInclination with the next constant to format the expected inclination.
constexpr int INCLINATION_DECIMALS = 1;
constexpr int INCLINATION_PRECISION = 8;
// Extra width given to each column beyond its widest text.
constexpr int AUTOSIZE_EXTRA = 8;
constexpr const char* SECTION_MARK = "*****";
// The quoted comma is literal text, so the date and the time fall into separate CSV fields after
// "Date".
constexpr const char* CSV_DATE_FORMAT = "mmm dd yyyy','hh:nn:ss";

void vLogWarning(const std::string& text) {
    // With no software log, the warning is dropped; __FILE__ and __LINE__ point at this helper,
    // not at the caller.
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogWarning(text, __FILE__, __LINE__);
}

void vShowVerdict(plat::IColouredText& label, const TCheckVerdict& verdict) {
    // The text always comes from the verdict; only the colours depend on the result.
    label.setText(verdict.sGetLabelText());
    if (verdict.bIsPass()) {
        label.setBackColour(TReportGenerator::PASS_BACK);
        label.setFontColour(TReportGenerator::PASS_FONT);
    } else {
        label.setBackColour(TReportGenerator::FAIL_BACK);
        label.setFontColour(TReportGenerator::FAIL_FONT);
    }
}

} // namespace

TReportGenerator::TReportGenerator(TKolvexPresenter& checkPresenter, const TDisplaySettingsEx& display,
                                   TQZTool& tool, const TKolvexThresholds& thresholds)
    : m_checkPresenter(checkPresenter), m_display(display), m_tool(tool), m_thresholds(thresholds) {}

// Azimuth limits are shared by the azimuth cell colours, the summary labels and the CSV summary.
double TReportGenerator::dErrorLimit() const {
    return m_thresholds.Azimuth.MaxError * RAD_TO_DEG;
}

double TReportGenerator::dStdDevLimit() const {
    return m_thresholds.Azimuth.MaxStdDev * RAD_TO_DEG;
}

std::vector<std::vector<TReportGenerator::TCell>> TReportGenerator::GetResultsCells() const {
    const unsigned none = TResult::COLOR_NONE;
    // Oil-and-gas convention titles the middle angle "Inc", any other "Dip".
    const std::string inclination = m_display.bIsOilGasConvention() ? "Inc" : "Dip";
    std::vector<std::vector<TCell>> rows;
    // Every row has RESULTS_COLUMNS cells. Each angle name is followed by two blanks, so it heads
    // its three statistics columns in the second row (2 blanks + 3 × 3 = 11).
    rows.push_back({{"Direction", none},
                    {"Count", none},
                    {"Azim", none},
                    {"", none},
                    {"", none},
                    {inclination, none},
                    {"", none},
                    {"", none},
                    {"ToolFace", none},
                    {"", none},
                    {"", none}});
    std::vector<TCell> second{{"", none}, {"", none}};
    for (int angle = 0; angle < 3; ++angle) {
        second.push_back({"Expected", none});
        second.push_back({"Ave Error", none});
        second.push_back({"Std Dev", none});
    }
    rows.push_back(second);

    const TKolvexAngleLimits& inc = m_thresholds.Inclin;
    const TKolvexAngleLimits& tf = m_thresholds.ToolFace;
    // Row order is the order in which the results map is iterated.
    const TKolvexDirections::TResultsMap results =
        m_checkPresenter.GetDirections().GetAllResults(m_checkPresenter.dGetGyroTFLimit());
    for (const auto& [name, result] : results) {
        // The expected inclination is converted back to radians so the display settings can format
        // it by their convention. The azimuth and tool face expected values use the result's own
        // text.
        const std::string expectedInclination =
            m_display.sFormatInclination(result.Inclination.dGetExpected() * TResult::DEG_TO_RAD,
                                         INCLINATION_DECIMALS, INCLINATION_PRECISION);
        // Only the average-error and standard-deviation cells are coloured, each against its own
        // angle's limit in degrees; names, counts and expected values get COLOR_NONE.
        rows.push_back({
            {name, none},
            {result.sGetShotCount(), none},
            {result.Azimuth.sGetExpected(), none},
            {result.Azimuth.sGetAverageError(), result.Azimuth.iGetAverageErrorColor(dErrorLimit())},
            {result.Azimuth.sGetStdDev(), result.Azimuth.iGetStdDevColor(dStdDevLimit())},
            {expectedInclination, none},
            {result.Inclination.sGetAverageError(),
             result.Inclination.iGetAverageErrorColor(inc.MaxError * RAD_TO_DEG)},
            {result.Inclination.sGetStdDev(), result.Inclination.iGetStdDevColor(inc.MaxStdDev * RAD_TO_DEG)},
            {result.ToolFace.sGetExpected(), none},
            {result.ToolFace.sGetAverageError(),
             result.ToolFace.iGetAverageErrorColor(tf.MaxError * RAD_TO_DEG)},
            {result.ToolFace.sGetStdDev(), result.ToolFace.iGetStdDevColor(tf.MaxStdDev * RAD_TO_DEG)},
        });
    }
    return rows;
}

void TReportGenerator::vSetupResultsGrid(plat::IStringGrid& grid) const {
    grid.setColCount(RESULTS_COLUMNS);
    // Leaves one blank data row under the titles until vFillResultsGrid sets the real count.
    grid.setRowCount(RESULTS_FIXED_ROWS + 1);
    grid.setFixedRows(RESULTS_FIXED_ROWS);
    grid.setFixedCols(RESULTS_FIXED_COLS);
    // All cells are built, but only the title rows are copied here.
    const std::vector<std::vector<TCell>> cells = GetResultsCells();
    for (int row = 0; row < RESULTS_FIXED_ROWS; ++row)
        for (int col = 0; col < RESULTS_COLUMNS; ++col)
            grid.setCell(col, row, cells[row][col].text);
}

void TReportGenerator::vFillResultsGrid(plat::IStringGrid& grid, plat::IColouredText& averageErrorLabel,
                                        plat::IColouredText& stdDevLabel) const {
    const std::vector<std::vector<TCell>> cells = GetResultsCells();
    // Titles are not rewritten here, so vSetupResultsGrid must have run first; three directions
    // give 5 rows.
    grid.setRowCount(static_cast<int>(cells.size()));
    for (size_t row = RESULTS_FIXED_ROWS; row < cells.size(); ++row)
        for (int col = 0; col < RESULTS_COLUMNS; ++col) {
            grid.setCell(col, static_cast<int>(row), cells[row][col].text);
            grid.setCellColor(col, static_cast<int>(row), cells[row][col].colour);
        }
    for (int col = 0; col < RESULTS_COLUMNS; ++col)
        grid.autoSizeColumn(col, AUTOSIZE_EXTRA);

    // The results are fetched again, and the verdicts judge only the azimuth statistics.
    const TCheckSummary summary(
        m_checkPresenter.GetDirections().GetAllResults(m_checkPresenter.dGetGyroTFLimit()), dErrorLimit(),
        dStdDevLimit());
    vShowVerdict(averageErrorLabel, summary.GetAverageError());
    vShowVerdict(stdDevLabel, summary.GetStdDev());
}

void TReportGenerator::vShowStationUsage(plat::ITextControl& label) const {
    label.setText(m_checkPresenter.sGetStationUsage());
}

std::string TReportGenerator::sGetCalDateText(const TQZCalibration& calibration) {
    // A record that nothing filled carries -1 (every byte 255), a cleared
    // one 0: no calibration is dated at or before the epoch.
    if (calibration.GetCurrent().GetRecord().iGetTimeStamp() <= 0)
        return NOT_SET;
    return calibration.sGetCalDate();
}

std::vector<std::string> TReportGenerator::GetToolLines() const {
    std::vector<std::string> lines;
    try {
        // Each line is added only after its read succeeds, so if reading the firmware throws, the
        // list keeps just the serial number. Only std::exception is caught.
        lines.push_back(m_tool.sGetSerialNumber());
        lines.push_back("FW: " + m_tool.sGetFirmwareVersion());
        lines.push_back("HW: " + m_tool.sGetHardwareVersion());
        lines.push_back("Flags: " + m_tool.sGetSystemFlags());
        lines.push_back("Cal Checksum: " + m_tool.sGetCalibrationChecksum());
        lines.push_back("Cal Date: " + sGetCalDateText(m_tool.GetCalibration()));
    } catch (const std::exception& e) {
        vLogWarning(std::string("Tool list not complete: ") + e.what());
    }
    return lines;
}

void TReportGenerator::vFillToolList(plat::IListBox& list) const {
    // Items are removed from the last one back until the list is empty.
    while (list.count() > 0)
        list.deleteItem(list.count() - 1);
    for (const std::string& line : GetToolLines())
        list.addItem(line);
}

std::vector<std::string> TReportGenerator::GetCsvReportLines() const {
    const std::string mark = SECTION_MARK;
    std::vector<std::string> lines;
    lines.push_back(mark + "TOOL INFO");
    lines.emplace_back();
    lines.push_back("Date," +
                    plat::formatDateTime(CSV_DATE_FORMAT, plat::localTime(plat::clock().nowUnix())));
    // Unlike GetToolLines, these reads are not guarded, so a failure here propagates out of
    // GetCsvReportLines.
    lines.push_back("Tool," + m_tool.sGetSerialNumber());
    lines.push_back("Firmware," + m_tool.sGetFirmwareVersion());
    lines.push_back("Hardware," + m_tool.sGetHardwareVersion());
    // Only the CSV prefixes the checksum with 0x; the tool list shows it bare.
    lines.push_back("CalChecksum,0x" + m_tool.sGetCalibrationChecksum());
    lines.push_back("Cal Timestamp," + sGetCalDateText(m_tool.GetCalibration()));
    lines.push_back("Flags," + m_tool.sGetSystemFlags());
    lines.emplace_back();
    lines.push_back(m_checkPresenter.sGetStationUsage());
    lines.emplace_back();
    lines.push_back(mark + "RESULTS");
    lines.emplace_back();
    const TKolvexDirections& directions = m_checkPresenter.GetDirections();
    // The directions model writes the PASS/FAIL summary, formatted by the display settings and
    // judged against the same azimuth limits as the Results window.
    directions.vWriteSummary(lines, m_display, m_checkPresenter.dGetGyroTFLimit(), dErrorLimit(),
                             dStdDevLimit());
    lines.emplace_back();
    lines.push_back(mark + "RAW DATA");
    lines.emplace_back();
    directions.vWriteStationsCsv(lines);
    return lines;
}

void TReportGenerator::vWriteCsvReport(const std::string& path) const {
    // The write's result is tested in the if's initialiser; its reason is appended to the message
    // that names the file.
    if (const plat::WriteResult written = TryWriteCsvReport(path); !written)
        throw plat::EInOutError(
            plat::withReason("Unable to write the results file " + path, written.reason()));
}

plat::WriteResult TReportGenerator::TryWriteCsvReport(const std::string& path) const {
    // All lines are built before anything is written, so a failure while building them leaves the
    // file untouched.
    return plat::writeFileAtomic(path, plat::joinCrlf(GetCsvReportLines()));
}

void TReportGenerator::vSaveCheckFile(const std::string& path) {
    m_checkPresenter.vSaveCheckFile(path);
}

void TReportGenerator::vBuildReport(plat::qt::ReportPage& page) const {
    page.setTitle(REPORT_TITLE);

    plat::qt::ReportTable table;
    // The header counts match the grid's fixed rows and columns, so the table is laid out as the
    // grid shows it.
    table.headerRows = RESULTS_FIXED_ROWS;
    table.headerCols = RESULTS_FIXED_COLS;
    for (const std::vector<TCell>& row : GetResultsCells()) {
        std::vector<plat::qt::ReportCell> cells;
        cells.reserve(row.size());
        for (const TCell& cell : row)
            cells.push_back({cell.text, cell.colour});
        table.rows.push_back(std::move(cells));
    }
    page.addTable(std::move(table));
    page.addSpace(4);

    const TCheckSummary summary(
        m_checkPresenter.GetDirections().GetAllResults(m_checkPresenter.dGetGyroTFLimit()), dErrorLimit(),
        dStdDevLimit());
    // A passing line keeps the page's default colours; only a failing line is coloured, unlike the
    // labels, which take the PASS colours.
    auto verdictLine = [](const std::string& title, const TCheckVerdict& verdict) {
        plat::qt::ReportLine line;
        line.text = title + ": " + verdict.sGetLabelText();
        line.bold = true;
        if (!verdict.bIsPass()) {
            line.background = FAIL_BACK;
            line.fontColour = FAIL_FONT;
        }
        return line;
    };
    page.addLine(verdictLine("Az Max Ave Error", summary.GetAverageError()));
    page.addLine(verdictLine("Az Max Std Dev", summary.GetStdDev()));
    page.addSpace(4);

    // A bold title with no colours above the tool lines.
    page.addLine({"Gyro Tool", plat::qt::REPORT_NO_COLOUR, plat::qt::REPORT_NO_COLOUR, true});
    for (const std::string& text : GetToolLines())
        page.addLine({text});
    page.addSpace(2);
    page.addLine({m_checkPresenter.sGetStationUsage()});

    // The picture is built into the program; a damaged one only loses the
    // footer.
    QFile picture(FOOTER_PICTURE);
    // A missing resource is only logged, and a decoding failure is caught only as EJpegError;
    // either way, the page stays without a footer picture.
    if (picture.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = picture.readAll();
        try {
            page.setFooterPicture(
                plat::qt::decodeJpegImage(std::string(bytes.constData(), static_cast<size_t>(bytes.size()))));
        } catch (const plat::EJpegError& e) {
            vLogWarning(std::string("Report footer picture not shown: ") + e.what());
        }
    } else {
        vLogWarning(std::string("Report footer picture not found: ") + FOOTER_PICTURE);
    }
}

void TReportGenerator::vWritePdfReport(const std::string& path) const {
    plat::qt::ReportPage page;
    vBuildReport(page);
    // The page is built in full before it is written; any failure of writePdf reaches the caller.
    page.writePdf(path);
}
