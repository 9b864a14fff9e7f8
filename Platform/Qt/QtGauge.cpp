/*
 * Converts the platform's colour integers to QColor and implements the gauge widget and two
 * adapters over Qt widgets. Gauge stores its percentage and colours and repaints itself when they
 * change. QtGauge and QtColouredText hold QPointer references, pass colours through colourOf, and
 * skip every change once their widget is destroyed. Their setters check the GUI thread in debug
 * builds; their getters return 0 or an empty string when there is no widget.
 */
#include "Platform/Qt/QtGauge.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QVariant>
#include <algorithm>

#include "Platform/Qt/QtGuiThread.h"
#include "Platform/StringGrid.h"

namespace plat::qt {

QColor colourOf(uint32_t colour) {
    // System colours are read from the application palette on each call, so a palette change shows
    // on the next conversion; an unlisted system colour falls back to the Window role.
    if (isSystemColor(colour)) {
        const QPalette palette = QApplication::palette();
        switch (colour) {
        case clWindow:
            return palette.color(QPalette::Base);
        case clWindowText:
            return palette.color(QPalette::WindowText);
        case clActiveBorder:
            return palette.color(QPalette::Mid);
        case clHighlight:
            return palette.color(QPalette::Highlight);
        case clHighlightText:
            return palette.color(QPalette::HighlightedText);
        case clBtnFace:
            return palette.color(QPalette::Button);
        default:
            return palette.color(QPalette::Window);
        }
    }
    // For other values the low byte is red, the next byte green and the third blue: 0x00FF8000
    // gives red 0x00, green 0x80 and blue 0xFF.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

Gauge::Gauge(QWidget* parent) : QWidget(parent) {}

void Gauge::setProgress(int percent) {
    // An unchanged value schedules no repaint, so callers may set the progress as often as they
    // like.
    if (percent == m_progress)
        return;
    m_progress = percent;
    update();
}

void Gauge::setForeColour(const QColor& colour) {
    m_fore = colour;
    update();
}

void Gauge::setBackColour(const QColor& colour) {
    m_back = colour;
    update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    painter.fillRect(area, m_back);
    // The stored value keeps whatever was set, so progress() returns it unchanged, but drawing
    // clamps it: 150 draws a full bar labelled 100%.
    const int shown = std::clamp(m_progress, 0, 100);
    QRect filled = area;
    // Integer width: a 203-pixel gauge at 50% fills 203 * 50 / 100 = 101 pixels.
    filled.setWidth(area.width() * shown / 100);
    painter.fillRect(filled, m_fore);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignCenter, QString::number(shown) + "%");
    painter.setPen(palette().color(QPalette::Mid));
    // With a one-pixel pen, drawRect reaches one pixel past the rectangle's right and bottom
    // edges, so the shrunken rectangle keeps the outline inside the widget.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

QtGauge::QtGauge(Gauge* widget) : m_widget(widget) {}

void QtGauge::setProgress(int percent) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->setProgress(percent);
}

int QtGauge::progress() const {
    return m_widget ? m_widget->progress() : 0;
}

void QtGauge::setForeColour(uint32_t colour) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->setForeColour(colourOf(colour));
}

void QtGauge::setBackColour(uint32_t colour) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->setBackColour(colourOf(colour));
}

QtColouredText::QtColouredText(QWidget* widget) : m_widget(widget) {}

void QtColouredText::setText(const std::string& text) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->setProperty("text", QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string QtColouredText::text() const {
    return m_widget ? m_widget->property("text").toString().toUtf8().toStdString() : std::string();
}

void QtColouredText::setBackColour(uint32_t colour) {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_widget)
        return;
    QPalette p = m_widget->palette();
    p.setColor(QPalette::Window, colourOf(colour));
    m_widget->setPalette(p);
    // Without auto-fill the widget does not paint its Window role, so the new background would not
    // show.
    m_widget->setAutoFillBackground(true);
}

void QtColouredText::setFontColour(uint32_t colour) {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_widget)
        return;
    QPalette p = m_widget->palette();
    p.setColor(QPalette::WindowText, colourOf(colour));
    m_widget->setPalette(p);
}

} // namespace plat::qt
