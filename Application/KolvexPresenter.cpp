/*
 * Presents the check model (TKolvexDirections) in the main window's controls, and passes the
 * window's actions and the collection worker's requests on to that model. The constructor builds
 * the model and then a TDirectionGridPresenter that reads it. The vBind methods attach optional
 * controls, kept as QPointer so a destroyed widget is skipped. Every change goes to the model
 * first and is then followed by vRefresh, which runs vRefreshViews through the GUI dispatcher to
 * rebuild the list, restore the selection and fill the editors, labels, results grid and station
 * grid. m_changingList mutes the list's own selection signal while the presenter edits the list,
 * so a refresh does not start another refresh.
 */
#include "Application/KolvexPresenter.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <exception>
#include <utility>

#include "Application/CalRig/CalRigCommand.h"
#include "Application/Check/DirectionGridPresenter.h"
#include "Application/Check/KolvexDirections.h"
#include "Application/Check/KolvexThresholds.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/StringGrid.h"
#include "Platform/Text.h"

namespace {

/// Decimals and significant digits of the direction editors.
constexpr int EDIT_DECIMALS = 2;
constexpr int EDIT_PRECISION = 8;

// Column captions of the results grid's header row, indexed by column, in the same order in which
// vFillResultsGrid writes the values into row 1.
const char* const RESULTS_TITLES[TKolvexPresenter::RESULTS_COLUMNS] = {
    "Average", "Average Error", "Standard Deviation", "Maximum", "Minimum", "Spread"};

// Returns an empty string for a null editor, so the parsers in vApplyEdits always get a string to
// work on.
std::string sText(const QLineEdit* edit) {
    return edit ? edit->text().toStdString() : std::string();
}

} // namespace

// m_directions is created in the initializer list so that it exists before the grid presenter,
// which the body hands a reference to it; the members are declared in the same order.
TKolvexPresenter::TKolvexPresenter(TCollectedData& collectedData, TSettingsManager& settings,
                                   QListWidget* directionsList, plat::IStringGrid& directionGrid)
    : m_settings(settings), m_directionsList(directionsList),
      m_directions(std::make_unique<TKolvexDirections>(collectedData, settings)) {
    m_gridPresenter = std::make_unique<TDirectionGridPresenter>(
        directionGrid, settings,
        [this]() -> std::string {
            // The grid presenter asks for the current direction's name through this callback.
            // Unlike sGetSelectedName, it only reads the list and never changes the selection, so
            // it cannot trigger a selection signal or a refresh.
            if (!m_directionsList)
                return {};
            const QListWidgetItem* item = m_directionsList->currentItem();
            return item ? item->text().toStdString() : std::string();
        },
        *m_directions);
    // Picking another row refreshes all views. The connection captures this and is kept in
    // m_bindings so that the destructor can cut it.
    if (m_directionsList)
        m_bindings.push_back(QObject::connect(m_directionsList, &QListWidget::currentRowChanged, [this](int) {
            // Row changes made by the presenter itself, in vSelectRow and in the rebuild inside
            // vRefreshViews, arrive here with m_changingList set and are ignored. This keeps
            // vRefreshViews from calling itself again through the list's signal.
            if (!m_changingList)
                vRefresh();
        }));
}

TKolvexPresenter::~TKolvexPresenter() {
    // The list and the actions can outlive the presenter, and their connections call lambdas that
    // hold this. Disconnecting each stored connection stops a later signal from reaching a
    // destroyed presenter.
    for (const QMetaObject::Connection& binding : m_bindings)
        QObject::disconnect(binding);
}

void TKolvexPresenter::vBindEdits(QLabel* nameLabel, QLineEdit* azimuthEdit, QLineEdit* dipEdit,
                                  QLineEdit* toolFaceEdit, QLineEdit* countEdit) {
    // Name labels add up across calls, so several labels can show the current name, while each
    // call replaces all four editors, null ones included.
    if (nameLabel)
        m_nameLabels.emplace_back(nameLabel);
    m_azimuthEdit = azimuthEdit;
    m_dipEdit = dipEdit;
    m_toolFaceEdit = toolFaceEdit;
    m_countEdit = countEdit;
}

void TKolvexPresenter::vBindStationUsageLabel(QLabel* label) {
    m_usageLabel = label;
}

void TKolvexPresenter::vBindResultsGrid(plat::IStringGrid* grid) {
    m_resultsGrid = grid;
    if (!grid)
        return;
    // The grid is set up once here: a fixed header row, no fixed column, and the selection drawn
    // in the window colour so a selected cell looks like any other.
    grid->setSelectionColor(plat::clWindow);
    grid->setColCount(RESULTS_COLUMNS);
    grid->setRowCount(RESULTS_ROWS);
    grid->setFixedCols(0);
    grid->setFixedRows(1);
    for (int col = 0; col < RESULTS_COLUMNS; ++col)
        grid->setCell(col, 0, RESULTS_TITLES[col]);
    vSizeResultsGrid(*grid);
}

void TKolvexPresenter::vSizeResultsGrid(plat::IStringGrid& grid) const {
    // Each column gets an equal share of the client width less 2, and the two rows share the
    // height. For a client area 600 wide and 100 high, each column is 98 wide, the header row is
    // 48 high and the value row 50.
    const int width = grid.clientWidth() / RESULTS_COLUMNS - 2;
    for (int col = 0; col < RESULTS_COLUMNS; ++col)
        grid.setColWidth(col, width);
    grid.setRowHeight(0, grid.clientHeight() / RESULTS_ROWS - 2);
    grid.setRowHeight(1, grid.clientHeight() / RESULTS_ROWS);
}

void TKolvexPresenter::vBindActions(QAction* deleteDirection, QAction* addDirection, QAction* deleteStation) {
    struct TBinding {
        QAction* action;
        const char* caption;
        void (TKolvexPresenter::*handler)();
    };
    // Each entry pairs an action with the caption it is given here and the member function it
    // triggers. A null action is skipped. The member pointer is copied into the lambda, so the
    // table can go out of scope.
    const TBinding bindings[] = {
        {deleteDirection, "Delete Direction", &TKolvexPresenter::vDeleteSelectedDirection},
        {addDirection, "Add Direction", &TKolvexPresenter::vAskAndAddDirection},
        {deleteStation, "Delete Station", &TKolvexPresenter::vDeleteSelectedStation}};
    for (const TBinding& b : bindings) {
        if (!b.action)
            continue;
        b.action->setText(b.caption);
        const auto handler = b.handler;
        m_bindings.push_back(
            QObject::connect(b.action, &QAction::triggered, [this, handler] { (this->*handler)(); }));
    }
}

// --- Files ---------------------------------------------------------------------------

void TKolvexPresenter::vSaveDirections(plat::IniFile& ini) {
    m_directions->vSaveDirections(ini);
}

void TKolvexPresenter::vLoadDirections(const plat::IniFile& ini) {
    m_directions->vLoadDirections(ini);
    vRefresh();
}

void TKolvexPresenter::vSaveCheckFile(const std::string& path) {
    // Only building the text touches the model, so only that step runs through plat::invokeOnGui.
    // The static vWriteCheckFileText then writes the file on the calling thread.
    const std::string text = plat::invokeOnGui([this] { return m_directions->sGetCheckFileText(); });
    TKolvexDirections::vWriteCheckFileText(path, text);
}

void TKolvexPresenter::vLoadCheckFile(const std::string& path) {
    m_directions->vLoadCheckFile(path);
    vRefresh();
}

void TKolvexPresenter::vLoadCsvDirections(const std::string& path) {
    // A failing import may already have added rows, so the views are refreshed before the same
    // exception is rethrown. A successful import refreshes once, below.
    try {
        m_directions->iImportCsv(path);
    } catch (...) {
        vRefresh();
        throw;
    }
    vRefresh();
}

void TKolvexPresenter::vAddDefaultDirections() {
    m_directions->vAddDefaultDirections();
    vRefresh();
}

// --- Directions ----------------------------------------------------------------------

void TKolvexPresenter::vSelectRow(int row) {
    // Wraps setCurrentRow in m_changingList so the currentRowChanged handler ignores the change.
    // Callers must have checked that the list exists.
    m_changingList = true;
    m_directionsList->setCurrentRow(row);
    m_changingList = false;
}

std::string TKolvexPresenter::sGetSelectedName() {
    if (!m_directionsList)
        return {};
    // Falls back to row 0 when nothing is selected (row -1) or the row is stale. On an empty list
    // row 0 has no item, so the result is empty. The call also selects that row.
    int i = m_directionsList->currentRow();
    if (i < 0 || i >= m_directionsList->count())
        i = 0;
    vSelectRow(i);
    const QListWidgetItem* item = m_directionsList->item(i);
    return item ? item->text().toStdString() : std::string();
}

void TKolvexPresenter::vAddDirection(const std::string& name, double azimuth) {
    // An empty name, such as sGetSelectedName returns for an empty list, changes nothing and skips
    // the refresh.
    if (name.empty())
        return;
    // A new direction starts with the model's default shot count.
    m_directions->vAddDirection(name, azimuth, TKolvexDirection::DEFAULT_COUNT);
    vRefresh();
}

void TKolvexPresenter::vSetDirection(const std::string& name, int32_t count, double azimuth,
                                     double inclination, double toolFace) {
    if (name.empty())
        return;
    m_directions->vSetDirection(name, azimuth, inclination, toolFace, count);
    vRefresh();
}

void TKolvexPresenter::vDeleteDirection(const std::string& name) {
    if (name.empty())
        return;
    m_directions->vDeleteDirection(name);
    vRefresh();
}

void TKolvexPresenter::vDeleteSelectedDirection() {
    // Deletes the selected direction, or the first one when none is selected. An empty list yields
    // an empty name, which vDeleteDirection ignores.
    vDeleteDirection(sGetSelectedName());
}

void TKolvexPresenter::vAskAndAddDirection() {
    const std::string name = plat::dialogs().inputBox("Direction Name", "Enter name of direction.", "");
    if (!name.empty())
        vAddDirection(name, 0);
}

// Each editor is applied on its own, so text that does not parse skips only that field. value is
// shared, but it is only read right after a successful parse.
void TKolvexPresenter::vApplyEdits() {
    const std::string name = sGetSelectedName();
    double value = 0;
    if (m_azimuthEdit && plat::tryStrToFloat(sText(m_azimuthEdit), value))
        m_directions->vSetAzimuth(name, value);
    // The dip text is parsed by the display settings, which follow the dip or inclination
    // convention. The result is multiplied by RAD_TO_DEG before it is stored, and vRefreshViews
    // multiplies by DEG_TO_RAD before formatting, so the two stay in step.
    if (m_dipEdit)
        m_directions->vSetInclination(name, m_settings.DisplaySettings->dParseInclination(sText(m_dipEdit)) *
                                                TResult::RAD_TO_DEG);
    if (m_toolFaceEdit && plat::tryStrToFloat(sText(m_toolFaceEdit), value))
        m_directions->vSetToolFace(name, value);
    int32_t count = 0;
    // The shot count is parsed as an integer and, like the other fields, is kept unchanged when
    // the text is not a number.
    if (m_countEdit && plat::tryStrToInt(sText(m_countEdit), count))
        m_directions->vSetCount(name, count);
    vRefresh();
}

void TKolvexPresenter::vDeleteSelectedStation() {
    // The station to exclude is given by the station grid's selected index within the current
    // direction.
    m_directions->vExcludeStation(sGetSelectedName(), m_gridPresenter->iSelectedIndex());
    vRefresh();
}

void TKolvexPresenter::vIncludeStation(int32_t timestamp) {
    m_directions->vIncludeStation(sGetSelectedName(), timestamp);
    vRefresh();
}

// --- The collection worker -----------------------------------------------------------

bool TKolvexPresenter::bIsCurrentDirectionComplete() {
    // The name is read inside the lambda, so the list is only touched on the thread that runs the
    // lambda.
    return plat::invokeOnGui([this] { return m_directions->bIsComplete(sGetSelectedName()); });
}

void TKolvexPresenter::vAddLastStation() {
    // Reading the name and adding the station happen in one invokeOnGui call; vRefresh then makes
    // its own hand-over.
    plat::invokeOnGui([this] { m_directions->vAddLastStation(sGetSelectedName()); });
    vRefresh();
}

bool TKolvexPresenter::bAddNewStation(int32_t newerThan) {
    const bool added = plat::invokeOnGui(
        [this, newerThan] { return m_directions->bAddNewStation(sGetSelectedName(), newerThan); });
    // Refreshes only when a station was added, so repeated calls that find nothing new cause no
    // redraw.
    if (added)
        vRefresh();
    return added;
}

std::unique_ptr<TCalRigCommand> TKolvexPresenter::GetRigCommand(const std::string& name) {
    // The direction is copied out inside invokeOnGui, and the command is built from that copy on
    // the calling thread. Count, azimuth, inclination and tool face go to the command in that
    // order.
    const TKolvexDirection direction =
        plat::invokeOnGui([this, &name] { return m_directions->GetDirection(name); });
    return std::make_unique<TCalRigCommand>(direction.iGetCount(), direction.dGetAzimuth(),
                                            direction.dGetInclination(), direction.dGetToolFace());
}

std::string TKolvexPresenter::sGetStationUsage() {
    // Wraps sUsageText in invokeOnGui so a caller on any thread gets the text built from the model
    // there.
    return plat::invokeOnGui([this] { return sUsageText(); });
}

std::string TKolvexPresenter::sUsageText() const {
    const auto [included, total] = m_directions->GetStationUsage();
    // For example, 3 included stations out of 5 give "3 / 5 stations used". With no stations at
    // all the text is "No data.".
    if (total == 0)
        return "No data.";
    return plat::intToStr(included) + " / " + plat::intToStr(total) + " stations used";
}

void TKolvexPresenter::vRefresh() {
    // vRefreshViews runs through the dispatcher's invokeBlocking.
    plat::GuiDispatcher::instance().invokeBlocking([this] { vRefreshViews(); });
}

// --- Views ---------------------------------------------------------------------------

double TKolvexPresenter::dGetGyroTFLimit() const {
    // Without thresholds, the GyroTF of a default-constructed TKolvexThresholds is used. Either
    // way the value is multiplied by RAD_TO_DEG.
    return (m_thresholds ? m_thresholds->GyroTF : TKolvexThresholds().GyroTF) * TResult::RAD_TO_DEG;
}

double TKolvexPresenter::dGetErrorLimit() const {
    // The default limits are in degrees already and are returned as they are; only the thresholds'
    // values are converted.
    return m_thresholds ? m_thresholds->Azimuth.MaxError * TResult::RAD_TO_DEG : DEFAULT_ERROR_LIMIT;
}

double TKolvexPresenter::dGetStdDevLimit() const {
    return m_thresholds ? m_thresholds->Azimuth.MaxStdDev * TResult::RAD_TO_DEG : DEFAULT_STDDEV_LIMIT;
}

void TKolvexPresenter::vRefreshViews() {
    // The usage label is set before the list check, so it updates even when no list is bound.
    if (m_usageLabel)
        m_usageLabel->setText(QString::fromStdString(sUsageText()));
    if (!m_directionsList)
        return;
    // The selected row is saved before the list is cleared and rebuilt from the model's names,
    // then restored if it is still in range, else row 0. With five directions and row 3 selected,
    // deleting one keeps row 3; with row 4 selected, the selection falls back to row 0.
    const int remembered = m_directionsList->currentRow();
    m_changingList = true;
    m_directionsList->clear();
    m_changingList = false;
    if (m_directions->iGetDirectionCount() == 0)
        return; // the other views keep what they show

    std::vector<std::string> names;
    m_directions->vGetNames(names);
    m_changingList = true;
    for (const std::string& name : names)
        m_directionsList->addItem(QString::fromStdString(name));
    m_changingList = false;
    vSelectRow(remembered >= 0 && remembered < m_directionsList->count() ? remembered : 0);

    // A current item exists here, because the list has at least one row and a row was just
    // selected.
    const std::string name = m_directionsList->currentItem()->text().toStdString();
    const TKolvexDirection direction = m_directions->GetDirection(name);
    for (const QPointer<QLabel>& label : m_nameLabels)
        if (label)
            label->setText(QString::fromStdString(direction.sGetName()));

    const TDisplaySettingsEx& display = *m_settings.DisplaySettings;
    // The editors are filled through vSetEditText, so a refresh while the user types keeps the
    // caret near where it was.
    vSetEditText(m_azimuthEdit,
                 TDisplaySettingsEx::sFormatNumber(direction.dGetAzimuth(), EDIT_DECIMALS, EDIT_PRECISION));
    vSetEditText(m_dipEdit, display.sFormatInclination(direction.dGetInclination() * TResult::DEG_TO_RAD,
                                                       EDIT_DECIMALS, EDIT_PRECISION));
    vSetEditText(m_toolFaceEdit,
                 TDisplaySettingsEx::sFormatNumber(direction.dGetToolFace(), EDIT_DECIMALS, EDIT_PRECISION));
    vSetEditText(m_countEdit, direction.sGetCount());

    if (m_resultsGrid)
        vFillResultsGrid(*m_resultsGrid, m_directions->GetResults(name, dGetGyroTFLimit()));
    // The station grid refreshes last, after the selection it reads through the name callback has
    // been restored.
    m_gridPresenter->vRefresh(true);
}

void TKolvexPresenter::vFillResultsGrid(plat::IStringGrid& grid, const TDirectionResults& results) const {
    const TResult& azimuth = results.Azimuth;
    // Only the average error and the standard deviation cells are coloured, each against its limit
    // in degrees.
    if (azimuth.bHasSamples()) {
        grid.setCell(0, 1, azimuth.sGetMean());
        grid.setCell(1, 1, azimuth.sGetAverageError());
        grid.setCellColor(1, 1, azimuth.iGetAverageErrorColor(dGetErrorLimit()));
        grid.setCell(2, 1, azimuth.sGetStdDev());
        grid.setCellColor(2, 1, azimuth.iGetStdDevColor(dGetStdDevLimit()));
        grid.setCell(3, 1, azimuth.sGetMax());
        grid.setCell(4, 1, azimuth.sGetMin());
        grid.setCell(5, 1, azimuth.sGetSpread());
    } else {
        // Without samples, every cell shows the placeholder and both colours are cleared, so
        // colours left from an earlier direction do not stay.
        for (int col = 0; col < RESULTS_COLUMNS; ++col)
            grid.setCell(col, 1, TResult::sPlaceholder());
        grid.setCellColor(1, 1, TResult::COLOR_NONE);
        grid.setCellColor(2, 1, TResult::COLOR_NONE);
    }
    // Resized after each fill, so the columns follow the grid's current size.
    vSizeResultsGrid(grid);
}

void TKolvexPresenter::vSetEditText(QLineEdit* edit, const std::string& text) {
    if (!edit)
        return;
    const QString value = QString::fromStdString(text);
    const int caret = edit->cursorPosition();
    edit->setText(value);
    // For example, with the caret at 7 and new text "12.5" (4 characters), the caret moves to 4.
    // Clearing the selection means a refresh never leaves the editor's text selected.
    edit->setCursorPosition(std::min(caret, static_cast<int>(value.size())));
    edit->deselect();
}
