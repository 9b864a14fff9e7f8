/*
 * Keeps its own copy of the bar's minimum, maximum and position. sync() refreshes the copy from
 * the widget before each read or change while the normal style shows, and apply() writes it back.
 * In marquee style sync() leaves the copy alone, because the widget then holds 0..0, so
 * setNormal() can restore the saved range and position. Every change keeps the position inside the
 * range.
 */
#include "Platform/Qt/QtProgressBar.h"

#include <QProgressBar>
#include <algorithm>
#include <cstdint>

#include "Platform/Qt/QtGuiThread.h"

namespace plat::qt {

QtProgressBar::QtProgressBar(QProgressBar* bar) : m_bar(bar) {
    if (bar && bar->minimum() == 0 && bar->maximum() == 0)
        m_marquee = true; // designed as a busy bar: keep the default range
    // For a bar designed as a busy bar this sync does nothing, and the copy starts at 0..100,
    // position 0.
    sync();
}

void QtProgressBar::sync() const {
    if (m_marquee || !m_bar)
        return;
    m_min = m_bar->minimum();
    m_max = m_bar->maximum();
    m_pos = std::clamp(m_bar->value(), m_min, m_max); // value() is min - 1 after reset()
}

int QtProgressBar::min() const {
    sync();
    return m_min;
}

int QtProgressBar::max() const {
    sync();
    return m_max;
}

int QtProgressBar::position() const {
    sync();
    return m_pos;
}

void QtProgressBar::setMax(int value) {
    sync();
    // A maximum below the minimum is raised to it: with minimum 10, setMax(5) gives the range
    // 10..10 and position 10.
    m_max = std::max(value, m_min);
    m_pos = std::clamp(m_pos, m_min, m_max);
    apply();
}

void QtProgressBar::setPosition(int value) {
    sync();
    m_pos = std::clamp(value, m_min, m_max);
    apply();
}

void QtProgressBar::step(int delta) {
    sync();
    // The sum is formed in 64 bits so a large delta cannot overflow int before clamping: position
    // 2147483000 plus 1000 clamps to the maximum.
    const int64_t target = static_cast<int64_t>(m_pos) + delta;
    m_pos = static_cast<int>(std::clamp<int64_t>(target, m_min, m_max));
    apply();
}

void QtProgressBar::setMarquee() {
    // Syncing before the switch keeps any values the window set directly on the widget, so
    // setNormal can restore them.
    sync();
    m_marquee = true;
    apply();
}

void QtProgressBar::setNormal() {
    // There is no sync here, because the widget still shows 0..0 and the saved copy is what must
    // be restored.
    m_marquee = false;
    apply();
}

void QtProgressBar::apply() {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_bar)
        return;
    if (m_marquee) {
        // Qt draws a range of 0..0 as its busy indicator; the saved range stays untouched.
        m_bar->setRange(0, 0);
        return;
    }
    m_bar->setRange(m_min, m_max);
    m_bar->setValue(m_pos);
}

} // namespace plat::qt
