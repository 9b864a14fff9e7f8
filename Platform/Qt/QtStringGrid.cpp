/*
 * Implements a string grid on QTableView. A StringGridModel holds the cells and a main GridView
 * shows them. A second GridView over the same model and selection lies on the main view's left
 * edge and shows the fixed columns; syncFixedColumns keeps its order, widths and geometry matched
 * after every resize, move or visibility change. GridHeader is the column header: it draws the
 * fixed rows and carries column drags, the context menu and drag-and-drop with the column picker,
 * while GridDelegate paints each cell through paintCell and opens line-edit editors. The event
 * callbacks receive column positions (visual order), while the model and header work with logical
 * columns. Cell changes only schedule one queued repaint, and exceptions from callbacks go to
 * reportError.
 */
#include "Platform/Qt/QtStringGrid.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <QValidator>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <utility>

#include "Platform/Qt/QtColumnPicker.h"
#include "Platform/Qt/QtGuiThread.h"
#include "Platform/Qt/QtStringGridModel.h"
#include "Platform/Text.h"

namespace plat::qt {

namespace {

constexpr int kCellMargin = 3;  // text inset from the cell's sides
constexpr int kCellPadding = 2; // above and below the text line
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultCols = 5;
constexpr int kDefaultRows = 5;
// Qt reports one standard wheel notch as 120 in angleDelta.
constexpr int kWheelNotch = 120;
constexpr GridColor kStandardFixed = 0xF2E6DC;     // light blue-grey titles and fixed cells
constexpr GridColor kStandardSelection = 0xECC9AB; // soft blue

// Integer mix of each channel: base 200, over 100 at 25 percent gives (200 * 75 + 100 * 25) / 100
// = 175.
QColor blend(const QColor& base, const QColor& over, int percent) {
    const auto mix = [percent](int a, int b) { return (a * (100 - percent) + b * percent) / 100; };
    return QColor(mix(base.red(), over.red()), mix(base.green(), over.green()),
                  mix(base.blue(), over.blue()));
}

void applyStyle(QFont& font, unsigned style) {
    // All four flags are written, so any style bit that is absent clears that style on the font.
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
}

Qt::Alignment toQt(HAlign h, VAlign v) {
    // Any horizontal value other than left or centre gives right alignment, and any vertical value
    // other than top or centre gives bottom.
    Qt::Alignment a = h == HAlign::taLeftJustify ? Qt::AlignLeft
                      : h == HAlign::taCenter    ? Qt::AlignHCenter
                                                 : Qt::AlignRight;
    a |= v == VAlign::vtaTop ? Qt::AlignTop : v == VAlign::vtaCenter ? Qt::AlignVCenter : Qt::AlignBottom;
    return a;
}

/// Accepts what the user's number format reads as a number, and the
/// beginnings of one while it is typed.
class FloatValidator : public QValidator {
public:
    explicit FloatValidator(QObject* parent) : QValidator(parent) {
        // The separator comes from the user's number format and is escaped, because an unescaped
        // '.' would match any character.
        const QString sep = QRegularExpression::escape(QString(QChar(NumberFormat::decimalSeparator())));
        // Input still being typed passes as intermediate: "-", "1", "1." and "1e+" match, while
        // "abc" does not.
        m_partial.setPattern("^\\s*[+-]?[0-9]*(" + sep + "[0-9]*)?([eE][+-]?[0-9]*)?\\s*$");
    }
    State validate(QString& input, int&) const override {
        double value = 0;
        // A complete number is judged by the same parser the grid uses for progress values, so
        // whatever the editor accepts, tryStrToFloat reads.
        if (tryStrToFloat(input.toStdString(), value))
            return Acceptable;
        return m_partial.match(input).hasMatch() ? Intermediate : Invalid;
    }

private:
    QRegularExpression m_partial;
};

} // namespace

// The table view of the grid; also the view over the fixed columns, which
// lies on the main view and passes its wheel to it.
class GridView : public QTableView {
public:
    // main is null for the main view itself; for the fixed-columns view it is the main view, which
    // receives that view's wheel.
    GridView(QtStringGrid& grid, QWidget* parent, GridView* main)
        : QTableView(parent), m_grid(grid), m_main(main) {}

    void layoutNow() {
        // Flushes pending item layout and scroll-bar ranges now, so scroll-bar values read
        // straight afterwards are current.
        executeDelayedItemsLayout();
        updateGeometries();
    }
    bool editing() const { return state() == EditingState; }
    void closeOpenEditor(QWidget* editor) {
        // setEditMode(false) passes the delegate's tracked editor, which is null once that editor
        // is gone.
        if (editor)
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }

protected:
    void wheelEvent(QWheelEvent* event) override {
        // The fixed view scrolls through the main view's counter and scroll bar; the two vertical
        // bars are connected, so both views move together.
        GridView* target = m_main ? m_main : this;
        const QPoint delta = event->angleDelta();
        // A purely horizontal wheel keeps Qt's own handling.
        if (delta.y() == 0) {
            QTableView::wheelEvent(event);
            return;
        }
        // Deltas add up so that wheels sending small steps still scroll: three deltas of 40 make
        // one notch of 120, which moves m_wheelRows rows, and the rest is kept. With per-item
        // vertical scrolling the bar's value counts rows, and an upward wheel (positive delta)
        // lowers it. A delta of -130 gives -1 notch with a rest of -10.
        target->m_wheelRest += delta.y();
        const int notches = target->m_wheelRest / kWheelNotch;
        target->m_wheelRest -= notches * kWheelNotch;
        QScrollBar* bar = target->verticalScrollBar();
        bar->setValue(bar->value() - notches * m_grid.m_wheelRows);
        event->accept();
    }
    void updateGeometries() override {
        QTableView::updateGeometries();
        // Only the main view resyncs the overlay, because the overlay's layout follows the main
        // view and not the reverse.
        if (!m_main)
            m_grid.syncFixedColumns();
    }
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        if (!m_main)
            m_grid.syncFixedColumns();
    }
    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        QTableView::scrollTo(index, hint);
        // Cells at fixed positions are drawn by the overlay and need no correction.
        if (m_main || !index.isValid() || m_grid.positionOfColumn(index.column()) < m_grid.m_fixedCols)
            return;
        // Not under the fixed columns lying on top.
        const int covered = m_grid.fixedColumnsWidth() - visualRect(index).left();
        if (covered > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - covered);
    }

private:
    QtStringGrid& m_grid;
    GridView* m_main; // the main view, for the fixed-columns view; else null
    int m_wheelRest = 0;
};

// The column header: shows the fixed rows, reports the operator's column
// drags, hands a title dragged off it to the column picker and takes
// columns back from it.
class GridHeader : public QHeaderView {
public:
    GridHeader(QtStringGrid& grid, bool fixedPart, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), m_grid(grid), m_fixedPart(fixedPart) {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
        setDefaultSectionSize(kDefaultColWidth);
        setMinimumSectionSize(1);
        // Only the main header takes drops from the column picker.
        setAcceptDrops(!fixedPart);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // A drag is tracked only on the main header, for a left press, with column moving on, and
        // while no other drag is being tracked.
        if (event->button() == Qt::LeftButton && !m_fixedPart && !m_tracking &&
            (m_grid.m_options & goColMoving)) {
            const QPoint at = event->position().toPoint();
            const int logical = logicalIndexAt(at.x());
            // A press on a resize grip or on a fixed column starts no tracked drag.
            if (logical >= 0 && !onSizeHandle(at.x(), logical) &&
                visualIndex(logical) >= m_grid.m_fixedCols) {
                m_tracking = true;
                m_logical = logical;
                m_from = visualIndex(logical);
                m_pressAt = at;
                bool allow = true;
                // The columnMove callback may refuse the drag; moving is then switched off until
                // endTracking switches it back on.
                m_grid.columnDragStarted(m_from, allow);
                if (!allow) {
                    setSectionsMovable(false);
                    m_restoreMovable = true;
                }
            }
        }
        QHeaderView::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A title can be dragged off to the picker only while moving is allowed and the picker
        // window is shown.
        if (m_tracking && !m_restoreMovable && (event->buttons() & Qt::LeftButton) && m_grid.m_picker &&
            m_grid.m_picker->isVisible()) {
            const int y = event->position().toPoint().y();
            // Leaving the header by more than its own height turns the move into a drag to the
            // picker: with height 20, y below -20 or above 40.
            if (y < -height() || y > 2 * height()) {
                dragToPicker();
                return;
            }
        }
        QHeaderView::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Qt finishes its own section move first, so visualIndex then gives the final place.
        QHeaderView::mouseReleaseEvent(event);
        if (!m_tracking || event->button() != Qt::LeftButton)
            return;
        int to = visualIndex(m_logical);
        // A title dropped among the fixed columns is moved back to where it started.
        if (to != m_from && to < m_grid.m_fixedCols) {
            moveSection(to, m_from); // the fixed columns keep their places
            to = m_from;
        }
        endTracking(to);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { acceptColumn(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptColumn(event); }
    void dropEvent(QDropEvent* event) override {
        const int col = QtColumnPicker::decodeColumn(m_grid, event->mimeData());
        // Data that decodes to no column, and drags started on this header, are refused.
        if (col < 0 || event->source() == this) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::MoveAction);
        event->accept();
        // The column is shown first so it has a section; its visual index is then moved to the
        // drop place.
        m_grid.showColumn(col);
        int target = visualIndexAt(event->position().toPoint().x());
        // A drop past the last title goes to the end, and a drop among the fixed columns goes just
        // after them.
        if (target < 0)
            target = count() - 1;
        target = std::max(target, m_grid.m_fixedCols);
        const int from = visualIndex(col);
        if (from != target)
            m_grid.moveColumn(from, target);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (m_fixedPart || !m_grid.m_picker)
            return;
        const int logical = logicalIndexAt(event->pos());
        QMenu menu(this);
        // Fixed columns are not offered for hiding.
        if (logical >= 0 && visualIndex(logical) >= m_grid.m_fixedCols)
            connect(menu.addAction(QStringLiteral("Hide Column")), &QAction::triggered, this,
                    [this, logical] { m_grid.hideColumn(logical); });
        connect(menu.addAction(QStringLiteral("Column Picker...")), &QAction::triggered, this,
                [this] { m_grid.showColumnPicker(); });
        menu.exec(event->globalPos());
    }

private:
    // With column sizing off there is no grip. Otherwise a press within the grip margin of either
    // section edge counts as the grip: a section from 100 to 164 with margin 4 has its grip at x
    // below 104 or at 160 and above.
    bool onSizeHandle(int x, int logical) const {
        if (!(m_grid.m_options & goColSizing))
            return false;
        const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
        const int start = sectionViewportPosition(logical);
        const int end = start + sectionSize(logical);
        return x < start + margin || x >= end - margin;
    }
    void acceptColumn(QDragMoveEvent* event) {
        if (QtColumnPicker::decodeColumn(m_grid, event->mimeData()) >= 0 && event->source() != this)
            event->acceptProposedAction();
        else
            event->ignore();
    }
    /// Puts the title being moved back in its place and drags it on as a
    /// column for the picker.
    void dragToPicker() {
        // A synthetic move back to the press point followed by a release ends QHeaderView's own
        // section move there, so the title is back in place before the drag starts.
        const QPointF at(m_pressAt);
        const QPointF global(mapToGlobal(m_pressAt));
        QMouseEvent back(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QHeaderView::mouseMoveEvent(&back);
        QMouseEvent up(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QHeaderView::mouseReleaseEvent(&up);
        const int logical = m_logical;
        // The drag is reported to the columnMoved callback as ending where it began.
        endTracking(m_from);
        auto* mime = new QMimeData;
        mime->setData(QtColumnPicker::kMimeType, QtColumnPicker::encodeColumn(m_grid, logical));
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        drag->exec(Qt::MoveAction);
    }
    void endTracking(int to) {
        m_tracking = false;
        if (m_restoreMovable) {
            setSectionsMovable(true);
            m_restoreMovable = false;
        }
        m_grid.columnDragEnded(m_from, to);
    }

    QtStringGrid& m_grid;
    bool m_fixedPart;
    bool m_tracking = false;
    bool m_restoreMovable = false;
    int m_logical = -1;
    int m_from = -1;
    QPoint m_pressAt;
};

// Paints every cell through the grid and opens the inline editors.
class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(QtStringGrid& grid, QObject* parent) : QStyledItemDelegate(parent), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The view's row becomes the grid's row through gridRow; the column stays logical.
        m_grid.paintCell(*painter, option.rect, index.column(), m_grid.model().gridRow(index.row()),
                         option.state & QStyle::State_Selected, option.state & QStyle::State_HasFocus);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // Cells open a plain editor unless the callback chooses the float editor.
        EditorType type = EditorType::edNormal;
        if (m_grid.m_events.getEditorType) {
            try {
                // Exceptions must not cross Qt's event dispatch, so each callback's exception is
                // passed to reportError; the editor then opens with the type chosen so far.
                m_grid.m_events.getEditorType(m_grid.positionOfColumn(index.column()),
                                              m_grid.model().gridRow(index.row()), type);
            } catch (...) {
                m_grid.reportError(std::current_exception());
            }
        }
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        if (type == EditorType::edFloat)
            editor->setValidator(new FloatValidator(editor));
        // This is tracked for setEditMode(false); the QPointer clears itself when the editor is
        // destroyed.
        m_openEditor = editor;
        return editor;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const int col = index.column();
        const int row = m_grid.model().gridRow(index.row());
        std::string text = m_grid.cell(col, row);
        if (m_grid.m_events.getEditText) {
            try {
                // The callback may replace the text offered for editing, for example with an
                // unformatted value.
                m_grid.m_events.getEditText(m_grid.positionOfColumn(col), row, text);
            } catch (...) {
                m_grid.reportError(std::current_exception());
            }
        }
        static_cast<QLineEdit*>(editor)->setText(QString::fromStdString(text));
    }
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        // The typed text goes through commitEdit, where the cellValidate callback may change or
        // refuse it.
        m_grid.commitEdit(index.column(), m_grid.model().gridRow(index.row()),
                          static_cast<QLineEdit*>(editor)->text());
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex&) const override {
        editor->setGeometry(option.rect);
    }
    QWidget* openEditor() const { return m_openEditor; }

private:
    QtStringGrid& m_grid;
    mutable QPointer<QWidget> m_openEditor;
};

QtStringGrid::QtStringGrid(QWidget* parent)
    : QWidget(parent), m_model(std::make_unique<StringGridModel>(*this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_delegate = new GridDelegate(*this, this);
    m_view = new GridView(*this, this, nullptr);
    m_header = new GridHeader(*this, false, m_view);
    m_view->setHorizontalHeader(m_header);
    m_view->setModel(m_model.get());
    m_view->setItemDelegate(m_delegate);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setMinimumSectionSize(1);
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->setShowGrid(false);
    m_view->setCornerButtonEnabled(false);
    m_view->setWordWrap(false);
    // Per-item vertical scrolling makes scroll-bar values model rows, which topRow and setTopRow
    // depend on.
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Per-pixel horizontal scrolling lets scrollTo and setLeftCol work in pixels against
    // fixedColumnsWidth.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_view);

    // The fixed columns: a second view over the same model on top of the
    // main view's first columns, sharing its selection.
    m_fixedView = new GridView(*this, m_view, m_view);
    m_fixedHeader = new GridHeader(*this, true, m_fixedView);
    m_fixedView->setHorizontalHeader(m_fixedHeader);
    m_fixedView->setModel(m_model.get());
    // A shared selection model keeps the selection and the current cell the same in both views.
    m_fixedView->setSelectionModel(m_view->selectionModel());
    // Its own delegate: the main view's tells of editors it alone opens.
    m_fixedView->setItemDelegate(new GridDelegate(*this, m_fixedView));
    m_fixedView->verticalHeader()->hide();
    m_fixedView->verticalHeader()->setMinimumSectionSize(1);
    m_fixedView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_fixedView->setShowGrid(false);
    m_fixedView->setWordWrap(false);
    // The overlay never takes focus, so the keyboard stays with the main view.
    m_fixedView->setFocusPolicy(Qt::NoFocus);
    m_fixedView->setFrameShape(QFrame::NoFrame);
    m_fixedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fixedView->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_fixedView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fixedView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fixedHeader->setSectionsMovable(false);
    m_fixedHeader->setSectionResizeMode(QHeaderView::Fixed);
    // The main viewport is stacked under the overlay so the overlay paints on top of it.
    m_view->viewport()->stackUnder(m_fixedView);
    m_fixedView->hide();

    // The two vertical bars follow each other; setValue emits only on a real change, so the pair
    // does not loop.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_fixedView->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_fixedView->verticalScrollBar(), &QScrollBar::valueChanged, m_view->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_header, &QHeaderView::sectionResized, this, [this] { syncFixedColumns(); });
    connect(m_header, &QHeaderView::sectionMoved, this, [this] { syncFixedColumns(); });
    // Row heights set on the main view are copied to the overlay so their rows line up.
    connect(m_view->verticalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { m_fixedView->setRowHeight(logical, size); });
    // After the views have let go of the editor.
    connect(m_delegate, &QAbstractItemDelegate::closeEditor, this, [this] { editorClosed(); });

    // These defaults run after both views and headers exist, because each setter touches them.
    setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing);
    setColCount(kDefaultCols);
    setRowCount(kDefaultRows);
    setFixedRows(1);
    setFixedCols(1);
}

QtStringGrid::~QtStringGrid() {
    // The views and the picker go before the model they read.
    delete m_picker;
    m_picker = nullptr;
    // The fixed view and both headers are children of m_view and are deleted with it.
    delete m_view;
    m_view = nullptr;
}

void QtStringGrid::changeEvent(QEvent* event) {
    // The cached ASCII widths depend on the font, so they are dropped here and refilled on the
    // next textWidth call.
    if (event->type() == QEvent::FontChange)
        for (auto& perHeader : m_asciiWidths)
            for (auto& table : perHeader)
                table.clear();
    QWidget::changeEvent(event);
}

// ---- size

int QtStringGrid::colCount() const {
    return m_model->cols();
}

void QtStringGrid::setColCount(int count) {
    KV_DCHECK_ON_GUI_THREAD();
    // A negative count becomes 0.
    count = std::max(count, 0);
    m_model->setCols(count);
    // Every column gets the default saved width, is shown again and returns to logical order.
    m_hiddenWidths.assign(count, kDefaultColWidth);
    for (int col = 0; col < count; ++col)
        m_header->showSection(col);
    resetColumnOrder();
    syncFixedColumns();
    if (m_picker)
        m_picker->refill();
    // The titles are cells of the fixed rows, so the header repaints too.
    scheduleRepaint(true);
}

int QtStringGrid::rowCount() const {
    return m_model->rows();
}

void QtStringGrid::setRowCount(int count) {
    m_model->setRows(count);
    scheduleRepaint(true);
}

int QtStringGrid::fixedRows() const {
    return m_model->fixedRows();
}

void QtStringGrid::setFixedRows(int count) {
    KV_DCHECK_ON_GUI_THREAD();
    count = std::max(count, 0);
    // An unchanged count returns early, so row heights already set are kept.
    if (count == m_model->fixedRows())
        return;
    m_model->setFixedRows(count);
    // A height of 0 means a fixed row uses the default of one header line plus padding.
    m_fixedRowHeights.assign(count, 0);
    // With no fixed rows both headers are hidden.
    m_header->setVisible(count > 0);
    m_fixedHeader->setVisible(count > 0);
    applyHeaderHeight();
    syncFixedColumns();
}

void QtStringGrid::setFixedCols(int count) {
    KV_DCHECK_ON_GUI_THREAD();
    count = std::max(count, 0);
    if (count == m_fixedCols)
        return;
    m_fixedCols = count;
    syncFixedColumns();
    scheduleRepaint();
}

// ---- cells

std::string QtStringGrid::cell(int col, int row) const {
    const StringGridModel::Cell* c = m_model->cell(col, row);
    // A cell outside the grid reads as empty.
    return c ? c->text : std::string();
}

void QtStringGrid::setCell(int col, int row, const std::string& text) {
    KV_DCHECK_ON_GUI_THREAD();
    if (StringGridModel::Cell* c = m_model->cell(col, row)) {
        c->text = text;
        // Fixed rows are drawn by the header, so only changes there mark the header for repaint.
        scheduleRepaint(row < fixedRows());
    }
}

void QtStringGrid::setColumnHeaders(const std::vector<std::string>& titles) {
    KV_DCHECK_ON_GUI_THREAD();
    // Titles go into row 0; titles beyond colCount find no cell and are dropped.
    for (size_t col = 0; col < titles.size(); ++col)
        setCell(static_cast<int>(col), 0, titles[col]);
}

GridColor QtStringGrid::cellColor(int col, int row) const {
    const StringGridModel::Cell* c = m_model->cell(col, row);
    return c ? c->color : clNone;
}

void QtStringGrid::setCellColor(int col, int row, GridColor color) {
    if (StringGridModel::Cell* c = m_model->cell(col, row)) {
        c->color = color;
        scheduleRepaint(row < fixedRows());
    }
}

unsigned QtStringGrid::fontStyle(int col, int row) const {
    const StringGridModel::Cell* c = m_model->cell(col, row);
    return c ? c->style : 0;
}

void QtStringGrid::setFontStyle(int col, int row, unsigned style) {
    if (StringGridModel::Cell* c = m_model->cell(col, row)) {
        // Only the four style bits are stored.
        c->style = static_cast<uint8_t>(style & (fsBold | fsItalic | fsUnderline | fsStrikeOut));
        scheduleRepaint(row < fixedRows());
    }
}

void QtStringGrid::addProgress(int col, int row, int min, int max) {
    if (StringGridModel::Cell* c = m_model->cell(col, row)) {
        c->progress = true;
        c->progressMin = min;
        c->progressMax = max;
        // The cell keeps its text; paintCell reads that text as the progress value.
        scheduleRepaint();
    }
}

void QtStringGrid::removeProgress(int col, int row) {
    if (StringGridModel::Cell* c = m_model->cell(col, row); c && c->progress) {
        c->progress = false;
        scheduleRepaint();
    }
}

bool QtStringGrid::hasProgress(int col, int row) const {
    const StringGridModel::Cell* c = m_model->cell(col, row);
    return c && c->progress;
}

void QtStringGrid::setProgressColor(GridColor color) {
    m_look.progress = color;
    scheduleRepaint();
}

// ---- column order and visibility

int QtStringGrid::columnAtPosition(int position) const {
    // Positions outside the grid give -1, as do columns outside the grid in positionOfColumn.
    return position >= 0 && position < colCount() ? m_header->logicalIndex(position) : -1;
}

int QtStringGrid::positionOfColumn(int col) const {
    return col >= 0 && col < colCount() ? m_header->visualIndex(col) : -1;
}

void QtStringGrid::moveColumn(int fromPosition, int toPosition) {
    KV_DCHECK_ON_GUI_THREAD();
    const int n = colCount();
    if (fromPosition < 0 || fromPosition >= n || toPosition < 0 || toPosition >= n ||
        fromPosition == toPosition)
        return;
    // The header's sectionMoved signal resyncs the overlay.
    m_header->moveSection(fromPosition, toPosition);
}

void QtStringGrid::resetColumnOrder() {
    KV_DCHECK_ON_GUI_THREAD();
    for (int col = 0; col < colCount(); ++col) {
        // Moving each logical column to its own position in ascending order leaves earlier
        // positions settled, so one pass is enough. Order [2,0,1]: column 0 at position 1 moves to
        // 0, giving [0,2,1]; column 1 at position 2 moves to 1, giving [0,1,2].
        const int at = m_header->visualIndex(col);
        if (at != col)
            m_header->moveSection(at, col);
    }
}

void QtStringGrid::hideColumn(int col) {
    KV_DCHECK_ON_GUI_THREAD();
    if (col < 0 || col >= colCount() || m_header->isSectionHidden(col))
        return;
    // The width is saved before hiding, because a hidden section reports size 0.
    m_hiddenWidths[col] = m_header->sectionSize(col);
    m_header->hideSection(col);
    syncFixedColumns();
    if (m_picker)
        m_picker->refill();
}

void QtStringGrid::showColumn(int col) {
    KV_DCHECK_ON_GUI_THREAD();
    if (col < 0 || col >= colCount() || !m_header->isSectionHidden(col))
        return;
    m_header->showSection(col);
    // The saved width is restored; 0 would leave Qt's own size.
    if (m_hiddenWidths[col] > 0)
        m_header->resizeSection(col, m_hiddenWidths[col]);
    syncFixedColumns();
    if (m_picker)
        m_picker->refill();
}

bool QtStringGrid::isColumnHidden(int col) const {
    return col >= 0 && col < colCount() && m_header->isSectionHidden(col);
}

std::string QtStringGrid::columnStatesToString() const {
    const int n = colCount();
    ColumnStates states;
    // order lists the logical column at each position, while widths and hidden are indexed by
    // logical column; a hidden column reports its saved width.
    for (int position = 0; position < n; ++position)
        states.order.push_back(m_header->logicalIndex(position));
    for (int col = 0; col < n; ++col) {
        const bool hidden = m_header->isSectionHidden(col);
        states.widths.push_back(hidden ? m_hiddenWidths[col] : m_header->sectionSize(col));
        states.hidden.push_back(hidden);
    }
    return columnStatesToText(states);
}

void QtStringGrid::stringToColumnStates(const std::string& text) {
    KV_DCHECK_ON_GUI_THREAD();
    const ColumnStates states = columnStatesFromText(text, colCount()); // throws before any change
    // Same single ascending pass as in resetColumnOrder.
    for (int position = 0; position < colCount(); ++position) {
        const int at = m_header->visualIndex(states.order[position]);
        if (at != position)
            m_header->moveSection(at, position);
    }
    for (int col = 0; col < colCount(); ++col) {
        // Saved widths below 1 become 1.
        const int width = std::max(states.widths[col], 1);
        if (states.hidden[col]) {
            m_header->hideSection(col);
            m_hiddenWidths[col] = width;
        } else {
            m_header->showSection(col);
            m_header->resizeSection(col, width);
        }
    }
    syncFixedColumns();
    if (m_picker)
        m_picker->refill();
}

// ---- sizes

int QtStringGrid::colWidth(int col) const {
    // A hidden column reports width 0.
    if (col < 0 || col >= colCount() || m_header->isSectionHidden(col))
        return 0;
    return m_header->sectionSize(col);
}

void QtStringGrid::setColWidth(int col, int width) {
    KV_DCHECK_ON_GUI_THREAD();
    if (col < 0 || col >= colCount())
        return;
    // A width of 0 or less hides the column; for a column already hidden the width is only stored
    // for the next time it is shown.
    if (width <= 0)
        hideColumn(col);
    else if (m_header->isSectionHidden(col))
        m_hiddenWidths[col] = width;
    else
        m_header->resizeSection(col, width);
}

int QtStringGrid::rowHeight(int row) const {
    if (row < 0 || row >= rowCount())
        return 0;
    if (row < fixedRows()) {
        if (m_fixedRowHeights[row] > 0)
            return m_fixedRowHeights[row];
        // With no height set, fixed rows split the header's size hint evenly: a hint of 40 over 2
        // fixed rows gives 20 each.
        return m_header->sizeHint().height() / fixedRows();
    }
    // Other rows are rows of the main view, reached through the model's row mapping.
    return m_view->rowHeight(m_model->modelRow(row));
}

void QtStringGrid::setRowHeight(int row, int height) {
    KV_DCHECK_ON_GUI_THREAD();
    if (row < 0 || row >= rowCount())
        return;
    // Heights below 1 become 1.
    height = std::max(height, 1);
    if (row < fixedRows()) {
        m_fixedRowHeights[row] = height;
        applyHeaderHeight();
    } else {
        m_view->setRowHeight(m_model->modelRow(row), height);
    }
}

void QtStringGrid::applyHeaderHeight() {
    int total = 0;
    bool set = false;
    // A fixed row without a set height counts as one header text line plus padding above and
    // below.
    const int line = lineHeight(true) + 2 * kCellPadding;
    for (int h : m_fixedRowHeights) {
        total += h > 0 ? h : line;
        set = set || h > 0;
    }
    // The fixed-columns view's header follows at the next layout.
    m_header->setMinimumHeight(set ? total : 0);
    // With any height set, the header is pinned to the total: heights {0, 30} with a line of 15 +
    // 4 give 49. With none set, min 0 and max unlimited let the header take its own size.
    m_header->setMaximumHeight(set ? total : QWIDGETSIZE_MAX);
    // Laying out now moves the rows and the overlay at once.
    layoutNow();
}

int QtStringGrid::lineHeight(bool header) const {
    return (header ? m_header->fontMetrics() : m_view->fontMetrics()).height();
}

int QtStringGrid::textWidth(const std::string& text, unsigned style, bool header) const {
    const auto fontFor = [&] {
        QFont font = header ? m_header->font() : m_view->font();
        applyStyle(font, style);
        return font;
    };
    // There is one cache per font (view or header) and per low four style bits, filled on first
    // use.
    std::vector<int>& table = m_asciiWidths[header ? 1 : 0][style & 0xF];
    if (table.empty()) {
        const QFontMetrics metrics(fontFor());
        // -1 marks the characters with no cached advance: the controls below 32 and 127.
        table.assign(128, -1);
        for (int c = 32; c < 127; ++c)
            table[c] = metrics.horizontalAdvance(QChar(c));
    }
    // Plain text is summed from the characters' advances (a pixel or so
    // wider than the shaped text at most); anything else is measured.
    int widest = 0, width = 0;
    for (unsigned char c : text) {
        // A newline starts a new line and the widest line wins: "ab\ncde" measures max(a+b,
        // c+d+e).
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0;
        } else if (c < 128 && table[c] >= 0) {
            width += table[c];
        } else {
            const QFontMetrics metrics(fontFor());
            int measured = 0;
            for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n')))
                measured = std::max(measured, metrics.horizontalAdvance(line));
            return measured;
        }
    }
    return std::max(widest, width);
}

void QtStringGrid::autoSizeColumn(int col, int extra) {
    KV_DCHECK_ON_GUI_THREAD();
    if (col < 0 || col >= colCount())
        return;
    int widest = 0;
    // Body cells are measured in the view's font, plus the cell margin on both sides.
    for (int row = fixedRows(); row < rowCount(); ++row) {
        const StringGridModel::Cell& c = *m_model->cell(col, row);
        int width = textWidth(c.text, c.style, false);
        if (c.progress)
            width = std::max(width, textWidth("100%", c.style, false));
        widest = std::max(widest, width + 2 * kCellMargin);
    }
    // Title cells are measured in the header's font, plus the style's header margin on both sides.
    const int headerMargin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_header);
    // The min keeps the loop inside the grid when there are more fixed rows than rows.
    for (int row = 0; row < std::min(fixedRows(), rowCount()); ++row) {
        const StringGridModel::Cell& c = *m_model->cell(col, row);
        widest = std::max(widest, textWidth(c.text, c.style, true) + headerMargin);
    }
    // extra may be negative; the result is at least 1.
    const int width = std::max(widest + extra, 1);
    // A hidden column only stores the width for when it is shown again.
    if (m_header->isSectionHidden(col))
        m_hiddenWidths[col] = width;
    else
        m_header->resizeSection(col, width);
}

void QtStringGrid::autoSizeRows(bool includeFixed, int extra) {
    KV_DCHECK_ON_GUI_THREAD();
    // Every row in both views gets one height: a body text line, padding above and below, and
    // extra. Setting the default section size as well makes rows added later match.
    const int height = lineHeight(false) + 2 * kCellPadding + extra;
    for (GridView* view : {m_view, m_fixedView}) {
        QHeaderView* rows = view->verticalHeader();
        rows->setDefaultSectionSize(height);
        for (int r = 0; r < rows->count(); ++r)
            if (rows->sectionSize(r) != height)
                rows->resizeSection(r, height);
    }
    if (includeFixed) {
        // Clearing the fixed heights returns them to the one-line default.
        std::fill(m_fixedRowHeights.begin(), m_fixedRowHeights.end(), 0);
        applyHeaderHeight();
    }
}

int QtStringGrid::clientWidth() const {
    return m_view->contentsRect().width();
}

int QtStringGrid::clientHeight() const {
    return m_view->contentsRect().height();
}

// ---- selection, scrolling, editing

int QtStringGrid::row() const {
    const QModelIndex current = m_view->currentIndex();
    // With no current cell, the first non-fixed row is reported.
    return current.isValid() ? m_model->gridRow(current.row()) : fixedRows();
}

void QtStringGrid::selectRows(int row, int count) {
    KV_DCHECK_ON_GUI_THREAD();
    const int first = m_model->modelRow(row);
    const int rows = m_model->rowCount();
    // A row outside the model, a count below 1 or a grid with no columns selects nothing.
    if (count < 1 || first < 0 || first >= rows || colCount() == 0)
        return;
    // The range is clipped to the last row, so a count running past the end selects up to the
    // final row.
    const int last = std::min(first + count - 1, rows - 1);
    // The current column is the first non-fixed position, or the last position when every column
    // is fixed: with 1 fixed column of 5, position 1.
    const int col = columnAtPosition(std::min(m_fixedCols, colCount() - 1));
    QItemSelectionModel* selection = m_view->selectionModel();
    // NoUpdate moves the current cell without touching the selection, which the next call
    // replaces.
    selection->setCurrentIndex(m_model->index(first, col), QItemSelectionModel::NoUpdate);
    // With row selection whole rows across all columns are selected; otherwise only the rows of
    // that one column.
    if (m_options & goRowSelect)
        selection->select(QItemSelection(m_model->index(first, 0), m_model->index(last, colCount() - 1)),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->select(QItemSelection(m_model->index(first, col), m_model->index(last, col)),
                          QItemSelectionModel::ClearAndSelect);
}

int QtStringGrid::topRow() const {
    // Pending layout is flushed so the scroll bar reflects recent row changes.
    layoutNow();
    // With per-item scrolling the bar's value is the top model row.
    return m_model->gridRow(m_view->verticalScrollBar()->value());
}

void QtStringGrid::setTopRow(int row) {
    layoutNow();
    m_view->verticalScrollBar()->setValue(std::max(m_model->modelRow(row), 0));
}

int QtStringGrid::leftCol() const {
    layoutNow();
    // The first column visible to the right of the overlay, found at the x just past the fixed
    // columns; the result is never below fixedCols.
    const int logical = m_header->logicalIndexAt(fixedColumnsWidth());
    return logical < 0 ? m_fixedCols : std::max(m_header->visualIndex(logical), m_fixedCols);
}

void QtStringGrid::setLeftCol(int position) {
    layoutNow();
    const int logical = columnAtPosition(position);
    if (logical < 0)
        return;
    m_view->horizontalScrollBar()->setValue(
        std::max(m_header->sectionPosition(logical) - fixedColumnsWidth(), 0));
}

bool QtStringGrid::editMode() const {
    return m_view->editing();
}

void QtStringGrid::setEditMode(bool on) {
    KV_DCHECK_ON_GUI_THREAD();
    if (on == editMode())
        return;
    if (on)
        m_view->edit(m_view->currentIndex());
    else
        m_view->closeOpenEditor(m_delegate->openEditor());
}

// ---- look

void QtStringGrid::setOptions(unsigned options) {
    m_options = options;
    m_header->setSectionsMovable(options & goColMoving);
    m_header->setSectionResizeMode((options & goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    m_view->setSelectionBehavior((options & goRowSelect) ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
    // The overlay copies the main view's selection behaviour, since the two share one selection
    // model.
    m_fixedView->setSelectionBehavior(m_view->selectionBehavior());
    // With editing on, a double click, the platform's edit key or any typed key opens the editor.
    m_view->setEditTriggers((options & goEditing)
                                ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                      QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::NoEditTriggers);
    scheduleRepaint();
}

void QtStringGrid::applyStandardStyle() {
    m_look.standard = true;
    m_look.fixed = kStandardFixed;
    m_look.selection = kStandardSelection;
    // Both headers get the fixed colour in their Button and Window roles, so title cells match the
    // fixed body cells.
    for (QHeaderView* header :
         {static_cast<QHeaderView*>(m_header), static_cast<QHeaderView*>(m_fixedHeader)}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Button, toQColor(kStandardFixed));
        palette.setColor(QPalette::Window, toQColor(kStandardFixed));
        header->setPalette(palette);
    }
    scheduleRepaint(true);
}

void QtStringGrid::setSelectionColor(GridColor color) {
    m_look.selection = color;
    scheduleRepaint();
}

void QtStringGrid::setSelectionMixer(int percent) {
    // The mix is clamped to 0..100.
    m_look.mixPercent = std::clamp(percent, 0, 100);
    scheduleRepaint();
}

void QtStringGrid::setWheelRows(int rows) {
    KV_DCHECK_ON_GUI_THREAD();
    // Each wheel notch scrolls at least one row.
    m_wheelRows = std::max(rows, 1);
}

void QtStringGrid::setHideFocusRect(bool hide) {
    m_look.hideFocusRect = hide;
    scheduleRepaint();
}

void QtStringGrid::invalidate() {
    scheduleRepaint(true);
}

void QtStringGrid::scheduleRepaint(bool headerToo) {
    KV_DCHECK_ON_GUI_THREAD();
    // Requests are coalesced: the first call queues one lambda, and later calls before it runs
    // only add the header flag.
    m_headerDirty = m_headerDirty || headerToo;
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    // Many cell changes in a row cost one repaint.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flags are reset before the work, so changes made while it runs schedule a fresh
            // pass.
            m_repaintPending = false;
            if (m_headerDirty) {
                m_headerDirty = false;
                // New titles may change the header's size, so the model signals the header change
                // and layout runs before the viewports repaint.
                m_model->headerChanged();
                layoutNow();
            }
            for (QWidget* w : {m_view->viewport(), m_fixedView->viewport(), m_header->viewport(),
                               m_fixedHeader->viewport()})
                w->update();
            if (m_picker && m_picker->isVisible())
                m_picker->refill();
        },
        Qt::QueuedConnection);
}

QColor QtStringGrid::toQColor(GridColor color) const {
    if (color == clNone)
        return {};
    if (isSystemColor(color)) {
        // A system colour picks a palette role of this widget from its low byte; any other value
        // uses Window.
        switch (color & 0xFF) {
        case 5:
            return palette().color(QPalette::Base);
        case 8:
            return palette().color(QPalette::Text);
        case 10:
            return palette().color(QPalette::Mid);
        case 13:
            return palette().color(QPalette::Highlight);
        case 14:
            return palette().color(QPalette::HighlightedText);
        case 15:
            return palette().color(QPalette::Button);
        default:
            return palette().color(QPalette::Window);
        }
    }
    // Other values use the same layout as colourOf: red in the low byte, then green, then blue.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// ---- the window and the picker

void QtStringGrid::setOwnerStayOnTop(bool onTop) {
    KV_DCHECK_ON_GUI_THREAD();
    // The flag is set on the top-level window that contains the grid.
    QWidget* owner = window();
    Qt::WindowFlags flags = owner->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // When the flag already matches, the window is left alone.
    if (flags == owner->windowFlags())
        return;
    if (QWindow* handle = owner->windowHandle()) {
        // A shown window is not recreated (which would hide it mid-drag).
        owner->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        // Without a native window nothing is shown yet, so setWindowFlags can do the work.
        owner->setWindowFlags(flags);
    }
}

void QtStringGrid::setupColumnPicker(const std::string& caption, int width, int height) {
    KV_DCHECK_ON_GUI_THREAD();
    // The picker is created on the first call only; later calls just update its title and size.
    if (!m_picker)
        m_picker = new QtColumnPicker(*this);
    m_picker->setWindowTitle(QString::fromStdString(caption));
    m_picker->resize(width, height);
}

void QtStringGrid::initColumnPicker() {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_picker)
        m_picker->refill();
}

void QtStringGrid::showColumnPicker() {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_picker)
        return;
    // Showing, raising and activating bring the picker to the front even when it is already open.
    m_picker->show();
    m_picker->raise();
    m_picker->activateWindow();
}

void QtStringGrid::setErrorHandler(std::function<void(std::exception_ptr)> handler) {
    m_errorHandler = std::move(handler);
}

QTableView* QtStringGrid::view() const {
    return m_view;
}
QTableView* QtStringGrid::fixedColumnsView() const {
    return m_fixedView;
}
QHeaderView* QtStringGrid::header() const {
    return m_header;
}

// ---- questions of the model, views and delegate

bool QtStringGrid::isFixedCell(int position, int row) const {
    // Fixed means a fixed row or a fixed position; positions, not logical columns, decide.
    return row < fixedRows() || position < m_fixedCols;
}

Qt::Alignment QtStringGrid::alignment(int col, int row) {
    const int position = positionOfColumn(col);
    // By default fixed cells are centred and others are left-aligned, both centred vertically; the
    // callback may change both.
    HAlign h = isFixedCell(position, row) ? HAlign::taCenter : HAlign::taLeftJustify;
    VAlign v = VAlign::vtaCenter;
    if (m_events.getAlignment) {
        try {
            m_events.getAlignment(position, row, h, v);
        } catch (...) {
            reportError(std::current_exception());
        }
    }
    return toQt(h, v);
}

bool QtStringGrid::canSelect(int col, int row) {
    bool allow = true;
    if (m_events.selectCell) {
        try {
            m_events.selectCell(positionOfColumn(col), row, allow);
        } catch (...) {
            reportError(std::current_exception());
            // A callback that throws refuses the selection.
            allow = false;
        }
    }
    return allow;
}

bool QtStringGrid::canEdit(int col, int row) {
    const int position = positionOfColumn(col);
    // With editing off, or for a fixed cell, the callback is not asked.
    if (!(m_options & goEditing) || isFixedCell(position, row))
        return false;
    bool allow = true;
    if (m_events.canEditCell) {
        try {
            m_events.canEditCell(position, row, allow);
        } catch (...) {
            reportError(std::current_exception());
            // A callback that throws refuses the edit.
            allow = false;
        }
    }
    return allow;
}

void QtStringGrid::paintCell(QPainter& painter, const QRect& rect, int col, int row, bool selected,
                             bool focused) {
    const StringGridModel::Cell* c = m_model->cell(col, row);
    if (!c)
        return;
    const int position = positionOfColumn(col);
    const bool fixed = isFixedCell(position, row);
    // Fixed cells never draw as selected.
    const CellDrawState state{selected && !fixed, focused, fixed};
    // The look starts from the cell's colour, no font colour and the cell's style; the
    // getCellColor callback may change any of them.
    CellLook look{c->color, clNone, c->style};
    if (m_events.getCellColor) {
        try {
            m_events.getCellColor(position, row, state, look);
        } catch (...) {
            reportError(std::current_exception());
        }
    }

    const QPalette& pal = palette();
    // The brush from the cell or callback wins, then the fixed colour for fixed cells, then the
    // palette's Base.
    QColor background = look.brush != clNone ? toQColor(look.brush)
                        : fixed              ? toQColor(m_look.fixed)
                                             : pal.color(QPalette::Base);
    QColor text = look.fontColor != clNone ? toQColor(look.fontColor) : pal.color(QPalette::Text);
    if (state.selected) {
        const QColor selection = toQColor(m_look.selection);
        // With a mix the selection tints the background and the text colour stays. Without one the
        // selection colour replaces the background and, unless a font colour was chosen, the text
        // turns white on a dark selection (lightness below 128) and black otherwise.
        if (m_look.mixPercent > 0) {
            background = blend(background, selection, m_look.mixPercent);
        } else {
            background = selection;
            if (look.fontColor == clNone)
                text = selection.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
        }
    }
    painter.save();
    painter.fillRect(rect, background);

    QString shown = QString::fromStdString(c->text);
    Qt::Alignment align = alignment(col, row);
    // The text is read as the value, and unreadable text counts as the minimum. span is at least
    // 1, so an empty range cannot divide by zero. Minimum 0, maximum 200 and text "50" give 0.25,
    // shown as 25%.
    if (c->progress) {
        double value = 0;
        if (!tryStrToFloat(c->text, value))
            value = c->progressMin;
        const double span = std::max(c->progressMax - c->progressMin, 1);
        const double fraction = std::clamp((value - c->progressMin) / span, 0.0, 1.0);
        // The bar is inset from the cell, 2 pixels at the left and top and 3 at the right and
        // bottom.
        const QRect bar = rect.adjusted(2, 2, -3, -3);
        painter.fillRect(bar, pal.color(QPalette::Base));
        // Both values are never negative, where adding 0.5 rounds as lround does.
        // NOLINTBEGIN(bugprone-incorrect-roundings)
        painter.fillRect(
            QRect(bar.left(), bar.top(), static_cast<int>(bar.width() * fraction + 0.5), bar.height()),
            toQColor(m_look.progress));
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawRect(bar);
        shown = QString::number(static_cast<int>(fraction * 100 + 0.5)) + QLatin1Char('%');
        // NOLINTEND(bugprone-incorrect-roundings)
        align = Qt::AlignCenter;
        // A progress cell is always centred and drawn in the palette's text colour.
        text = pal.color(QPalette::Text);
    }

    QFont font = painter.font();
    applyStyle(font, look.fontStyle);
    painter.setFont(font);
    painter.setPen(text);
    // Text is inset by the cell margin at the sides and the padding above and below.
    painter.drawText(rect.adjusted(kCellMargin, kCellPadding, -kCellMargin, -kCellPadding), int(align),
                     shown);

    // The focus frame is drawn only on a focused non-fixed cell, and only while focus frames are
    // not hidden.
    if (focused && !fixed && !m_look.hideFocusRect) {
        QStyleOptionFocusRect option;
        option.rect = rect.adjusted(1, 1, -1, -1);
        option.state = QStyle::State_HasFocus;
        option.backgroundColor = background;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, m_view);
    }

    // The grid's own lines, then the borders the event asks for.
    const bool vertical = m_options & (fixed ? goFixedVertLine : goVertLine);
    const bool horizontal = m_options & (fixed ? goFixedHorzLine : goHorzLine);
    // Lines go on the right and bottom edges only, so neighbouring cells never draw the same line
    // twice.
    painter.setPen(pal.color(fixed ? QPalette::Dark : QPalette::Midlight));
    if (vertical)
        painter.drawLine(rect.topRight(), rect.bottomRight());
    if (horizontal)
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    if (m_events.getCellBorder) {
        BorderPen pen;
        unsigned borders = 0;
        try {
            m_events.getCellBorder(position, row, pen, borders);
        } catch (...) {
            reportError(std::current_exception());
        }
        // The callback's bits choose the borders, and the pen is at least 1 pixel wide.
        if (borders) {
            painter.setPen(QPen(toQColor(pen.color), std::max(pen.width, 1)));
            if (borders & cbLeft)
                painter.drawLine(rect.topLeft(), rect.bottomLeft());
            if (borders & cbTop)
                painter.drawLine(rect.topLeft(), rect.topRight());
            if (borders & cbRight)
                painter.drawLine(rect.topRight(), rect.bottomRight());
            if (borders & cbBottom)
                painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
    }
    painter.restore();
}

void QtStringGrid::commitEdit(int col, int row, const QString& text) {
    // The callback may change the value or refuse it; when it throws the cell keeps its old text.
    std::string value = text.toStdString();
    bool valid = true;
    try {
        if (m_events.cellValidate)
            m_events.cellValidate(positionOfColumn(col), row, value, valid);
        if (valid)
            setCell(col, row, value);
    } catch (...) {
        reportError(std::current_exception());
    }
}

void QtStringGrid::editorClosed() {
    // Connected to the main view's delegate only, so this runs after each of its editors closes.
    if (!m_events.editingDone)
        return;
    try {
        m_events.editingDone();
    } catch (...) {
        reportError(std::current_exception());
    }
}

void QtStringGrid::reportError(std::exception_ptr error) {
    // The error handler receives the error. Without one, the error is rethrown later from the
    // application's event loop, outside the paint or editing code that caught it.
    if (m_errorHandler) {
        m_errorHandler(std::move(error));
        return;
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [error = std::move(error)] { std::rethrow_exception(error); }, Qt::QueuedConnection);
}

// ---- column model

void QtStringGrid::columnDragStarted(int position, bool& allow) {
    // With no callback, allow stays true.
    if (!m_events.columnMove)
        return;
    try {
        m_events.columnMove(position, allow);
    } catch (...) {
        reportError(std::current_exception());
    }
}

void QtStringGrid::columnDragEnded(int fromPosition, int toPosition) {
    if (!m_events.columnMoved)
        return;
    try {
        m_events.columnMoved(fromPosition, toPosition);
    } catch (...) {
        reportError(std::current_exception());
    }
}

void QtStringGrid::pickerClosed() {
    if (!m_events.pickerClosed)
        return;
    try {
        m_events.pickerClosed();
    } catch (...) {
        reportError(std::current_exception());
    }
}

int QtStringGrid::fixedColumnsWidth() const {
    int width = 0;
    // Only visible columns at the first fixedCols positions add their widths; a hidden column in a
    // fixed position adds nothing.
    for (int position = 0; position < std::min(m_fixedCols, colCount()); ++position) {
        const int logical = m_header->logicalIndex(position);
        if (!m_header->isSectionHidden(logical))
            width += m_header->sectionSize(logical);
    }
    return width;
}

void QtStringGrid::syncFixedColumns() {
    // The guard stops re-entry from the resizes and moves below, whose signals call this again;
    // the overlay is null until the constructor has created it.
    if (m_syncing || !m_fixedView)
        return;
    m_syncing = true;
    const int n = colCount();
    for (int position = 0; position < n; ++position) {
        const int logical = m_header->logicalIndex(position);
        // The overlay header's order mirrors the main header's, so both views agree on positions.
        const int at = m_fixedHeader->visualIndex(logical);
        if (at != position)
            m_fixedHeader->moveSection(at, position);
        // The overlay shows only the visible columns at fixed positions, each as wide as in the
        // main view.
        const bool shown = position < m_fixedCols && !m_header->isSectionHidden(logical);
        m_fixedHeader->setSectionHidden(logical, !shown);
        if (shown)
            m_fixedHeader->resizeSection(logical, m_header->sectionSize(logical));
    }
    const int width = fixedColumnsWidth();
    // The overlay is hidden when the fixed columns have no width.
    const bool visible = width > 0 && n > 0;
    if (visible) {
        const int frame = m_view->frameWidth();
        const int headerHeight = m_header->isVisible() ? m_header->height() : 0;
        m_fixedHeader->setFixedHeight(headerHeight);
        // The overlay sits inside the main view's frame, as wide as the fixed columns and as tall
        // as the header plus the viewport: frame 1, header 20, viewport 300 and fixed width 80
        // give 80 by 320 at (1, 1).
        m_fixedView->setGeometry(frame, frame, width, m_view->viewport()->height() + headerHeight);
    }
    m_fixedView->setVisible(visible);
    m_syncing = false;
}

void QtStringGrid::layoutNow() const {
    KV_DCHECK_ON_GUI_THREAD();
    m_view->layoutNow();
}

} // namespace plat::qt
