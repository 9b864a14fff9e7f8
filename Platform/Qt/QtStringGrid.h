#pragma once
// The string grid on Qt: a widget holding a table view over our own table
// model, so a survey of many thousand rows costs no widget per cell. The
// column header shows the fixed rows and lets the operator size and move
// columns (the header's own section moves: cells stay keyed by data
// column); the columns at the fixed positions stay in view while the rest
// scroll sideways (a second view over the same model lies on top of them).
// Cells are painted by one delegate: colours, font styles, the selection
// colour mixed into the cell's own, borders, in-cell progress bars. A
// right click on the header offers to hide a column or to open the column
// picker; dragging a title off the header onto the picker hides its column.
//
// An exception thrown by an event handler is not let through Qt's own
// frames: the grid hands it to its error handler, by default rethrowing it
// from the event loop, where the program's last-resort handler shows it.
//
// The widget and every call belong to the GUI thread.

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/StringGrid.h"

class QTableView;
class QHeaderView;

namespace plat::qt {

class StringGridModel;
class QtColumnPicker;
class GridView;
class GridHeader;
class GridDelegate;

class QtStringGrid : public QWidget, public IStringGrid {
public:
    explicit QtStringGrid(QWidget* parent = nullptr);
    ~QtStringGrid() override;

    int colCount() const override;
    void setColCount(int count) override;
    int rowCount() const override;
    void setRowCount(int count) override;
    int fixedRows() const override;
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
    void setProgressColor(GridColor color) override;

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
    int clientWidth() const override;
    int clientHeight() const override;

    int row() const override;
    void selectRows(int row, int count) override;
    int topRow() const override;
    void setTopRow(int row) override;
    int leftCol() const override;
    void setLeftCol(int position) override;
    bool editMode() const override;
    void setEditMode(bool on) override;

    unsigned options() const override { return m_options; }
    void setOptions(unsigned options) override;
    void applyStandardStyle() override;
    void setSelectionColor(GridColor color) override;
    void setSelectionMixer(int percent) override;
    void setWheelRows(int rows) override;
    void setHideFocusRect(bool hide) override;
    void invalidate() override;

    void setOwnerStayOnTop(bool onTop) override;
    void setupColumnPicker(const std::string& caption, int width, int height) override;
    void initColumnPicker() override;
    void showColumnPicker() override;

    StringGridEvents& events() override { return m_events; }

    /// Receives the exceptions of event handlers (default: rethrown from
    /// the event loop). Empty restores the default.
    void setErrorHandler(std::function<void(std::exception_ptr)> handler);

    // The parts, for windows that lay the grid out and for tests.
    QTableView* view() const;
    /// The view over the fixed columns.
    QTableView* fixedColumnsView() const;
    QHeaderView* header() const;
    /// Null until setupColumnPicker().
    QtColumnPicker* columnPicker() const { return m_picker; }
    StringGridModel& model() const { return *m_model; }
    /// The grid's colour for a colour value (system colours from the palette).
    QColor toQColor(GridColor color) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class StringGridModel;
    friend class GridView;
    friend class GridHeader;
    friend class GridDelegate;
    friend class QtColumnPicker;

    struct Look {
        GridColor selection = clHighlight;
        int mixPercent = 0;
        bool hideFocusRect = false;
        GridColor progress = 0x3CB371; // a calm green
        GridColor fixed = clBtnFace;
        bool standard = false;
    };

    // Questions of the model, the views and the delegate.
    bool isFixedCell(int position, int row) const;
    Qt::Alignment alignment(int col, int row);
    bool canSelect(int col, int row);
    bool canEdit(int col, int row);
    void paintCell(QPainter& painter, const QRect& rect, int col, int row, bool selected, bool focused);
    void commitEdit(int col, int row, const QString& text);
    void editorClosed();
    void reportError(std::exception_ptr error);

    // Column model.
    void columnDragStarted(int position, bool& allow);
    void columnDragEnded(int fromPosition, int toPosition);
    void sectionMovedByOperator(int fromPosition, int toPosition);
    void pickerClosed();
    /// Lays the fixed-columns view over the main view's first columns.
    void syncFixedColumns();
    int fixedColumnsWidth() const;
    int firstScrollablePosition() const;
    int textWidth(const std::string& text, unsigned style, bool header) const;
    /// The header's height from the fixed rows' set heights (natural when none is set).
    void applyHeaderHeight();
    int lineHeight(bool header) const;
    void layoutNow() const;
    void scheduleRepaint(bool headerToo = false);

    std::unique_ptr<StringGridModel> m_model;
    GridView* m_view = nullptr;      // child widget
    GridView* m_fixedView = nullptr; // child of m_view
    GridHeader* m_header = nullptr;
    GridHeader* m_fixedHeader = nullptr;
    GridDelegate* m_delegate = nullptr;
    QtColumnPicker* m_picker = nullptr; // child window, null until set up
    StringGridEvents m_events;
    std::function<void(std::exception_ptr)> m_errorHandler;
    Look m_look;
    unsigned m_options = 0;
    int m_fixedCols = 0;
    int m_wheelRows = 3;
    std::vector<int> m_hiddenWidths;               // width a hidden column had, by data column
    std::vector<int> m_fixedRowHeights;            // set heights of the fixed rows (0: natural)
    mutable std::vector<int> m_asciiWidths[2][16]; // [header?][style]: advance of each ASCII character
    bool m_repaintPending = false;
    bool m_headerDirty = false;
    bool m_syncing = false;
};

} // namespace plat::qt
