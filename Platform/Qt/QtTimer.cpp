#include "Platform/Qt/QtTimer.h"

#include <cstdio>
#include <exception>

namespace plat::qt {

QtTimer::QtTimer() : m_timer(std::make_unique<QTimer>()) {
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] { tick(); });
}

QtTimer::~QtTimer() {
    m_timer->stop();
}

void QtTimer::setInterval(int ms) {
    m_timer->setInterval(ms);
}

int QtTimer::interval() const {
    return m_timer->interval();
}

void QtTimer::setHandler(std::function<void()> handler) {
    m_handler = std::move(handler);
}

void QtTimer::setEnabled(bool enabled) {
    if (enabled)
        m_timer->start();
    else
        m_timer->stop();
}

bool QtTimer::enabled() const {
    return m_timer->isActive();
}

void QtTimer::tick() {
    if (!m_handler)
        return;
    // Nothing may leave a Qt event handler: a failing handler is reported
    // and stopped, so it does not fail again every period.
    try {
        m_handler();
    } catch (const std::exception& e) {
        m_timer->stop();
        std::fprintf(stderr, "Timer stopped by an exception: %s\n", e.what());
    } catch (...) {
        m_timer->stop();
        std::fprintf(stderr, "Timer stopped by an exception\n");
    }
}

} // namespace plat::qt
