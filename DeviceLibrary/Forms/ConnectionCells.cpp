/*
 * Builds the parts of a connection cell. makeCell nests an inner frame in an outer frame, both in
 * the grid's window colour, so recolouring the outer one shows as a border CELL_MARGIN wide.
 * makeTitledList fills a cell with an enlarged caption over a list whose lines a delegate draws
 * centred and never highlighted.
 */
#include "DeviceLibrary/Forms/ConnectionCells.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

/// Every line centred in the list's own colours; a selected line looks like
/// any other.
class CentredLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The list's own palette is used when the view is known, else the option's; selected lines
        // keep the normal base and text colours.
        const QWidget* list = option.widget;
        const QPalette palette = list ? list->palette() : option.palette;
        painter->fillRect(option.rect, palette.color(QPalette::Base));
        painter->setPen(palette.color(QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    }
};

} // namespace

namespace forms {

void fillBackground(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, colour);
    widget->setPalette(p);
    // Without auto-fill the Window colour would not be painted behind the widget.
    widget->setAutoFillBackground(true);
}

TCellFrames makeCell(QWidget* grid) {
    // Both frames start in the grid's colour, so a cell blends into the grid until it is coloured.
    const QColor gridColour = grid->palette().color(QPalette::Window);
    TCellFrames cell;
    cell.outer = new QFrame(grid);
    cell.outer->setFrameShape(QFrame::StyledPanel);
    fillBackground(cell.outer, gridColour);
    auto* outerLayout = new QVBoxLayout(cell.outer);
    outerLayout->setContentsMargins(CELL_MARGIN, CELL_MARGIN, CELL_MARGIN, CELL_MARGIN);
    cell.inner = new QFrame(cell.outer);
    cell.inner->setFrameShape(QFrame::NoFrame);
    fillBackground(cell.inner, gridColour);
    outerLayout->addWidget(cell.inner);
    return cell;
}

void makeTitledList(QFrame* cell, const QString& caption, QLabel*& label, QListWidget*& list) {
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(caption, cell);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = cell->font();
    // pointSizeF is not positive when the font is sized in pixels, so such fonts grow by three
    // pixels instead of two points.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() + 2);
    else
        font.setPixelSize(font.pixelSize() + 3);
    label->setFont(font);
    layout->addWidget(label);
    list = new QListWidget(cell);
    // No selection, focus or scroll bars: the list only shows lines.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new CentredLineDelegate(list));
    // Stretch 1 gives the list all the height left under the caption.
    layout->addWidget(list, 1);
}

} // namespace forms
