#pragma once
// Plays the operator in widget tests: a script of steps, each run on the
// next modal window that appears (a message box, a file dialog), driven by
// a timer of the nested event loop. A watchdog rejects any modal window
// still open after the time limit, so no test can hang.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace kvtest {

class ModalRobot {
public:
    /// A step returns false when the window is not the one it expects yet.
    using Step = std::function<bool(QWidget*)>;

    explicit ModalRobot(int limitMs = 30000) : m_limitMs(limitMs) {
        m_clock.start();
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
    }

    void then(Step step) { m_steps.push_back(std::move(step)); }
    bool finished() const { return m_steps.empty(); }
    bool timedOut() const { return m_timedOut; }

private:
    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_clock.elapsed() > m_limitMs) {
            m_timedOut = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (!modal || !modal->isVisible() || m_steps.empty())
            return;
        if (modal == m_lastActed) // wait until the window we answered has gone
            return;
        if (m_steps.front()(modal)) {
            m_lastActed = modal;
            m_steps.pop_front();
        }
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    int m_limitMs;
    std::deque<Step> m_steps;
    QPointer<QWidget> m_lastActed;
    bool m_timedOut = false;
};

} // namespace kvtest
