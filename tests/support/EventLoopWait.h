#pragma once
// The bounded waits of the widget tests: the test thread is the GUI thread,
// so while it waits it runs the Qt event loop (layouts, timers, queued
// repaints) and, unless a test shows that the event loop alone serves them,
// the GUI thread's hand-overs. Header only; the including test runs a
// QCoreApplication.

#include <QCoreApplication>
#include <chrono>
#include <functional>

#include "support/TestSupport.h"

namespace kvtest {

/// Runs the event loop and serves the hand-overs until the condition holds;
/// false when the limit (real time) passed first.
inline bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = WAIT_LIMIT) {
    return serveUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        limit);
}

/// Runs the event loop alone until the condition holds: hand-overs reach
/// the GUI thread only as the program's event loop serves them. False when
/// the limit (real time) passed first.
inline bool processEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds limit = WAIT_LIMIT) {
    return waitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        limit);
}

/// Runs the event loop and serves the hand-overs for a stretch of real
/// time. Only for showing that nothing happens within it: a slow machine
/// can make such a test pass wrongly, never fail.
inline void pumpFor(std::chrono::milliseconds stretch) {
    pumpUntil([] { return false; }, stretch);
}

} // namespace kvtest
