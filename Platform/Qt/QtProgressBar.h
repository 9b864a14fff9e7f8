#pragma once
// IProgressBar over a QProgressBar. The marquee style is Qt's busy bar
// (range 0..0); the adapter keeps minimum, maximum and position meanwhile
// and puts them back for the normal style. Positions are kept inside the
// range, as the platform's bar did (Qt would ignore them). The widget is
// not owned. GUI thread only.

#include <QPointer>

#include "Platform/Controls.h"

class QProgressBar;

namespace plat::qt {

class QtProgressBar : public IProgressBar {
public:
    explicit QtProgressBar(QProgressBar* bar);
    int min() const override;
    int max() const override;
    int position() const override;
    void setMax(int value) override;
    void setPosition(int value) override;
    void step(int delta) override;
    void setMarquee() override;
    void setNormal() override;
    bool isMarquee() const override { return m_marquee; }

private:
    /// Takes the widget's values while it shows the normal style (a window
    /// may set them directly).
    void sync() const;
    void apply();

    QPointer<QProgressBar> m_bar;
    mutable int m_min = 0;
    mutable int m_max = 100;
    mutable int m_pos = 0;
    bool m_marquee = false;
};

} // namespace plat::qt
