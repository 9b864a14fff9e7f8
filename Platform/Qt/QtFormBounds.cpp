/*
 * Reads and sets a top-level window's position, size and maximized state through a weak pointer,
 * and answers zero or empty once the window is gone. It also reports the available area of the
 * window's screen.
 */
#include "Platform/Qt/QtFormBounds.h"

#include <QGuiApplication>
#include <QScreen>

namespace plat::qt {

namespace {
QRect workArea(const QWidget* w) {
    QScreen* screen = w ? w->screen() : nullptr;
    // A window not yet placed on a screen falls back to the primary screen. With no screen at all
    // the area is an empty rectangle, so both work-area sizes read 0.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

QtFormBounds::QtFormBounds(QWidget* window) : m_window(window) {}

int QtFormBounds::left() const {
    return m_window ? m_window->x() : 0;
}

int QtFormBounds::top() const {
    return m_window ? m_window->y() : 0;
}

int QtFormBounds::width() const {
    return m_window ? m_window->width() : 0;
}

int QtFormBounds::height() const {
    return m_window ? m_window->height() : 0;
}

void QtFormBounds::setLeft(int v) {
    if (m_window)
        m_window->move(v, m_window->y());
}

void QtFormBounds::setTop(int v) {
    if (m_window)
        m_window->move(m_window->x(), v);
}

void QtFormBounds::setWidth(int v) {
    if (m_window)
        m_window->resize(v, m_window->height());
}

void QtFormBounds::setHeight(int v) {
    if (m_window)
        m_window->resize(m_window->width(), v);
}

bool QtFormBounds::isMaximized() const {
    return m_window && (m_window->windowState() & Qt::WindowMaximized);
}

void QtFormBounds::setMaximized(bool maximized) {
    if (!m_window)
        return;
    // Minimized is cleared too, so setMaximized(false) on a minimized window brings it back to
    // normal size. Other state flags, such as full screen, are kept.
    Qt::WindowStates state = m_window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized);
    if (maximized)
        state |= Qt::WindowMaximized;
    m_window->setWindowState(state);
}

std::string QtFormBounds::name() const {
    return m_window ? m_window->objectName().toStdString() : std::string();
}

int QtFormBounds::workAreaWidth() const {
    return workArea(m_window).width();
}

int QtFormBounds::workAreaHeight() const {
    return workArea(m_window).height();
}

} // namespace plat::qt
