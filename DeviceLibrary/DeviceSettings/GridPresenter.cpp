/*
 * Connects a platform string grid to a derived presenter. The constructor binds the grid's events
 * to lambdas. These turn a displayed position into a data column with columnAtPosition() where a
 * pure virtual wants one, and forward to the derived presenter. vInitGrid() builds the columns
 * from m_columnTitles, restores or auto-sizes the column states and ends with the first
 * vRefresh(). vRefresh() runs the header and pre-refresh hooks, then rebuilds only when forced or
 * asked, keeps the scroll position and re-sizes. The destructor clears every event it may have
 * bound before it saves the column states, because each bound lambda captures this.
 */
#include "DeviceLibrary/DeviceSettings/GridPresenter.h"

#include <exception>

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "Platform/Controls.h"
#include "Platform/IniFile.h"
#include "Platform/Regex.h"

namespace {

// Extra amounts handed to autoSizeColumn() and autoSizeRows() on top of the fitted size.
constexpr int kAutoSizeColExtra = 3;
constexpr int kAutoSizeRowExtra = 2;
// Passed to setSelectionMixer() and setWheelRows() in vInitGrid().
constexpr int kSelectionMixPercent = 50;
constexpr int kWheelRows = 5;
// Caption and size of the column picker, given to the grid in the constructor.
constexpr const char* kPickerCaption = "Drag here to hide columns...";
constexpr int kPickerWidth = 250;
constexpr int kPickerHeight = 350;

/// A number, optionally with a "/100" or "/30" suffix and a length or
/// temperature unit; the point stands for any decimal separator.
const plat::Regex& numberPattern() {
    // A function-local static, so it is built once on first use and shared by every presenter.
    // Every group is optional, so an empty cell also fully matches and is right-justified by
    // onGetAlignment().
    static const plat::Regex re("^(-)?([0-9]*)(.[0-9]*)?(/100|/30)?( (m|ft|(\xC2\xB0(C|F)?)))?$");
    return re;
}

/// A time of day, optionally after a date.
const plat::Regex& timePattern() {
    // Minutes and seconds are held to 00–59 by [0-5], hours to any two digits: "12:05:30" matches,
    // "12:60:00" does not.
    static const plat::Regex re(
        "^([0-9][0-9]-[0-9][0-9]-[0-9][0-9] )?([0-9][0-9]):([0-5][0-9]):([0-5][0-9])$");
    return re;
}

void logWarning(const std::string& text) {
    // With no software log the warning is dropped without any other effect.
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogWarning(text, __FILE__, __LINE__);
}

} // namespace

// Only a reference to the grid is kept, so the grid must outlive this object; the destructor still
// uses it.
TGridPresenter::TGridPresenter(plat::IStringGrid& grid) : m_grid(grid) {
    bindGridEvents();
    m_grid.applyStandardStyle();
    m_grid.setupColumnPicker(kPickerCaption, kPickerWidth, kPickerHeight);
}

// getCellColor is cleared even when bindCellColorEvent() was never called; clearing an unbound
// slot does no harm. Nothing may escape a destructor, so a std::exception from saving is logged
// and any other exception is dropped.
TGridPresenter::~TGridPresenter() {
    plat::StringGridEvents& events = m_grid.events();
    events.canEditCell = nullptr;
    events.selectCell = nullptr;
    events.getEditorType = nullptr;
    events.getEditText = nullptr;
    events.cellValidate = nullptr;
    events.editingDone = nullptr;
    events.getAlignment = nullptr;
    events.getCellBorder = nullptr;
    events.getCellColor = nullptr;
    events.columnMove = nullptr;
    events.columnMoved = nullptr;
    events.pickerClosed = nullptr;
    if (!hasColumnStatesStore())
        return;
    try {
        plat::IniFile(m_settingsPath)
            .writeString(kColumnStatesSection, m_gridKey, m_grid.columnStatesToString());
    } catch (const std::exception& e) {
        logWarning("Grid column states not saved: " + std::string(e.what()));
    } catch (...) {
    }
}

// Only the editor, edit-text and validation events pass a data column to the derived presenter.
// Edit and select checks, alignment and borders receive the displayed position, and the on*
// handlers convert it where they need to.
void TGridPresenter::bindGridEvents() {
    plat::StringGridEvents& events = m_grid.events();
    events.canEditCell = [this](int position, int row, bool& canEdit) {
        onCanEditCell(position, row, canEdit);
    };
    events.selectCell = [this](int position, int row, bool& canSelect) {
        onSelectCell(position, row, canSelect);
    };
    events.getEditorType = [this](int position, int row, plat::EditorType& editor) {
        vGetEditorType(m_grid, m_grid.columnAtPosition(position), row, editor);
    };
    events.getEditText = [this](int position, int row, std::string& value) {
        vGetEditorProp(m_grid, m_grid.columnAtPosition(position), row, value);
    };
    events.cellValidate = [this](int position, int row, std::string& value, bool& valid) {
        vCellEdited(m_grid, m_grid.columnAtPosition(position), row, value, valid);
    };
    events.editingDone = [this] {
        // Edit mode is switched off before the refresh, because vRefresh() returns before
        // rebuilding while editMode() is still set.
        m_grid.setEditMode(false);
        vRefresh(false);
    };
    events.getAlignment = [this](int position, int row, plat::HAlign& hAlign, plat::VAlign& vAlign) {
        onGetAlignment(position, row, hAlign, vAlign);
    };
    events.getCellBorder = [this](int position, int row, plat::BorderPen& pen, unsigned& borders) {
        onGetCellBorder(position, row, pen, borders);
    };
    // While a column is dragged its window stays in front, so that the
    // column picker can be reached.
    events.columnMove = [this](int, bool&) { m_grid.setOwnerStayOnTop(true); };
    events.columnMoved = [this](int, int) { m_grid.setOwnerStayOnTop(false); };
    events.pickerClosed = [this] { m_grid.setOwnerStayOnTop(false); };
}

void TGridPresenter::bindCellColorEvent() {
    // Bound only on request, so a presenter that does not colour cells leaves the grid's own
    // drawing alone. Note that row comes before position in vGetCellColor's arguments.
    m_grid.events().getCellColor = [this](int position, int row, const plat::CellDrawState& state,
                                          plat::CellLook& look) {
        vGetCellColor(m_grid, row, position, state, look);
    };
}

void TGridPresenter::setColumnStatesStore(const std::string& settingsPath, const std::string& gridKey) {
    m_settingsPath = settingsPath;
    m_gridKey = gridKey;
}

// For example, a path "a.i" of size 3 with any key still counts as no store.
bool TGridPresenter::hasColumnStatesStore() const {
    // A path of three characters or fewer counts as none; without a key
    // there is no entry to read or write.
    return m_settingsPath.size() > 3 && !m_gridKey.empty();
}

// The column count comes from m_columnTitles, so the derived constructor must append every title
// before calling this.
void TGridPresenter::vInitGrid() {
    m_grid.setSelectionMixer(kSelectionMixPercent);
    m_grid.setWheelRows(kWheelRows);
    m_grid.setOptions(plat::goFixedVertLine | plat::goFixedHorzLine | plat::goColSizing | plat::goColMoving |
                      plat::goRowSelect);
    m_grid.setHideFocusRect(true);

    if (m_grid.rowCount() < 1)
        m_grid.setRowCount(2); // row 0 carries the titles
    m_grid.setColCount(static_cast<int>(m_columnTitles.size()));
    m_grid.setColumnHeaders(m_columnTitles);
    m_grid.resetColumnOrder();

    // saved stays empty when there is no store, when reading throws, or when the file has no entry
    // for the key; in each case the columns are auto-sized instead. A saved string that fails to
    // parse is logged and leaves the columns in the order resetColumnOrder() gave them.
    std::string saved;
    if (hasColumnStatesStore()) {
        try {
            saved = plat::IniFile(m_settingsPath).readString(kColumnStatesSection, m_gridKey, "");
        } catch (const std::exception& e) {
            logWarning("Grid column states not read: " + std::string(e.what()));
        }
    }
    if (saved.empty()) {
        autoSizeColumns();
    } else {
        try {
            m_grid.stringToColumnStates(saved);
        } catch (const std::exception& e) {
            logWarning("Grid column states ignored: " + std::string(e.what()));
        }
    }

    m_grid.initColumnPicker();
    // Whatever row count the grid had, it ends with the header and one empty row, and that row is
    // selected. The refresh is not forced, so rows are rebuilt only when bNeedsRebuild() says so.
    m_grid.setRowCount(2);
    m_grid.setFixedRows(1);
    m_grid.selectRows(1, 1);
    vRefresh(false);
}

void TGridPresenter::autoSizeColumns() {
    // Walks grid columns by index, not by displayed position.
    for (int col = 0; col < m_grid.colCount(); ++col)
        if (m_grid.colWidth(col) != 0) // hidden columns stay hidden
            m_grid.autoSizeColumn(col, kAutoSizeColExtra);
}

// The header and pre-refresh hooks run on every call, even while an editor is open; only the
// rebuild and re-layout are skipped.
void TGridPresenter::vRefresh(bool force) {
    vUpdateHeaders();
    vBeforeRefresh();
    if (m_grid.editMode())
        return; // an open inline editor is not disturbed

    // The scroll position is taken before the rebuild and put back only if it still fits. For
    // example, topRow 12 after a rebuild to 8 rows is not restored; 0 needs no restoring.
    const int topRow = m_grid.topRow();
    const int leftCol = m_grid.leftCol();
    if (force || bNeedsRebuild()) {
        vRebuildRows();
        stampUpdate();
    }
    if (topRow > 0 && topRow < m_grid.rowCount())
        m_grid.setTopRow(topRow);
    if (leftCol > 0 && leftCol < m_grid.colCount())
        m_grid.setLeftCol(leftCol);

    m_grid.invalidate();
    autoSizeColumns();
    m_grid.autoSizeRows(true, kAutoSizeRowExtra);
}

void TGridPresenter::vResetRows() {
    // Drops every row after row 1, then empties row 1's cells.
    m_grid.setRowCount(2);
    vClearRow(1);
}

int TGridPresenter::vClearRow(int row) {
    const int cols = m_grid.colCount();
    // Resets text, colour, font style and progress bar of each cell, so a reused row keeps nothing
    // from its last contents.
    for (int col = 0; col < cols; ++col) {
        m_grid.setCell(col, row, "");
        m_grid.setCellColor(col, row, plat::clNone);
        m_grid.setFontStyle(col, row, 0);
        m_grid.removeProgress(col, row);
    }
    return cols;
}

void TGridPresenter::vSetRowIndex(int row, int index) {
    m_rowToIndex[row] = index;
}

void TGridPresenter::vClearRowIndexes() {
    m_rowToIndex.clear();
}

// Row 0 is the header and never maps to a model index. Unrecorded rows also give -1, so callers
// must test for -1 before using the result as an index.
int TGridPresenter::iRowToIndex(int row) const {
    if (row == 0)
        return -1;
    const auto it = m_rowToIndex.find(row);
    return it == m_rowToIndex.end() ? -1 : it->second;
}

int TGridPresenter::iSelectedIndex() const {
    return iRowToIndex(m_grid.row());
}

// For example, "12.5 m" becomes "12.5"; text with no blank is left unchanged.
void TGridPresenter::vCutAtFirstBlank(std::string& text) {
    const size_t blank = text.find(' ');
    if (blank != std::string::npos)
        text.erase(blank);
}

// For example, ("Depth", "m") gives "Depth (m)".
std::string TGridPresenter::sTitleWithUnit(const std::string& title, const std::string& unit) {
    return title + " (" + unit + ")";
}

// Null slots are skipped. alwaysActions are enabled whatever enable is; only the flag groups
// follow it.
void TGridPresenter::vEnableControls(bool enable) {
    for (plat::IEnableable* target : m_enableTargets.flagActions)
        if (target)
            target->setEnabled(enable);
    for (plat::IEnableable* target : m_enableTargets.alwaysActions)
        if (target)
            target->setEnabled(true);
    for (plat::IEnableable* target : m_enableTargets.flagControls)
        if (target)
            target->setEnabled(enable);
}

// Both notifications force a rebuild, bypassing bNeedsRebuild().
void TGridPresenter::vDataChanged() {
    vRefresh(true);
}

void TGridPresenter::vDataReloaded() {
    vRefresh(true);
}

bool TGridPresenter::isFixedCell(int position, int row) const {
    // Compares the displayed position, not the data column, with the fixed column count.
    return row < m_grid.fixedRows() || position < m_grid.fixedCols();
}

// The header row is never editable. If bCanEditCell() returns false, editing is refused whatever
// it wrote into canEdit; if it returns true, canEdit keeps the value it set.
void TGridPresenter::onCanEditCell(int position, int row, bool& canEdit) {
    if (row == 0) {
        canEdit = false;
        return;
    }
    if (!bCanEditCell(m_grid.columnAtPosition(position), canEdit))
        canEdit = false;
}

void TGridPresenter::onSelectCell(int position, int row, bool& canSelect) {
    if (row == 0) {
        canSelect = false;
        return;
    }
    // In row-select mode any non-header cell may be selected. Otherwise only cells whose column
    // grants editing take the selection.
    if (m_grid.options() & plat::goRowSelect) {
        canSelect = true;
        return;
    }
    bool granted = false;
    canSelect = bCanEditCell(m_grid.columnAtPosition(position), granted) && granted;
}

void TGridPresenter::onGetAlignment(int position, int row, plat::HAlign& hAlign, plat::VAlign& vAlign) {
    // Vertical alignment is bottom for every cell, even where the derived presenter sets the
    // horizontal one.
    vAlign = plat::VAlign::vtaBottom;
    // Order of precedence: the derived presenter's choice, then centred fixed cells, then
    // right-justified numbers and times, then left-justified other text. For example, "12.5 m"
    // goes right and "Depth" goes left.
    if (bGetCellOption(position, row, hAlign))
        return;
    if (isFixedCell(position, row)) {
        hAlign = plat::HAlign::taCenter;
        return;
    }
    const std::string text = m_grid.cell(m_grid.columnAtPosition(position), row);
    if (numberPattern().isFullMatch(text) || timePattern().isFullMatch(text))
        hAlign = plat::HAlign::taRightJustify;
    else
        hAlign = plat::HAlign::taLeftJustify;
}

void TGridPresenter::onGetCellBorder(int position, int row, plat::BorderPen& pen, unsigned& borders) {
    // Bits are ORed onto what the grid passes in. Each data cell gains a bottom line and only the
    // last displayed position gains a right line, so fixed cells keep their incoming borders. The
    // pen is set for every cell.
    if (row >= m_grid.fixedRows() && position >= m_grid.fixedCols()) {
        borders |= plat::cbBottom;
        if (position == m_grid.colCount() - 1)
            borders |= plat::cbRight;
    }
    pen.width = 1;
    pen.color = plat::clActiveBorder;
}
