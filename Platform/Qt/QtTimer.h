#pragma once
// The GUI thread's repeating timer on a QTimer. Built, used and freed on the
// GUI thread.

#include <QTimer>
#include <memory>

#include "Platform/Timer.h"

namespace plat::qt {

class QtTimer : public ITimer {
public:
    QtTimer();
    ~QtTimer() override;
    QtTimer(const QtTimer&) = delete;
    QtTimer& operator=(const QtTimer&) = delete;

    void setInterval(int ms) override;
    int interval() const override;
    void setHandler(std::function<void()> handler) override;
    void setEnabled(bool enabled) override;
    bool enabled() const override;

    QTimer* timer() const { return m_timer.get(); }

private:
    void tick();

    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_handler;
};

} // namespace plat::qt
