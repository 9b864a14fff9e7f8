#pragma once
// The string grid as the presenters see it: a table of text cells with
// fixed rows and columns, cell colours and font styles, in-cell progress
// bars, columns the operator may move and hide, and the column picker. The
// core codes against this interface; Platform/Qt holds the widget
// (plat::qt::QtStringGrid), Platform/Testing/StringGridFake.h an in-memory grid for
// tests.
//
// Addressing: cells are (col, row). `col` is the data column (the index a
// column had when the grid was set up); it stays with the column's cells
// when the operator moves or hides the column. Where a call or an event
// speaks of a displayed column it says "position": the column's place on
// screen, from 0 at the left. columnAtPosition() and positionOfColumn()
// turn one into the other. Row 0 holds the column titles; the first
// fixedRows() rows and the columns at the first fixedCols() positions are
// fixed: painted as headers, never selected or edited.
//
// Colours use the layout 0x00BBGGRR (red in the low byte); clNone means no
// colour of the cell's own. A few system colours are given by their number
// with the top byte 0xFF and resolve to the desktop's palette.
//
// Every call, and every event, happens on the GUI thread; the Qt grid checks
// every change in debug builds (Platform/Qt/QtGuiThread.h).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

using GridColor = uint32_t;

constexpr GridColor clNone = 0x1FFFFFFF;
constexpr GridColor clBlack = 0x000000;
constexpr GridColor clWhite = 0xFFFFFF;
// System colours (the desktop palette's window, border, highlight and face).
constexpr GridColor clWindow = 0xFF000005;
constexpr GridColor clWindowText = 0xFF000008;
constexpr GridColor clActiveBorder = 0xFF00000A;
constexpr GridColor clHighlight = 0xFF00000D;
constexpr GridColor clHighlightText = 0xFF00000E;
constexpr GridColor clBtnFace = 0xFF00000F;

inline bool isSystemColor(GridColor c) {
    return (c & 0xFF000000u) == 0xFF000000u;
}

// Grid options (a bit set).
enum : unsigned {
    goFixedVertLine = 0x01, ///< vertical lines between fixed cells
    goFixedHorzLine = 0x02, ///< horizontal lines between fixed cells
    goVertLine = 0x04,      ///< vertical lines between data cells
    goHorzLine = 0x08,      ///< horizontal lines between data cells
    goColSizing = 0x10,     ///< the operator may change column widths
    goColMoving = 0x20,     ///< the operator may move columns by their titles
    goRowSelect = 0x40,     ///< whole rows are selected
    goEditing = 0x80,       ///< cells may be edited in place
};

// Font styles of a cell (a bit set).
enum : unsigned { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };

// Cell borders (a bit set).
enum : unsigned { cbLeft = 0x1, cbTop = 0x2, cbRight = 0x4, cbBottom = 0x8 };

enum class HAlign { taLeftJustify, taCenter, taRightJustify };
enum class VAlign { vtaTop, vtaCenter, vtaBottom };

/// The inline editor offered for a cell: plain text, or a number in the
/// user's number format.
enum class EditorType { edNormal, edFloat };

/// How a cell is about to be drawn.
struct CellDrawState {
    bool selected = false;
    bool focused = false;
    bool fixed = false;
};

/// What the cell-colour event may change: the background, the text colour
/// and the text's font style. clNone keeps the grid's own choice.
struct CellLook {
    GridColor brush = clNone;
    GridColor fontColor = clNone;
    unsigned fontStyle = 0;
};

/// The pen of a cell's borders.
struct BorderPen {
    int width = 1;
    GridColor color = clActiveBorder;
};

/// The grid's events. Any of them may be empty. A `position` is a
/// displayed column; `col` a data column.
struct StringGridEvents {
    /// May the cell be edited? Asked before an editor opens (canEdit starts true).
    std::function<void(int position, int row, bool& canEdit)> canEditCell;
    /// May the cell become the current cell? (canSelect starts true)
    std::function<void(int position, int row, bool& canSelect)> selectCell;
    /// The editor kind of the cell (starts as edNormal).
    std::function<void(int position, int row, EditorType& editor)> getEditorType;
    /// The text put into the editor (starts as the cell's text).
    std::function<void(int position, int row, std::string& value)> getEditText;
    /// An edited value: change it, or clear valid to refuse it (the cell
    /// keeps its text). A valid value becomes the cell's text.
    std::function<void(int position, int row, std::string& value, bool& valid)> cellValidate;
    /// The inline editor has closed.
    std::function<void()> editingDone;
    /// Alignment of the cell's text (starts left / centre).
    std::function<void(int position, int row, HAlign& hAlign, VAlign& vAlign)> getAlignment;
    /// Borders of the cell (starts with none of its own) and their pen.
    std::function<void(int position, int row, BorderPen& pen, unsigned& borders)> getCellBorder;
    /// Colours and font of the cell at paint time (starts with the cell's own).
    std::function<void(int position, int row, const CellDrawState& state, CellLook& look)> getCellColor;
    /// The operator takes hold of the column title at a position to move
    /// it; clearing allow keeps the column in place.
    std::function<void(int position, bool& allow)> columnMove;
    /// Follows every columnMove once the operator lets go (from == to when
    /// the column stayed where it was or was dropped on the column picker).
    std::function<void(int fromPosition, int toPosition)> columnMoved;
    /// The column picker has been closed.
    std::function<void()> pickerClosed;
};

/// Order, widths and visibility of the columns, by data column.
struct ColumnStates {
    std::vector<int> order;   ///< order[position] = data column
    std::vector<int> widths;  ///< widths[col]; a hidden column keeps its width
    std::vector<bool> hidden; ///< hidden[col]
};

/// The saved form of column states ("v1;order=2,0,1;width=60,80,40;hidden=1").
std::string columnStatesToText(const ColumnStates& states);
/// Reads a saved text for a grid of colCount columns; throws EConvertError
/// when the text is not one (another version, another column count, an
/// order that is no permutation, a width below 0).
ColumnStates columnStatesFromText(const std::string& text, int colCount);

class IStringGrid {
public:
    virtual ~IStringGrid() = default;

    // Size. New rows and columns are empty; shrinking drops the cells.
    virtual int colCount() const = 0;
    /// Changes the number of columns; the display order becomes the data
    /// order and every column is shown.
    virtual void setColCount(int count) = 0;
    virtual int rowCount() const = 0;
    virtual void setRowCount(int count) = 0;
    virtual int fixedRows() const = 0;
    virtual void setFixedRows(int count) = 0;
    virtual int fixedCols() const = 0;
    virtual void setFixedCols(int count) = 0;

    // Cells, by data column. Out-of-range cells read empty and ignore writes.
    virtual std::string cell(int col, int row) const = 0;
    virtual void setCell(int col, int row, const std::string& text) = 0;
    /// The texts of row 0, one per data column (the column titles).
    virtual void setColumnHeaders(const std::vector<std::string>& titles) = 0;
    virtual GridColor cellColor(int col, int row) const = 0;
    virtual void setCellColor(int col, int row, GridColor color) = 0;
    virtual unsigned fontStyle(int col, int row) const = 0;
    virtual void setFontStyle(int col, int row, unsigned style) = 0;

    /// A progress bar in the cell from min to max; the cell's text (a number)
    /// is its value and is shown on the bar.
    virtual void addProgress(int col, int row, int min, int max) = 0;
    virtual void removeProgress(int col, int row) = 0;
    virtual bool hasProgress(int col, int row) const = 0;
    /// One colour for every in-cell progress bar.
    virtual void setProgressColor(GridColor color) = 0;

    // Column order and visibility.
    /// The data column shown at a position (-1 outside the grid).
    virtual int columnAtPosition(int position) const = 0;
    /// The position of a data column (-1 outside the grid).
    virtual int positionOfColumn(int col) const = 0;
    virtual void moveColumn(int fromPosition, int toPosition) = 0;
    /// Shows the columns in data order again.
    virtual void resetColumnOrder() = 0;
    virtual void hideColumn(int col) = 0;
    virtual void showColumn(int col) = 0;
    virtual bool isColumnHidden(int col) const = 0;
    virtual std::string columnStatesToString() const = 0;
    /// Applies a text of columnStatesToString(); throws EConvertError, and
    /// changes nothing, when the text does not fit this grid.
    virtual void stringToColumnStates(const std::string& text) = 0;

    // Sizes in pixels.
    /// 0 while the column is hidden.
    virtual int colWidth(int col) const = 0;
    /// A width of 0 or less hides the column.
    virtual void setColWidth(int col, int width) = 0;
    virtual int rowHeight(int row) const = 0;
    virtual void setRowHeight(int row, int height) = 0;
    /// Width of the widest text of the column (titles included) plus extra.
    virtual void autoSizeColumn(int col, int extra) = 0;
    /// Row heights from the text height plus extra; with includeFixed the
    /// fixed rows too.
    virtual void autoSizeRows(bool includeFixed, int extra) = 0;
    /// The grid's client area.
    virtual int clientWidth() const = 0;
    virtual int clientHeight() const = 0;

    // Selection, scrolling and editing.
    /// The current row.
    virtual int row() const = 0;
    /// Selects count rows from row on; row becomes the current row.
    virtual void selectRows(int row, int count) = 0;
    /// The first data row in view.
    virtual int topRow() const = 0;
    virtual void setTopRow(int row) = 0;
    /// The first scrollable position in view.
    virtual int leftCol() const = 0;
    virtual void setLeftCol(int position) = 0;
    /// True while an inline editor is open.
    virtual bool editMode() const = 0;
    /// false closes an open editor without taking its text.
    virtual void setEditMode(bool on) = 0;

    // Look.
    virtual unsigned options() const = 0;
    virtual void setOptions(unsigned options) = 0;
    /// The grid's standard look: shaded titles and fixed cells, a soft
    /// selection colour.
    virtual void applyStandardStyle() = 0;
    virtual void setSelectionColor(GridColor color) = 0;
    /// Selected cells mix the selection colour into their own by this
    /// percentage (0: no mixing; the selection colour covers the cell).
    virtual void setSelectionMixer(int percent) = 0;
    /// Rows scrolled by one step of the mouse wheel over the grid.
    virtual void setWheelRows(int rows) = 0;
    virtual void setHideFocusRect(bool hide) = 0;
    /// Repaints the grid.
    virtual void invalidate() = 0;

    // The window holding the grid, and the column picker.
    /// Keeps the grid's window above other windows (or back to normal).
    virtual void setOwnerStayOnTop(bool onTop) = 0;
    /// Sets up the picker: a small window on which the operator drops a
    /// column title to hide the column, and from which he drags it back (or
    /// double-clicks it) to show it again.
    virtual void setupColumnPicker(const std::string& caption, int width, int height) = 0;
    /// Fills the picker with the hidden columns.
    virtual void initColumnPicker() = 0;
    virtual void showColumnPicker() = 0;

    virtual StringGridEvents& events() = 0;
};

} // namespace plat
