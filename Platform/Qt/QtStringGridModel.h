#pragma once
// The cells of the Qt string grid, and the table model its views read. The
// grid's fixed rows are shown by the views' column header (one line each),
// so model row r is grid row r + fixedRows; model columns are data columns.
// The model holds no look of its own: alignment, selectability and
// editability come from the grid's events through the grid. GUI thread only.

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/StringGrid.h"

namespace plat::qt {

class QtStringGrid;

class StringGridModel : public QAbstractTableModel {
public:
    struct Cell {
        std::string text;
        GridColor color = clNone;
        uint8_t style = 0;
        bool progress = false;
        int progressMin = 0;
        int progressMax = 100;
    };

    explicit StringGridModel(QtStringGrid& grid);

    int cols() const { return m_cols; }
    int rows() const { return static_cast<int>(m_cells.size()); }
    int fixedRows() const { return m_fixedRows; }
    void setCols(int count);
    void setRows(int count);
    void setFixedRows(int count);

    bool inside(int col, int row) const { return col >= 0 && col < m_cols && row >= 0 && row < rows(); }
    /// The cell, or null outside the grid.
    const Cell* cell(int col, int row) const { return inside(col, row) ? &m_cells[row][col] : nullptr; }
    Cell* cell(int col, int row) { return inside(col, row) ? &m_cells[row][col] : nullptr; }
    /// The fixed rows' texts of a column, one line each.
    QString headerText(int col) const;

    int gridRow(int modelRow) const { return modelRow + m_fixedRows; }
    int modelRow(int gridRow) const { return gridRow - m_fixedRows; }
    /// The header's texts have changed.
    void headerChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int modelRows() const;

    QtStringGrid& m_grid;
    std::vector<std::vector<Cell>> m_cells; // [grid row][data column]
    int m_cols = 0;
    int m_fixedRows = 0;
};

} // namespace plat::qt
