/*
 * Reads and writes the wrapped widget's "text" property, converting between UTF-8 and QString;
 * once the widget is destroyed setText does nothing and text() returns empty.
 */
#include "Platform/Qt/QtTextControl.h"

#include <QVariant>

#include "Platform/Qt/QtGuiThread.h"

namespace plat::qt {

QtTextControl::QtTextControl(QWidget* widget) : m_widget(widget) {}

void QtTextControl::setText(const std::string& text) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->setProperty("text", QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

std::string QtTextControl::text() const {
    if (!m_widget)
        return {};
    return m_widget->property("text").toString().toUtf8().toStdString();
}

} // namespace plat::qt
