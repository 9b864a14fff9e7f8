/*
 * Replaces the display-paced animation tick with a coarse timer: start and stop run the timer
 * alongside the base driver, and each tick advances every animation once.
 */
#include "Platform/Qt/QtAnimationDriver.h"

#include <QTimerEvent>

namespace plat::qt {

QtAnimationDriver::QtAnimationDriver(QObject* parent) : QAnimationDriver(parent) {}

void QtAnimationDriver::start() {
    QAnimationDriver::start();
    m_timer.start(FRAME_MS, Qt::CoarseTimer, this);
}

void QtAnimationDriver::stop() {
    m_timer.stop();
    QAnimationDriver::stop();
}

void QtAnimationDriver::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId())
        advance();
    else
        QAnimationDriver::timerEvent(event);
}

} // namespace plat::qt
