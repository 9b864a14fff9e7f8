#pragma once
// How the connection display's cells are built in Qt, shared by the status
// window's connection panel and the connection-type presenter: a cell is an
// outer frame whose colour shows through a margin around an inner panel,
// and a titled list is a caption over a list of centred lines. GUI thread
// only.

#include <QColor>
#include <cstdint>

class QFrame;
class QLabel;
class QListWidget;
class QString;
class QWidget;

namespace forms {

/// The two frames of one cell; the inner one is the cell itself.
struct TCellFrames {
    QFrame* outer = nullptr;
    QFrame* inner = nullptr;
};

/// Width of the margin through which a cell's colour shows.
constexpr int CELL_MARGIN = 4;

/// Gives the widget an opaque background of the colour.
void fillBackground(QWidget* widget, const QColor& colour);
/// A new cell in grid (owner and parent), both frames in the grid's colour;
/// the inner panel fills the outer frame within the margin. The caller
/// places the outer frame.
TCellFrames makeCell(QWidget* grid);
/// In cell: a caption at the top, centred, two points larger than the
/// cell's font, over a list (filling the rest) whose lines are drawn
/// centred in the list's own colours, a selected line like any other.
void makeTitledList(QFrame* cell, const QString& caption, QLabel*& label, QListWidget*& list);

} // namespace forms
