/*
 * TLampShape draws one lamp as a circle. TCommIndicator builds two lamps and a label inside a
 * control and holds them through QPointer, so a deleted control leaves null pointers rather than
 * dangling ones. vAttach clears earlier state, starts a fresh timer and builds the grid; the
 * grid's event filter then rearranges the lamps on resize and starts or stops the timer as the
 * grid shows or hides. Each tick reads the shared connection state through TCommLamps and sets
 * colours and label text, taking m_mutex around every use of the lamp pointers.
 */
#include "DeviceLibrary/Forms/CommIndicator.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "DeviceLibrary/Connections/CommLamps.h"
#include "DeviceLibrary/Connections/ConnectionPainter.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Forms/FormColours.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Thread.h"

// ---------------------------------------------------------------- lamp

TLampShape::TLampShape(QWidget* parent) : QWidget(parent), m_colour(TConnectionPainter::GREY) {
    setMinimumSize(8, 8);
}

void TLampShape::setColour(uint32_t colour) {
    // The lamp repaints only on a real change, so a tick that sets the same colour costs nothing.
    if (colour == m_colour)
        return;
    m_colour = colour;
    update();
}

void TLampShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(forms::toQColor(m_colour));
    painter.setPen(QPen(Qt::black, 1));
    // Two pixels less than the shorter side leaves room for the one-pixel outline. The circle is
    // centred: a 20 by 12 widget gives a 10-pixel circle at (5, 1).
    const int side = std::min(width(), height()) - 2;
    painter.drawEllipse(QRect((width() - side) / 2, (height() - side) / 2, side, side));
}

// ---------------------------------------------------------------- indicator

namespace {

/// A lamp: a panel holding the round shape with a small margin.
QFrame* makeLampPanel(QWidget* parent, TLampShape*& shape) {
    auto* panel = new QFrame(parent);
    auto* layout = new QGridLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    shape = new TLampShape(panel);
    layout->addWidget(shape, 0, 0);
    return panel;
}

} // namespace

TCommIndicator::TCommIndicator(TConnectionState* state) : m_pState(state) {}

TCommIndicator::~TCommIndicator() {
    // vClear frees the timer; the lamps stay with their control.
    vClear();
    // A label taken off replaced lamps and not yet placed again is ours.
    if (m_label && !m_label->parent())
        delete m_label.data();
}

void TCommIndicator::vClear() {
    TMXLock lock(m_mutex);
    m_readLamp.clear();
    m_activityLamp.clear();
    m_timer.reset();
}

void TCommIndicator::vStartTimer() {
    TMXLock lock(m_mutex);
    // An existing timer is kept, so a second call makes no second timer.
    if (m_timer)
        return;
    m_timer = std::make_unique<QTimer>();
    m_timer->setInterval(INTERVAL_MS);
    QObject::connect(m_timer.get(), &QTimer::timeout, this, [this] { vUpdateLamps(); });
    // With no grid yet the timer starts; with a grid it starts only if the grid is visible.
    if (!m_lampGrid || m_lampGrid->isVisible())
        m_timer->start();
}

void TCommIndicator::vFollowVisibility(bool visible) {
    {
        TMXLock lock(m_mutex);
        // A timer stopped by a failure is never restarted here, so showing the lamps again does
        // not revive it.
        if (!m_timer || m_failed)
            return;
        if (!visible) {
            m_timer->stop();
            return;
        }
        if (m_timer->isActive())
            return;
        m_timer->start();
    }
    // This runs after the lock block has closed because the lamp updates take m_mutex themselves;
    // it repaints the lamps as soon as they show.
    vUpdateLamps();
}

void TCommIndicator::vAttach(QWidget* control) {
    // vClear frees the old timer, and vStartTimer makes a fresh one before the old grid is
    // removed.
    vClear();
    control->setContentsMargins(0, 0, 0, 0);
    vStartTimer();
    TMXLock lock(m_mutex);
    // Lamps built earlier go; the label moves to the new read lamp.
    if (m_label)
        m_label->setParent(nullptr);
    if (m_lampGrid) {
        m_lampGrid->removeEventFilter(this);
        // Deleting the old grid deletes both old lamp panels with it, which is why the label was
        // detached first.
        delete m_lampGrid.data();
    }
    auto* grid = new QFrame(control);
    grid->setFrameShape(QFrame::NoFrame);
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    // A control without a layout gets a margin-free grid layout, so the lamp grid fills it.
    if (!control->layout()) {
        auto* fill = new QGridLayout(control);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    control->layout()->addWidget(grid);
    TLampShape* activity = nullptr;
    TLampShape* read = nullptr;
    QFrame* activityPanel = makeLampPanel(grid, activity);
    QFrame* readPanel = makeLampPanel(grid, read);
    // The activity lamp starts at (0, 0) and the read lamp at (0, 1); vPlaceLamps may move the
    // read panel below.
    gridLayout->addWidget(activityPanel, 0, 0);
    gridLayout->addWidget(readPanel, 0, 1);
    m_activityLamp = activity;
    m_readLamp = read;
    // The label is made once and reused across attaches; while it is detached it has no parent,
    // and the destructor frees it.
    if (!m_label)
        m_label = new QLabel;
    m_label->setParent(readPanel);
    m_label->setAlignment(Qt::AlignCenter);
    // The label shares the read lamp's grid cell, so its text sits over the lamp.
    static_cast<QGridLayout*>(readPanel->layout())->addWidget(m_label, 0, 0);
    m_label->show();
    m_lampGrid = grid;
    // The filter drives vPlaceLamps on resize and vFollowVisibility on show and hide.
    grid->installEventFilter(this);
    vPlaceLamps();
    // Lamps nobody can see need no repainting: the timer runs while they
    // show (an idle program would otherwise wake 28 times a second).
    if (m_timer && !grid->isVisible())
        m_timer->stop();
}

bool TCommIndicator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lampGrid) {
        if (event->type() == QEvent::Resize)
            vPlaceLamps();
        else if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            vFollowVisibility(event->type() == QEvent::Show);
    }
    // Events are passed on, never consumed.
    return QObject::eventFilter(watched, event);
}

void TCommIndicator::vPlaceLamps() {
    if (!m_lampGrid || !m_activityLamp || !m_readLamp)
        return;
    auto* layout = static_cast<QGridLayout*>(m_lampGrid->layout());
    // The read lamp's parent is its panel, which is the item that moves within the grid layout.
    QWidget* second = m_readLamp->parentWidget();
    const bool wide = m_lampGrid->width() > m_lampGrid->height();
    int row = 0, column = 0, span = 0;
    // The same variable takes both spans, which are not used.
    layout->getItemPosition(layout->indexOf(second), &row, &column, &span, &span);
    // Nothing moves when the lamps are already in place. For example, an 80 by 20 grid is wide and
    // keeps the read panel at row 0, column 1, so repeated resizes do no layout work.
    if ((wide && row == 0 && column == 1) || (!wide && row == 1 && column == 0))
        return;
    layout->removeWidget(second);
    layout->addWidget(second, wide ? 0 : 1, wide ? 1 : 0);
    for (int i = 0; i < 2; ++i) {
        // Wide: both columns stretch equally and row 0 takes the spare height. Tall: column 0
        // takes the spare width and both rows stretch equally.
        layout->setColumnStretch(i, wide ? 50 : (i == 0 ? 1 : 0));
        layout->setRowStretch(i, wide ? (i == 0 ? 1 : 0) : 50);
    }
}

void TCommIndicator::vUpdateLamps() {
    // Without a state there is nothing to read, so the lamps keep their colours.
    if (!m_pState)
        return;
    try {
        // Each lamp is updated in its own TThread::Synchronize call.
        TThread::Synchronize([this] { vUpdateReadLamp(); });
        TThread::Synchronize([this] { vUpdateActivityLamp(); });
    } catch (...) {
        // A lamp that cannot be painted stays as it is; the timer stops for
        // good rather than failing 28 times a second.
        TMXLock lock(m_mutex);
        m_failed = true;
        if (m_timer)
            m_timer->stop();
    }
}

void TCommIndicator::vUpdateReadLamp() {
    TMXLock lock(m_mutex);
    // A pointer is null before vAttach, or once its widget has been deleted with the control.
    if (!m_readLamp || !m_label)
        return;
    const TCommLamps::TLook look = TCommLamps::readLamp(*m_pState);
    m_readLamp->setColour(look.colour);
    m_label->setText(QString::fromStdString(look.label));
}

void TCommIndicator::vUpdateActivityLamp() {
    TMXLock lock(m_mutex);
    if (!m_activityLamp)
        return;
    m_activityLamp->setColour(TCommLamps::activityLamp(*m_pState));
}
