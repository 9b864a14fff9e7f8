/*
 * Enables, disables and reads a QAction or widget that is held weakly; an object built from an
 * action uses that action. Once the object is gone, setEnabled does nothing and isEnabled returns
 * false.
 */
#include "Platform/Qt/QtEnableable.h"

#include <QAction>
#include <QWidget>

#include "Platform/Qt/QtGuiThread.h"

namespace plat::qt {

QtEnableable::QtEnableable(QAction* action) : m_action(action) {}

QtEnableable::QtEnableable(QWidget* widget) : m_widget(widget) {}

void QtEnableable::setEnabled(bool enabled) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_action)
        m_action->setEnabled(enabled);
    else if (m_widget)
        m_widget->setEnabled(enabled);
}

bool QtEnableable::isEnabled() const {
    if (m_action)
        return m_action->isEnabled();
    return m_widget && m_widget->isEnabled();
}

} // namespace plat::qt
