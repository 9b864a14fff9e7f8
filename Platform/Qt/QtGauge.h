#pragma once
// The gauge widget (a horizontal bar filled to a percentage in its fore
// colour over its back colour, the percentage written in the middle) and
// its IGauge adapter. QProgressBar is not used: some styles ignore its
// palette colours. GUI thread only.

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "Platform/Controls.h"

namespace plat::qt {

class Gauge : public QWidget {
public:
    explicit Gauge(QWidget* parent = nullptr);
    void setProgress(int percent);
    int progress() const { return m_progress; }
    void setForeColour(const QColor& colour);
    void setBackColour(const QColor& colour);
    QColor foreColour() const { return m_fore; }
    QColor backColour() const { return m_back; }
    QSize sizeHint() const override { return {100, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_progress = 0;
    QColor m_fore = Qt::black;
    QColor m_back = Qt::white;
};

/// IGauge over a Gauge; does nothing once the widget is gone.
class QtGauge : public IGauge {
public:
    explicit QtGauge(Gauge* widget);
    void setProgress(int percent) override;
    int progress() const override;
    void setForeColour(uint32_t colour) override;
    void setBackColour(uint32_t colour) override;

private:
    QPointer<Gauge> m_widget;
};

/// IColouredText over a label or panel: its text property, its background
/// (filled) and its font colour. Does nothing once the widget is gone.
class QtColouredText : public IColouredText {
public:
    explicit QtColouredText(QWidget* widget);
    void setText(const std::string& text) override;
    std::string text() const override;
    void setBackColour(uint32_t colour) override;
    void setFontColour(uint32_t colour) override;

private:
    QPointer<QWidget> m_widget;
};

/// The platform's colour integer (0x00BBGGRR) as a Qt colour; the desktop's
/// colours (clBtnFace, clWindowText, ...) from the application's palette.
QColor colourOf(uint32_t colour);

} // namespace plat::qt
