/*
 * Builds the results dialog, then has the report generator fill its grid, verdict labels, tool
 * list and station count through platform adapters that wrap those widgets. Each button runs its
 * handler through vGuarded, so generator errors show as a message box. The report preview, CSV
 * export and data save all hand their file dialogs the survey folder, and all real work is done by
 * the generator.
 */
#include "Application/Results.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "Application/Check/KolvexDirections.h"
#include "Application/ReportGenerator.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Qt/QtGauge.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtTextControl.h"
#include "Platform/Qt/ReportPage.h"
#include "Platform/Qt/QtFormParts.h"

namespace {

using plat::qt::makeButton;

constexpr const char* CAPTION = "Results";
// The initial text of both verdict labels, before the generator fills them.
constexpr const char* VERDICT_CAPTION = "PASS/FAIL 0.00";

// A centred, bold 16-pixel label with a 4-pixel margin; the parent widget owns it through Qt's
// parent-child tree.
QLabel* makeVerdictLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(VERDICT_CAPTION, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(4);
    QFont font = label->font();
    font.setBold(true);
    font.setPixelSize(16);
    label->setFont(font);
    return label;
}

} // namespace

// vBuildControls must run first: the fill calls below wrap the widget pointers it creates, and
// those pointers are still null before it runs.
TResults::TResults(QWidget* owner, TReportGenerator& generator, std::string surveyFolder)
    : QDialog(owner), m_generator(generator), m_surveyFolder(std::move(surveyFolder)) {
    vBuildControls();
    m_generator.vSetupResultsGrid(*ResultsGrid);
    // The adapters are locals that wrap the label pointers only for the duration of the fill call.
    plat::qt::QtColouredText averageError(MaxAveErrLabel);
    plat::qt::QtColouredText stdDev(MaxStdDevLabel);
    m_generator.vFillResultsGrid(*ResultsGrid, averageError, stdDev);
    plat::qt::QtListBox toolList(ToolList);
    m_generator.vFillToolList(toolList);
    plat::qt::QtTextControl stations(StationsCountLabel);
    m_generator.vShowStationUsage(stations);
}

TResults::~TResults() = default;

void TResults::vBuildControls() {
    setObjectName("Results");
    setWindowTitle(CAPTION);
    // Gives a tool window whose title bar carries a close button, with no minimise or maximise.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    ResultsGrid = new plat::qt::QtStringGrid(this);
    ResultsGrid->setObjectName("ResultsGrid");
    // Stretch 1 gives the grid all extra height; the tool group and button row keep their natural
    // heights.
    layout->addWidget(ResultsGrid, 1);

    auto* toolGroup = new QGroupBox("Gyro Tool", this);
    toolGroup->setObjectName("ToolGroupBox");
    auto* toolLayout = new QGridLayout(toolGroup);
    ToolList = new QListWidget(toolGroup);
    ToolList->setObjectName("ToolList");
    // The list spans rows 0 to 2 of column 0, so it runs beside the headings, the verdicts and the
    // station count.
    toolLayout->addWidget(ToolList, 0, 0, 3, 1);
    toolLayout->addWidget(new QLabel("Az Max Ave Error", toolGroup), 0, 1, Qt::AlignCenter);
    toolLayout->addWidget(new QLabel("Az Max Std Dev", toolGroup), 0, 2, Qt::AlignCenter);
    MaxAveErrLabel = makeVerdictLabel(toolGroup, "MaxAveErrLabel");
    MaxStdDevLabel = makeVerdictLabel(toolGroup, "MaxStdDevLabel");
    toolLayout->addWidget(MaxAveErrLabel, 1, 1);
    toolLayout->addWidget(MaxStdDevLabel, 1, 2);
    StationsCountLabel = new QLabel("Station Counts:", toolGroup);
    StationsCountLabel->setObjectName("StationsCountLabel");
    toolLayout->addWidget(StationsCountLabel, 2, 1, 1, 2);
    // Equal stretch on the three columns gives the list a third of the group's width.
    toolLayout->setColumnStretch(0, 1);
    toolLayout->setColumnStretch(1, 1);
    toolLayout->setColumnStretch(2, 1);
    layout->addWidget(toolGroup);

    auto* buttons = new QHBoxLayout;
    CreateReportButton = makeButton(this, "CreateReportButton", "Create Report");
    ExportCsvBtn = makeButton(this, "ExportCsvBtn", "Export Csv Report");
    SaveDataBtn = makeButton(this, "SaveDataBtn", "Save Data");
    DoneBtn = makeButton(this, "DoneBtn", "Done");
    for (QPushButton* button : {CreateReportButton, ExportCsvBtn, SaveDataBtn, DoneBtn})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    // Generator errors from the three working buttons go through vGuarded; Done only closes the
    // dialog, so it is connected directly.
    connect(CreateReportButton, &QPushButton::clicked, this,
            [this] { vGuarded([this] { CreateReportButtonClick(); }); });
    connect(ExportCsvBtn, &QPushButton::clicked, this, [this] { vGuarded([this] { ExportCsvBtnClick(); }); });
    connect(SaveDataBtn, &QPushButton::clicked, this, [this] { vGuarded([this] { SaveDataBtnClick(); }); });
    connect(DoneBtn, &QPushButton::clicked, this, [this] { DoneBtnClick(); });
    resize(900, 460);
}

// EAbort ends the handler with no message; any other std::exception shows its text in an error box
// titled with the caption. Exceptions not derived from std::exception are not caught here.
void TResults::vGuarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const plat::EAbort&) {
    } catch (const std::exception& e) {
        plat::dialogs().messageBox(e.what(), CAPTION, plat::MB_OK | plat::MB_ICONERROR);
    }
}

std::unique_ptr<QPrintPreviewDialog> TResults::CreateReportPreview() {
    plat::qt::ReportPage page;
    // The generator draws the whole report into the local page before the preview is built from
    // it.
    m_generator.vBuildReport(page);
    // The default PDF name is the check file name plus "-REPORT.pdf", offered in the survey
    // folder.
    return page.createPreview(this, TKolvexDirections::sGetCheckFileName("") + "-REPORT.pdf", m_surveyFolder);
}

void TResults::CreateReportButtonClick() {
    // The unique_ptr destroys the preview once the modal exec returns.
    std::unique_ptr<QPrintPreviewDialog> preview = CreateReportPreview();
    preview->exec();
}

std::string TResults::sDefaultCsvName() {
    return TKolvexDirections::sGetCheckFileName("") + "-RESULTS.csv";
}

void TResults::ExportCsvBtnClick() {
    const std::string path = plat::dialogs().getSaveFileName(CSV_DIALOG_TITLE, CSV_DIALOG_FILTER, ".csv",
                                                             sDefaultCsvName(), m_surveyFolder);
    // An empty path writes nothing.
    if (!path.empty())
        m_generator.vWriteCsvReport(path);
}

void TResults::SaveDataBtnClick() {
    TUserResponse response;
    // A false return writes nothing; sFileName is read only after a true return.
    if (response.bGetSaveFileName(DATA_DIALOG_TITLE, DATA_DIALOG_FILTER, "*.qzcal", m_surveyFolder))
        m_generator.vSaveCheckFile(response.sFileName);
}

void TResults::DoneBtnClick() {
    close();
}
