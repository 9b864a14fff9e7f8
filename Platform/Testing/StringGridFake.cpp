/*
 * Keeps a string grid in memory for tests: a row-major table of cells with text, colour, font
 * style and an optional progress range, plus column widths, row heights and the hidden flags.
 * Cells are indexed by data column. m_order maps display positions to data columns, and the
 * editing and dragging paths take positions and translate them through columnAtPosition. Event
 * handlers in m_events can veto drags and edits, change the editor text and validate the result.
 * The column picker list only refreshes after setupColumnPicker has given a non-empty caption.
 */
#include "Platform/Testing/StringGridFake.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "Platform/Text.h"

namespace plat {

FakeStringGrid::FakeStringGrid(int cols, int rows) {
    // Columns are set before rows so that the new rows get the right number of cells.
    setColCount(cols);
    setRowCount(rows);
}

bool FakeStringGrid::inside(int col, int row) const {
    return col >= 0 && col < colCount() && row >= 0 && row < rowCount();
}

int FakeStringGrid::clampRow(int row) const {
    // Lower bound is the first non-fixed row, upper bound the last row. With 10 rows and 1 fixed,
    // setTopRow(0) gives 1 and setTopRow(20) gives 9. With no rows the bounds are -1 and 0.
    return std::clamp(row, std::min(m_fixedRows, rowCount() - 1), std::max(rowCount() - 1, 0));
}

// Changing the count shows every column again and resets the display order to 0..n-1. Existing
// widths are kept, and new columns get kDefaultColWidth.
void FakeStringGrid::setColCount(int count) {
    count = std::max(count, 0);
    for (auto& r : m_cells)
        r.resize(count);
    m_widths.resize(count, kDefaultColWidth);
    m_hidden.assign(count, false);
    resetColumnOrder();
    m_leftCol = std::min(m_leftCol, std::max(count - 1, 0));
}

void FakeStringGrid::setRowCount(int count) {
    count = std::max(count, 0);
    // New rows get one cell per current column. The current and top rows are pulled back inside
    // the new count.
    m_cells.resize(count, std::vector<Cell>(colCount()));
    m_rowHeights.resize(count, kDefaultRowHeight);
    m_row = std::min(m_row, std::max(count - 1, 0));
    m_topRow = std::min(m_topRow, std::max(count - 1, 0));
}

void FakeStringGrid::setFixedRows(int count) {
    m_fixedRows = std::max(count, 0);
}
void FakeStringGrid::setFixedCols(int count) {
    m_fixedCols = std::max(count, 0);
}

std::string FakeStringGrid::cell(int col, int row) const {
    return inside(col, row) ? m_cells[row][col].text : "";
}

void FakeStringGrid::setCell(int col, int row, const std::string& text) {
    if (inside(col, row))
        m_cells[row][col].text = text;
}

void FakeStringGrid::setColumnHeaders(const std::vector<std::string>& titles) {
    // Headers go into row 0 by data column. Titles beyond the column count are dropped by setCell.
    for (size_t c = 0; c < titles.size(); ++c)
        setCell(static_cast<int>(c), 0, titles[c]);
}

GridColor FakeStringGrid::cellColor(int col, int row) const {
    return inside(col, row) ? m_cells[row][col].color : clNone;
}

void FakeStringGrid::setCellColor(int col, int row, GridColor color) {
    if (inside(col, row))
        m_cells[row][col].color = color;
}

unsigned FakeStringGrid::fontStyle(int col, int row) const {
    return inside(col, row) ? m_cells[row][col].style : 0;
}

void FakeStringGrid::setFontStyle(int col, int row, unsigned style) {
    if (inside(col, row))
        m_cells[row][col].style = style;
}

void FakeStringGrid::addProgress(int col, int row, int min, int max) {
    if (!inside(col, row))
        return;
    Cell& c = m_cells[row][col];
    c.progress = true;
    c.min = min;
    c.max = max;
}

void FakeStringGrid::removeProgress(int col, int row) {
    if (inside(col, row))
        m_cells[row][col].progress = false;
}

bool FakeStringGrid::hasProgress(int col, int row) const {
    return inside(col, row) && m_cells[row][col].progress;
}

int FakeStringGrid::columnAtPosition(int position) const {
    // Maps a display position to the data column shown there, or -1 outside the range.
    return position >= 0 && position < colCount() ? m_order[position] : -1;
}

int FakeStringGrid::positionOfColumn(int col) const {
    const auto it = std::find(m_order.begin(), m_order.end(), col);
    return it == m_order.end() ? -1 : static_cast<int>(it - m_order.begin());
}

void FakeStringGrid::moveColumn(int fromPosition, int toPosition) {
    const int n = colCount();
    if (fromPosition < 0 || fromPosition >= n || toPosition < 0 || toPosition >= n)
        return;
    // Erase, then insert at the target: order [0,1,2,3] with moveColumn(0,2) becomes [1,2,0,3].
    const int col = m_order[fromPosition];
    m_order.erase(m_order.begin() + fromPosition);
    m_order.insert(m_order.begin() + toPosition, col);
}

void FakeStringGrid::resetColumnOrder() {
    m_order.resize(colCount());
    std::iota(m_order.begin(), m_order.end(), 0);
}

void FakeStringGrid::hideColumn(int col) {
    if (col >= 0 && col < colCount())
        m_hidden[col] = true;
    // The picker list is refreshed only once a caption has been set.
    if (!pickerCaption.empty())
        initColumnPicker();
}

void FakeStringGrid::showColumn(int col) {
    if (col >= 0 && col < colCount())
        m_hidden[col] = false;
    if (!pickerCaption.empty())
        initColumnPicker();
}

bool FakeStringGrid::isColumnHidden(int col) const {
    return col >= 0 && col < colCount() && m_hidden[col];
}

std::string FakeStringGrid::columnStatesToString() const {
    return columnStatesToText(ColumnStates{m_order, m_widths, m_hidden});
}

// Order, widths and hidden flags are replaced together from the parsed text, sized to the current
// column count.
void FakeStringGrid::stringToColumnStates(const std::string& text) {
    ColumnStates states = columnStatesFromText(text, colCount());
    m_order = std::move(states.order);
    m_widths = std::move(states.widths);
    m_hidden = std::move(states.hidden);
}

int FakeStringGrid::colWidth(int col) const {
    // A hidden column reports width 0, but its stored width is kept, so showColumn brings it back
    // at the old width.
    if (col < 0 || col >= colCount() || m_hidden[col])
        return 0;
    return m_widths[col];
}

void FakeStringGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= colCount())
        return;
    // A width of zero or less hides the column instead of storing the width.
    if (width <= 0)
        hideColumn(col);
    else
        m_widths[col] = width;
}

int FakeStringGrid::rowHeight(int row) const {
    return row >= 0 && row < rowCount() ? m_rowHeights[row] : 0;
}

void FakeStringGrid::setRowHeight(int row, int height) {
    if (row >= 0 && row < rowCount())
        m_rowHeights[row] = std::max(height, 0);
}

void FakeStringGrid::autoSizeColumn(int col, int extra) {
    if (col < 0 || col >= colCount())
        return;
    size_t widest = 0;
    for (const auto& r : m_cells)
        widest = std::max(widest, utf8Length(r[col].text));
    // Width counts UTF-8 characters over every row, header included. A widest text of 12
    // characters gives 12 * kCharWidth + extra.
    m_widths[col] = static_cast<int>(widest) * kCharWidth + extra;
}

void FakeStringGrid::autoSizeRows(bool includeFixed, int extra) {
    for (int r = includeFixed ? 0 : m_fixedRows; r < rowCount(); ++r) {
        int lines = 1;
        for (const Cell& c : m_cells[r])
            lines = std::max(lines, 1 + static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n')));
        m_rowHeights[r] = lines * kLineHeight + extra;
    }
}

void FakeStringGrid::selectRows(int row, int count) {
    // Only the current row moves. count is only checked to be positive.
    if (count > 0 && row >= 0 && row < rowCount())
        m_row = row;
}

void FakeStringGrid::setTopRow(int row) {
    m_topRow = clampRow(row);
}

void FakeStringGrid::setLeftCol(int position) {
    // Clamps the first scrolled column between the first non-fixed position and the last position,
    // as clampRow does for rows.
    m_leftCol = std::clamp(position, std::min(m_fixedCols, colCount() - 1), std::max(colCount() - 1, 0));
}

void FakeStringGrid::setupColumnPicker(const std::string& caption, int width, int height) {
    pickerCaption = caption;
    pickerWidth = width;
    pickerHeight = height;
}

void FakeStringGrid::initColumnPicker() {
    pickerColumns.clear();
    for (int c = 0; c < colCount(); ++c)
        if (m_hidden[c])
            pickerColumns.push_back(c);
}

void FakeStringGrid::dragColumn(int fromPosition, int toPosition) {
    bool allow = true;
    if (m_events.columnMove)
        m_events.columnMove(fromPosition, allow);
    // A veto, or a drag from or into the fixed columns, turns the move into a no-op. columnMoved
    // still fires, with equal positions.
    if (!allow || fromPosition < m_fixedCols || toPosition < m_fixedCols)
        toPosition = fromPosition;
    moveColumn(fromPosition, toPosition);
    if (m_events.columnMoved)
        m_events.columnMoved(fromPosition, toPosition);
}

bool FakeStringGrid::beginEdit(int position, int row) {
    // Editing needs the goEditing option and a cell outside the fixed rows and columns. position
    // is a display position, checked against the grid size.
    if (!(m_options & goEditing) || row < m_fixedRows || position < m_fixedCols || !inside(position, row))
        return false;
    bool canEdit = true;
    if (m_events.canEditCell)
        m_events.canEditCell(position, row, canEdit);
    if (!canEdit)
        return false;
    editorType = EditorType::edNormal;
    if (m_events.getEditorType)
        m_events.getEditorType(position, row, editorType);
    // The editor starts from the data column shown at that position. getEditText may replace that
    // text.
    editorText = cell(columnAtPosition(position), row);
    if (m_events.getEditText)
        m_events.getEditText(position, row, editorText);
    m_editMode = true;
    m_editCol = position;
    m_editRow = row;
    return true;
}

void FakeStringGrid::endEdit(const std::string& value) {
    if (!m_editMode)
        return;
    std::string text = value;
    bool valid = true;
    std::exception_ptr error;
    try {
        if (m_events.cellValidate)
            m_events.cellValidate(m_editCol, m_editRow, text, valid);
        if (valid)
            setCell(columnAtPosition(m_editCol), m_editRow, text);
    } catch (...) {
        error = std::current_exception();
    }
    // The editor closes whatever the validation did, as the widget's does.
    m_editMode = false;
    if (m_events.editingDone)
        m_events.editingDone();
    if (error)
        std::rethrow_exception(error);
}

} // namespace plat
