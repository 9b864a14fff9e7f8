/*
 * Adapts one QAction to IActionControl. The caption, enabled state and tag are read from and
 * written to the action itself, and its triggered signal runs the stored handler. The constructor
 * makes the only connection and the destructor breaks it.
 */
#include "DeviceLibrary/Forms/QtActionControl.h"

#include <QAction>
#include <QVariant>

TQtActionControl::TQtActionControl(QAction* action) : m_action(action) {
    if (m_action)
        m_connection = QObject::connect(m_action, &QAction::triggered, [this] {
            // A copy: the handler may rebind the action.
            const THandler handler = m_handler;
            if (handler)
                handler();
        });
}

TQtActionControl::~TQtActionControl() {
    // The lambda captures this with no context object, so without this disconnect an action that
    // outlives the adapter would call into a freed one. An empty connection from a null action
    // disconnects nothing.
    QObject::disconnect(m_connection);
}

std::shared_ptr<IActionControl> TQtActionControl::make(QAction* action) {
    return std::make_shared<TQtActionControl>(action);
}

void TQtActionControl::setEnabled(bool enabled) {
    if (m_action)
        m_action->setEnabled(enabled);
}

bool TQtActionControl::isEnabled() const {
    return m_action && m_action->isEnabled();
}

void TQtActionControl::setCaption(const std::string& caption) {
    if (m_action)
        m_action->setText(QString::fromStdString(caption));
}

std::string TQtActionControl::caption() const {
    return m_action ? m_action->text().toStdString() : std::string();
}

void TQtActionControl::setTag(int tag) {
    if (m_action)
        m_action->setProperty(TAG_PROPERTY, tag);
}

int TQtActionControl::tag() const {
    return m_action ? m_action->property(TAG_PROPERTY).toInt() : 0;
}

void TQtActionControl::setHandler(THandler handler) {
    m_handler = std::move(handler);
}

void TQtActionControl::trigger() {
    if (m_action)
        m_action->trigger();
}
