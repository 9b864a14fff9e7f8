/*
 * Keeps every grid row's cells, indexed by grid row then data column, but shows the views only the
 * rows past the fixed ones as model rows; the fixed rows instead become the horizontal header,
 * their texts joined one per line. Size changes go through Qt's reset or insert/remove
 * notifications so attached views stay in step. data(), headerData() and flags() turn a cell's
 * text, colour and style into Qt roles, and ask the grid for alignment, selectability and
 * editability.
 */
#include "Platform/Qt/QtStringGridModel.h"

#include <QFont>
#include <algorithm>

#include "Platform/Qt/QtStringGrid.h"

namespace plat::qt {

StringGridModel::StringGridModel(QtStringGrid& grid) : m_grid(grid) {}

int StringGridModel::modelRows() const {
    // Clamped at zero because the fixed rows may outnumber the stored rows: 2 rows with 3 fixed
    // gives 0 model rows, not -1.
    return std::max(rows() - m_fixedRows, 0);
}

void StringGridModel::setCols(int count) {
    count = std::max(count, 0);
    if (count == m_cols)
        return;
    // A column change resets the whole model rather than inserting columns, so every view re-reads
    // all columns; each stored row is resized to the new count.
    beginResetModel();
    m_cols = count;
    for (auto& r : m_cells)
        r.resize(count);
    endResetModel();
}

void StringGridModel::setRows(int count) {
    count = std::max(count, 0);
    if (count == rows())
        return;
    // Views see only rows past the fixed ones, so the notification counts model rows: with 3 fixed
    // rows, going from 10 to 15 rows inserts model rows 7 to 11.
    const int before = modelRows();
    const int after = std::max(count - m_fixedRows, 0);
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_cells.resize(count, std::vector<Cell>(m_cols));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_cells.resize(count);
        endRemoveRows();
    } else {
        // With the model-row count unchanged the views get no row signal, so the header is told
        // instead that its text may differ.
        m_cells.resize(count, std::vector<Cell>(m_cols)); // only fixed rows came or went
        headerChanged();
    }
}

void StringGridModel::setFixedRows(int count) {
    count = std::max(count, 0);
    if (count == m_fixedRows)
        return;
    // A reset, because changing the fixed-row count shifts which grid row every model row stands
    // for.
    beginResetModel();
    m_fixedRows = count;
    endResetModel();
}

QString StringGridModel::headerText(int col) const {
    QString text;
    // Only the fixed rows that exist are joined, so a grid with fewer rows than fixed rows gives a
    // shorter header.
    for (int r = 0; r < std::min(m_fixedRows, rows()); ++r) {
        if (r)
            text += QLatin1Char('\n');
        text += QString::fromStdString(m_cells[r][col].text);
    }
    return text;
}

void StringGridModel::headerChanged() {
    // Skipped with no columns, where the last section would be -1.
    if (m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : modelRows();
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_cols;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    // The model row is turned into a grid row first; outside the cells cell() gives null and every
    // role is empty.
    const Cell* c = cell(index.column(), gridRow(index.row()));
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return QString::fromStdString(c->text);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid.alignment(index.column(), gridRow(index.row())));
    case Qt::BackgroundRole:
        return c->color == clNone ? QVariant() : QVariant(m_grid.toQColor(c->color));
    case Qt::FontRole: {
        // Style 0 leaves the font unset, so the view falls back to its own.
        if (!c->style)
            return {};
        QFont font = m_grid.font();
        font.setBold(c->style & fsBold);
        font.setItalic(c->style & fsItalic);
        font.setUnderline(c->style & fsUnderline);
        font.setStrikeOut(c->style & fsStrikeOut);
        return font;
    }
    default:
        return {};
    }
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Header roles need at least one fixed row, since colour and style are read from grid row 0.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cols || m_fixedRows == 0 || rows() == 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return headerText(section);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_grid.alignment(section, 0));
    case Qt::BackgroundRole: {
        // The header's colour and style come from the first fixed row only, and its font sets just
        // bold and italic.
        const GridColor color = m_cells[0][section].color;
        return color == clNone ? QVariant() : QVariant(m_grid.toQColor(color));
    }
    case Qt::FontRole: {
        const uint8_t style = m_cells[0][section].style;
        if (!style)
            return {};
        QFont font = m_grid.font();
        font.setBold(style & fsBold);
        font.setItalic(style & fsItalic);
        return font;
    }
    default:
        return {};
    }
}

Qt::ItemFlags StringGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int col = index.column();
    const int row = gridRow(index.row());
    // Takes the column's on-screen position, because fixed columns are the leading positions, not
    // data columns; fixed cells are enabled but never selectable or editable.
    if (m_grid.isFixedCell(m_grid.positionOfColumn(col), row))
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (m_grid.canSelect(col, row))
        f |= Qt::ItemIsSelectable;
    if (m_grid.canEdit(col, row))
        f |= Qt::ItemIsEditable;
    return f;
}

} // namespace plat::qt
