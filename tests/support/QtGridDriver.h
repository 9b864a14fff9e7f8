#pragma once
// The operator's hand and eye on the Qt string grid, for the widget tests of
// the grid presenters: serve the event loop, drag a column title with the
// mouse, read the colour a cell was painted in.

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QTableView>
#include <tuple>

#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtStringGridModel.h"

namespace kvtest {

/// Lets queued repaints and layout happen.
inline void settleGrid() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

/// The view's index of a grid cell (data column, grid row).
inline QModelIndex gridIndex(const plat::qt::QtStringGrid& grid, int col, int row) {
    return grid.model().index(grid.model().modelRow(row), col);
}

/// The colour painted near the right top corner of a cell, clear of text
/// that is left-aligned or short.
inline QColor gridPixel(plat::qt::QtStringGrid& grid, int col, int row) {
    settleGrid();
    const QRect r = grid.view()->visualRect(gridIndex(grid, col, row));
    return grid.view()->viewport()->grab().toImage().pixelColor(r.right() - 3, r.top() + 2);
}

/// Drags the column title at one position onto another with the mouse.
inline void dragGridTitle(plat::qt::QtStringGrid& grid, int fromPosition, int toPosition) {
    QHeaderView* h = grid.header();
    const auto centre = [h](int position) {
        const int logical = h->logicalIndex(position);
        return QPoint(h->sectionViewportPosition(logical) + h->sectionSize(logical) / 2, h->height() / 2);
    };
    const QPoint from = centre(fromPosition);
    const QPoint to = centre(toPosition) + QPoint(toPosition > fromPosition ? 5 : -5, 0);
    for (auto [type, at, button, buttons] :
         {std::tuple{QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseMove, to, Qt::NoButton, Qt::MouseButtons(Qt::LeftButton)},
          std::tuple{QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, QPointF(at), QPointF(h->viewport()->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(h->viewport(), &event);
    }
}

} // namespace kvtest
