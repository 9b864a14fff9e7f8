#pragma once
// In-memory string grid for tests of the presenters: it keeps cells by data
// column and a display order as the widget does, measures text as 7 pixels
// a character and 16 pixels a line, and lets a test read every setting and
// play the operator (move a column, open an editor).

#include <string>
#include <vector>

#include "Platform/StringGrid.h"

namespace plat {

class FakeStringGrid : public IStringGrid {
public:
    static constexpr int kCharWidth = 7;
    static constexpr int kLineHeight = 16;
    static constexpr int kDefaultColWidth = 64;
    static constexpr int kDefaultRowHeight = 24;

    FakeStringGrid(int cols = 5, int rows = 5);

    int colCount() const override { return static_cast<int>(m_widths.size()); }
    void setColCount(int count) override;
    int rowCount() const override { return static_cast<int>(m_cells.size()); }
    void setRowCount(int count) override;
    int fixedRows() const override { return m_fixedRows; }
    void setFixedRows(int count) override;
    int fixedCols() const override { return m_fixedCols; }
    void setFixedCols(int count) override;

    std::string cell(int col, int row) const override;
    void setCell(int col, int row, const std::string& text) override;
    void setColumnHeaders(const std::vector<std::string>& titles) override;
    GridColor cellColor(int col, int row) const override;
    void setCellColor(int col, int row, GridColor color) override;
    unsigned fontStyle(int col, int row) const override;
    void setFontStyle(int col, int row, unsigned style) override;
    void addProgress(int col, int row, int min, int max) override;
    void removeProgress(int col, int row) override;
    bool hasProgress(int col, int row) const override;
    void setProgressColor(GridColor color) override { progressColor = color; }

    int columnAtPosition(int position) const override;
    int positionOfColumn(int col) const override;
    void moveColumn(int fromPosition, int toPosition) override;
    void resetColumnOrder() override;
    void hideColumn(int col) override;
    void showColumn(int col) override;
    bool isColumnHidden(int col) const override;
    std::string columnStatesToString() const override;
    void stringToColumnStates(const std::string& text) override;

    int colWidth(int col) const override;
    void setColWidth(int col, int width) override;
    int rowHeight(int row) const override;
    void setRowHeight(int row, int height) override;
    void autoSizeColumn(int col, int extra) override;
    void autoSizeRows(bool includeFixed, int extra) override;
    int clientWidth() const override { return gridWidth; }
    int clientHeight() const override { return gridHeight; }

    int row() const override { return m_row; }
    void selectRows(int row, int count) override;
    int topRow() const override { return m_topRow; }
    void setTopRow(int row) override;
    int leftCol() const override { return m_leftCol; }
    void setLeftCol(int position) override;
    bool editMode() const override { return m_editMode; }
    void setEditMode(bool on) override { m_editMode = on; }

    unsigned options() const override { return m_options; }
    void setOptions(unsigned options) override { m_options = options; }
    void applyStandardStyle() override { standardStyle = true; }
    void setSelectionColor(GridColor color) override { selectionColor = color; }
    void setSelectionMixer(int percent) override { selectionMixer = percent; }
    void setWheelRows(int rows) override { wheelRows = rows; }
    void setHideFocusRect(bool hide) override { hideFocusRect = hide; }
    void invalidate() override { ++invalidations; }

    void setOwnerStayOnTop(bool onTop) override { ownerOnTop = onTop; }
    void setupColumnPicker(const std::string& caption, int width, int height) override;
    void initColumnPicker() override;
    void showColumnPicker() override { pickerShown = true; }

    StringGridEvents& events() override { return m_events; }

    // The operator's hand, through the events as the widget raises them.
    /// Drags the column at fromPosition to toPosition.
    void dragColumn(int fromPosition, int toPosition);
    /// Opens an editor on the cell when the grid allows it; false if refused.
    bool beginEdit(int position, int row);
    /// Types a value into the open editor and closes it.
    void endEdit(const std::string& value);

    // What the grid was told, for tests to read.
    bool standardStyle = false;
    GridColor selectionColor = clHighlight;
    GridColor progressColor = clHighlight;
    int selectionMixer = 0;
    int wheelRows = 3;
    bool hideFocusRect = false;
    int invalidations = 0;
    bool ownerOnTop = false;
    std::string pickerCaption;
    int pickerWidth = 0;
    int pickerHeight = 0;
    bool pickerShown = false;
    /// Data columns the picker lists (the hidden ones at its last init).
    std::vector<int> pickerColumns;
    int gridWidth = 800;
    int gridHeight = 400;
    /// The value the editor showed when it opened.
    std::string editorText;
    EditorType editorType = EditorType::edNormal;

private:
    struct Cell {
        std::string text;
        GridColor color = clNone;
        unsigned style = 0;
        bool progress = false;
        int min = 0;
        int max = 100;
    };
    bool inside(int col, int row) const;
    int clampRow(int row) const;

    std::vector<std::vector<Cell>> m_cells; // [row][col]
    std::vector<int> m_order;               // [position] = col
    std::vector<int> m_widths;              // [col], kept while hidden
    std::vector<bool> m_hidden;             // [col]
    std::vector<int> m_rowHeights;          // [row]
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    int m_row = 1;
    int m_topRow = 1;
    int m_leftCol = 1;
    bool m_editMode = false;
    int m_editCol = -1;
    int m_editRow = -1;
    unsigned m_options = 0;
    StringGridEvents m_events;
};

} // namespace plat
