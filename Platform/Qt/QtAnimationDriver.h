#pragma once
// Qt's animations advanced at a coarse frame rate. A busy progress bar is a
// style animation that Qt advances at the display's rate and repaints at 30
// frames a second, which costs the GUI thread several percent of a core
// while the program only waits; advanced every FRAME_MS instead, the bar's
// chunk keeps its speed in coarser steps. Installed for the GUI thread by
// installQtPlatform; GUI thread only.

#include <QAnimationDriver>
#include <QBasicTimer>

namespace plat::qt {

class QtAnimationDriver : public QAnimationDriver {
public:
    /// Between two frames of every animation of the GUI thread.
    static constexpr int FRAME_MS = 100;

    explicit QtAnimationDriver(QObject* parent = nullptr);

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
};

} // namespace plat::qt
