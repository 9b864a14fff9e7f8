#pragma once
// Turns the check's state into its outputs: the results grid with the two
// PASS/FAIL labels and the tool list of the Results window, the station
// usage text, the CSV report, the printable report (its page model, the PDF
// file) and the saving of the check data file.
//
// The caller makes one for each use and drops it afterwards; nothing is
// kept between uses. GUI thread only: it reads the directions model, which
// belongs to that thread, and the tool's records under their own locks.

#include <string>
#include <vector>

class TDisplaySettingsEx;
class TKolvexPresenter;
class TKolvexThresholds;
class TQZCalibration;
class TQZTool;

namespace plat {
class IColouredText;
class IListBox;
class IStringGrid;
class ITextControl;
class WriteResult;
} // namespace plat

namespace plat::qt {
class ReportPage;
struct ReportTable;
} // namespace plat::qt

class TReportGenerator {
public:
    static constexpr int RESULTS_COLUMNS = 11;
    static constexpr int RESULTS_FIXED_ROWS = 2;
    static constexpr int RESULTS_FIXED_COLS = 1;
    static constexpr const char* REPORT_TITLE = "Calibration Verification";
    /// The built-in picture at the foot of every report page.
    static constexpr const char* FOOTER_PICTURE = ":/report/ReportFooter.jpg";
    /// Text and colours of a PASS/FAIL label that passes, and of one that
    /// does not (0x00BBGGRR or the desktop's colours).
    static constexpr unsigned PASS_BACK = 0xFF00000F; // button face
    static constexpr unsigned PASS_FONT = 0xFF000008; // window text
    static constexpr unsigned FAIL_BACK = 0x0000FF;   // red
    static constexpr unsigned FAIL_FONT = 0xFFFFFF;   // white

    /// None is owned; all outlive the generator.
    TReportGenerator(TKolvexPresenter& checkPresenter, const TDisplaySettingsEx& display, TQZTool& tool,
                     const TKolvexThresholds& thresholds);

    /// 11 columns, 2 title rows and 1 title column, and the titles.
    void vSetupResultsGrid(plat::IStringGrid& grid) const;
    /// One row a direction (in name order) with the statistics, coloured
    /// against the thresholds, then the columns sized to their texts; and
    /// the largest azimuth average error and standard deviation over the
    /// directions against their limits in the two labels.
    void vFillResultsGrid(plat::IStringGrid& grid, plat::IColouredText& averageErrorLabel,
                          plat::IColouredText& stdDevLabel) const;
    void vShowStationUsage(plat::ITextControl& label) const;
    /// Serial number, firmware, hardware, flags, calibration checksum and
    /// date; a failure while reading them ends the list where it is.
    void vFillToolList(plat::IListBox& list) const;

    /// The lines of the CSV report: tool information, the PASS/FAIL
    /// summary with the statistics of every direction, and the stations.
    std::vector<std::string> GetCsvReportLines() const;
    /// Writes the CSV report (lines ended by CR LF) in one go: a file that
    /// cannot be written raises plat::EInOutError and an existing one stays
    /// as it was.
    void vWriteCsvReport(const std::string& path) const;
    /// The same write, returning its failure instead of raising it: for a
    /// caller that names the file itself and only adds the reason.
    plat::WriteResult TryWriteCsvReport(const std::string& path) const;
    /// Saves the check data file through the check presenter
    /// (ECheckFileError when it cannot be written).
    void vSaveCheckFile(const std::string& path);

    /// The printable report: the title, the results table as the grid shows
    /// it, the two PASS/FAIL lines, the tool list and the station usage,
    /// and the footer picture.
    void vBuildReport(plat::qt::ReportPage& page) const;
    /// Writes the printable report as a PDF file (plat::EInOutError when it
    /// cannot).
    void vWritePdfReport(const std::string& path) const;

    /// Lines of the tool list, as vFillToolList adds them.
    std::vector<std::string> GetToolLines() const;

    /// What an unset value shows, the calibration date included.
    static constexpr const char* NOT_SET = "-";
    /// The calibration's date "yyyy-mm-dd" as the tool list and the CSV
    /// report show it; NOT_SET when the calibration record carries no date
    /// (no calibration loaded).
    static std::string sGetCalDateText(const TQZCalibration& calibration);

private:
    struct TCell {
        std::string text;
        unsigned colour;
    };
    /// The results grid's cells, row by row (titles first).
    std::vector<std::vector<TCell>> GetResultsCells() const;
    double dErrorLimit() const;
    double dStdDevLimit() const;

    TKolvexPresenter& m_checkPresenter;
    const TDisplaySettingsEx& m_display;
    TQZTool& m_tool;
    const TKolvexThresholds& m_thresholds;
};
