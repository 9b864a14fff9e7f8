/*
 * Builds the connection display's four-cell grid and lets the presenter drive it through the
 * IConnectionDisplay methods. The constructor makes one cell per index with forms::makeCell, puts
 * titled lists in the PC and TOOL cells wrapped as QtListBox adapters, and strips the empty cell's
 * frame. arrange re-places the outer frames from an arrangement, setCellColour paints an outer
 * frame and records the colour, and attachIndicator hands the lamps cell to a TCommIndicator. Grid
 * resizes reach the presenter through ResizeWatch. Widgets are held in QPointer, so the null
 * checks see widgets that Qt has already deleted.
 */
#include "DeviceLibrary/Forms/ConnectionPanel.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "DeviceLibrary/Forms/CommIndicator.h"
#include "DeviceLibrary/Forms/ConnectionCells.h"
#include "DeviceLibrary/Forms/FormColours.h"
#include "Platform/Qt/QtListBox.h"

/// Tells the presenter the grid's new size.
class TConnectionPanel::ResizeWatch : public QObject {
public:
    // Empty until setResizeHandler is called, and resizes before then are dropped. The destructor
    // empties it again.
    std::function<void(int32_t, int32_t)> handler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && handler) {
            auto* w = static_cast<QWidget*>(watched);
            handler(w->width(), w->height());
        }
        // The event is never consumed, so the grid still resizes as usual.
        return QObject::eventFilter(watched, event);
    }
};

TConnectionPanel::TConnectionPanel(QWidget* panel) : m_resizeWatch(std::make_unique<ResizeWatch>()) {
    m_grid = new QFrame(panel);
    m_grid->setFrameShape(QFrame::NoFrame);
    // The grid takes whatever size the panel has, however small: the cells'
    // contents never hold the window open.
    m_grid->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_layout = new QGridLayout(m_grid);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // A panel without a layout gets a zero-margin vertical one so the grid fills it. An existing
    // layout is used as it is.
    if (!panel->layout()) {
        auto* fill = new QVBoxLayout(panel);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    panel->layout()->addWidget(m_grid);
    // Cells are made in index order, so each index equals its TCell value and each cell starts in
    // row 0 at column index.
    for (int i = 0; i < 4; ++i)
        makeCell(i);
    makeTitledList(m_inner[TConnectionPainter::cellPc], "PC", m_pcLabel, m_pcList);
    makeTitledList(m_inner[TConnectionPainter::cellTool], "TOOL", m_toolLabel, m_toolList);
    // pcList() and toolList() hand out these adapters, not the widgets themselves.
    m_pcBox = std::make_unique<plat::qt::QtListBox>(m_pcList);
    m_toolBox = std::make_unique<plat::qt::QtListBox>(m_toolList);
    // The empty cell shows no frame at all.
    QFrame* empty = m_outer[TConnectionPainter::cellEmpty];
    // Both the frame and the layout margin are zeroed, so no colour band shows around this cell.
    empty->setFrameShape(QFrame::NoFrame);
    empty->layout()->setContentsMargins(0, 0, 0, 0);
    m_grid->installEventFilter(m_resizeWatch.get());
    m_grid->show();
}

TConnectionPanel::~TConnectionPanel() {
    if (m_grid)
        m_grid->removeEventFilter(m_resizeWatch.get());
    // After the filter is removed, the handler is also dropped. The lamps are cleared first, the
    // adapters go before the grid deletes the list widgets they wrap, and the indicator object is
    // freed last.
    m_resizeWatch->handler = nullptr;
    if (m_indicator)
        m_indicator->vClear();
    m_pcBox.reset();
    m_toolBox.reset();
    // If Qt has already deleted the grid, data() is null and this delete does nothing.
    delete m_grid.data();
    m_indicator.reset();
}

QFrame* TConnectionPanel::makeCell(int index) {
    const forms::TCellFrames cell = forms::makeCell(m_grid);
    m_outer[index] = cell.outer;
    m_inner[index] = cell.inner;
    // The recorded colour starts as the grid palette's window colour, the colour makeCell paints.
    // This gives cellColour a value before any setCellColour.
    m_colours[index] = forms::fromQColor(m_grid->palette().color(QPalette::Window));
    m_layout->addWidget(cell.outer, 0, index);
    return cell.inner;
}

void TConnectionPanel::makeTitledList(QFrame* cell, const QString& caption, QPointer<QLabel>& label,
                                      QPointer<QListWidget>& list) {
    QLabel* madeLabel = nullptr;
    QListWidget* madeList = nullptr;
    forms::makeTitledList(cell, caption, madeLabel, madeList);
    label = madeLabel;
    list = madeList;
}

int32_t TConnectionPanel::width() const {
    return m_grid ? m_grid->width() : 0;
}

int32_t TConnectionPanel::height() const {
    return m_grid ? m_grid->height() : 0;
}

void TConnectionPanel::arrange(const TConnectionPainter::TArrangement& arrangement) {
    if (!m_grid)
        return;
    // All four frames are taken out before any is re-added, so no frame is still holding a spot
    // another cell is given. removeWidget keeps the widgets alive.
    for (const auto& outer : m_outer)
        m_layout->removeWidget(outer);
    for (int i = 0; i < 4; ++i) {
        // Only rows and columns 0 to 3 get stretches, matching the four-entry arrays of the
        // arrangement.
        m_layout->setRowStretch(i, arrangement.rows[i]);
        m_layout->setColumnStretch(i, arrangement.columns[i]);
    }
    for (int i = 0; i < 4; ++i) {
        const auto& place = arrangement.cells[i];
        // Each cell spans one row; only the column span comes from the arrangement.
        m_layout->addWidget(m_outer[i], place.row, place.column, 1, place.columnSpan);
    }
}

plat::IListBox& TConnectionPanel::pcList() {
    return *m_pcBox;
}

plat::IListBox& TConnectionPanel::toolList() {
    return *m_toolBox;
}

void TConnectionPanel::setToolCaption(const std::string& caption) {
    if (m_toolLabel)
        m_toolLabel->setText(QString::fromStdString(caption));
}

void TConnectionPanel::setCellColour(TConnectionPainter::TCell cell, uint32_t colour) {
    // Null once Qt has deleted the frame; the colour is then not recorded.
    if (!m_outer[cell])
        return;
    m_colours[cell] = colour;
    forms::fillBackground(m_outer[cell], forms::toQColor(colour));
}

void TConnectionPanel::attachIndicator(TConnectionState* state) {
    // The old indicator is cleared before the new one replaces it.
    if (m_indicator)
        m_indicator->vClear();
    m_indicator = std::make_unique<TCommIndicator>(state);
    m_indicator->vAttach(m_inner[TConnectionPainter::cellLamps]);
}

void TConnectionPanel::setResizeHandler(std::function<void(int32_t, int32_t)> handler) {
    m_resizeWatch->handler = std::move(handler);
}

QWidget* TConnectionPanel::grid() const {
    return m_grid;
}

QFrame* TConnectionPanel::cellFrame(TConnectionPainter::TCell cell) const {
    return m_outer[cell];
}

uint32_t TConnectionPanel::cellColour(TConnectionPainter::TCell cell) const {
    return m_colours[cell];
}

TConnectionPainter::TCellPlace TConnectionPanel::placeOf(TConnectionPainter::TCell cell) const {
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The row span is read but dropped. The result follows TCellPlace's order: column, row, then
    // column span.
    m_layout->getItemPosition(m_layout->indexOf(m_outer[cell].data()), &row, &column, &rowSpan, &columnSpan);
    return {column, row, columnSpan};
}

QListWidget* TConnectionPanel::pcListWidget() const {
    return m_pcList;
}

QListWidget* TConnectionPanel::toolListWidget() const {
    return m_toolList;
}

QLabel* TConnectionPanel::toolLabel() const {
    return m_toolLabel;
}
