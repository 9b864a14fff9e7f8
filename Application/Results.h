#pragma once
// The "Results" window: the statistics of every direction against the
// thresholds, the largest azimuth average error and standard deviation
// with PASS or FAIL, the tool and the station usage, filled once from a
// report generator when the window is made (it does not follow later
// changes). Its buttons preview and print the report (and export it as a
// PDF from the preview), export the CSV report and save the check data
// file; their file dialogs open in the survey folder, beside the check data
// file.
//
// GUI thread only. The generator is not owned and outlives the window. The
// button handlers raise what the generator raises (tests call them
// directly); the buttons run them under a guard that shows the message.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QListWidget;
class QPrintPreviewDialog;
class QPushButton;
class TReportGenerator;

namespace plat::qt {
class QtStringGrid;
}

class TResults : public QDialog {
public:
    static constexpr const char* CSV_DIALOG_TITLE = "Export Direction Data";
    static constexpr const char* CSV_DIALOG_FILTER = "CSV (*.csv)|*.csv|All Files (*.*)|*.*";
    static constexpr const char* DATA_DIALOG_TITLE = "Kolvex Data";
    static constexpr const char* DATA_DIALOG_FILTER = "KolvexData (*.qzcal)|*.qzcal";

    /// surveyFolder: where the file dialogs open (empty: the platform's
    /// choice).
    TResults(QWidget* owner, TReportGenerator& generator, std::string surveyFolder = {});
    ~TResults() override;

    /// Shows the report's print preview modally.
    void CreateReportButtonClick();
    /// The report's print preview, not yet shown.
    std::unique_ptr<QPrintPreviewDialog> CreateReportPreview();
    /// Asks for a file name (offering a dated name ending "-RESULTS.csv")
    /// and writes the CSV report there.
    void ExportCsvBtnClick();
    /// Asks for a check data file name and saves the check there.
    void SaveDataBtnClick();
    void DoneBtnClick();

    /// The name offered for the CSV report.
    static std::string sDefaultCsvName();

    plat::qt::QtStringGrid* ResultsGrid = nullptr;
    QListWidget* ToolList = nullptr;
    QLabel* MaxAveErrLabel = nullptr;
    QLabel* MaxStdDevLabel = nullptr;
    QLabel* StationsCountLabel = nullptr;
    QPushButton* CreateReportButton = nullptr;
    QPushButton* ExportCsvBtn = nullptr;
    QPushButton* SaveDataBtn = nullptr;
    QPushButton* DoneBtn = nullptr;

private:
    void vBuildControls();
    void vGuarded(const std::function<void()>& handler);

    TReportGenerator& m_generator;
    const std::string m_surveyFolder;
};
