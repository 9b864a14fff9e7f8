/*
 * Lets the grid's hidden columns be dragged in and out of a small list. Each list entry keeps its
 * data column under Qt::UserRole. A drag carries the grid's address and that column as text, and
 * decodeColumn accepts it only when the address is this grid's and the column is in range, so a
 * column dragged from another grid is refused. A drop on the list hides the column through the
 * grid, a double-click shows it again, and the list is rebuilt from the grid each time the window
 * is shown.
 */
#include "Platform/Qt/QtColumnPicker.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QVBoxLayout>

#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtStringGridModel.h"

namespace plat::qt {

const char* const QtColumnPicker::kMimeType = "application/x-kolvexer-grid-column";

QByteArray QtColumnPicker::encodeColumn(const QtStringGrid& grid, int col) {
    // The grid's address, a colon, then the column: column 3 gives "<address>:3". The address only
    // means something within this process.
    return QByteArray::number(reinterpret_cast<quintptr>(&grid)) + ':' + QByteArray::number(col);
}

int QtColumnPicker::decodeColumn(const QtStringGrid& grid, const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kMimeType))
        return -1;
    const QList<QByteArray> parts = mime->data(kMimeType).split(':');
    bool okGrid = false, okCol = false;
    // Anything other than two parts, or a different grid address, is refused before the column is
    // read. Both parse flags are then checked together in the final test.
    if (parts.size() != 2 || parts[0].toULongLong(&okGrid) != reinterpret_cast<quintptr>(&grid))
        return -1;
    const int col = parts[1].toInt(&okCol);
    return okGrid && okCol && col >= 0 && col < grid.colCount() ? col : -1;
}

namespace {

/// The picker's list: drags its entries out as columns and takes columns in.
class PickerList : public QListWidget {
public:
    PickerList(QtStringGrid& grid, QWidget* parent) : QListWidget(parent), m_grid(grid) {
        setDragEnabled(true);
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
    }

protected:
    QStringList mimeTypes() const override { return {QtColumnPicker::kMimeType}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        if (items.isEmpty())
            return nullptr;
        auto* mime = new QMimeData;
        mime->setData(QtColumnPicker::kMimeType,
                      QtColumnPicker::encodeColumn(m_grid, items.first()->data(Qt::UserRole).toInt()));
        return mime;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    void dragEnterEvent(QDragEnterEvent* event) override { acceptColumn(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptColumn(event); }
    void dropEvent(QDropEvent* event) override {
        const int col = QtColumnPicker::decodeColumn(m_grid, event->mimeData());
        // A drop that starts in this list itself is ignored, so dragging an entry within the list
        // changes nothing.
        if (col < 0 || event->source() == this) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // Only the grid's column state changes here; the list is not edited.
        m_grid.hideColumn(col);
    }
    // The grid refills the list when the column is shown again, so the
    // list's own removal of a moved entry is not wanted.
    void startDrag(Qt::DropActions) override {
        QListWidgetItem* item = currentItem();
        if (!item)
            return;
        auto* drag = new QDrag(this);
        drag->setMimeData(mimeData({item}));
        drag->exec(Qt::MoveAction);
    }

private:
    // Shared by enter and move. Each move must be accepted as well, or Qt refuses the drop while
    // the cursor travels over the list.
    void acceptColumn(QDragMoveEvent* event) {
        if (QtColumnPicker::decodeColumn(m_grid, event->mimeData()) >= 0 && event->source() != this)
            event->acceptProposedAction();
        else
            event->ignore();
    }

    QtStringGrid& m_grid;
};

} // namespace

QtColumnPicker::QtColumnPicker(QtStringGrid& grid)
    : QDialog(&grid, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_grid(grid), m_list(new PickerList(grid, this)) {
    setObjectName("ColumnPicker");
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_grid.showColumn(item->data(Qt::UserRole).toInt()); });
    // Every way the dialog ends, such as the close button or Esc, is reported to the grid.
    connect(this, &QDialog::finished, this, [this] { m_grid.pickerClosed(); });
}

void QtColumnPicker::refill() {
    m_list->clear();
    for (int col = 0; col < m_grid.colCount(); ++col) {
        if (!m_grid.isColumnHidden(col))
            continue;
        // Multi-line header titles become one line. A blank title falls back to the 1-based column
        // number, so column 0 is listed as "1".
        QString title = m_grid.model().headerText(col).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed();
        if (title.isEmpty())
            title = QString::number(col + 1);
        auto* item = new QListWidgetItem(title, m_list);
        item->setData(Qt::UserRole, col);
    }
}

std::vector<int> QtColumnPicker::listedColumns() const {
    std::vector<int> cols;
    cols.reserve(static_cast<size_t>(m_list->count()));
    for (int i = 0; i < m_list->count(); ++i)
        cols.push_back(m_list->item(i)->data(Qt::UserRole).toInt());
    return cols;
}

void QtColumnPicker::showEvent(QShowEvent* event) {
    refill();
    QDialog::showEvent(event);
}

} // namespace plat::qt
