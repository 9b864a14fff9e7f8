/*
 * Forwards item calls to a weakly held QComboBox, each call checking the pointer first. When the
 * box is sorted, addItem finds the insertion point itself with a case-insensitive comparison.
 */
#include "Platform/Qt/QtComboBox.h"

#include <QComboBox>

#include "Platform/Qt/QtGuiThread.h"

namespace plat::qt {

namespace {
QString toQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

QtComboBox::QtComboBox(QComboBox* widget, bool sorted) : m_widget(widget), m_sorted(sorted) {}

void QtComboBox::clear() {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->clear();
}

void QtComboBox::setSorted(bool sorted) {
    KV_DCHECK_ON_GUI_THREAD();
    m_sorted = sorted;
    // Only turning sorting on reorders the existing items; turning it off leaves them as they are.
    if (sorted && m_widget)
        m_widget->model()->sort(0);
}

void QtComboBox::addItem(const std::string& text) {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_widget)
        return;
    const QString item = toQString(text);
    if (!m_sorted) {
        m_widget->addItem(item);
        return;
    }
    int at = 0;
    // Stops after the last item that compares equal or lower, so equal texts keep the order they
    // were added in. With "apple" and "Banana" listed, "banana" goes to index 2.
    while (at < m_widget->count() && QString::compare(m_widget->itemText(at), item, Qt::CaseInsensitive) <= 0)
        ++at;
    m_widget->insertItem(at, item);
}

int QtComboBox::count() const {
    return m_widget ? m_widget->count() : 0;
}

std::string QtComboBox::itemText(int index) const {
    if (!m_widget || index < 0 || index >= m_widget->count())
        return {};
    return m_widget->itemText(index).toUtf8().toStdString();
}

void QtComboBox::setItemIndex(int index) {
    KV_DCHECK_ON_GUI_THREAD();
    if (m_widget)
        m_widget->setCurrentIndex(index >= 0 && index < m_widget->count() ? index : -1);
}

int QtComboBox::itemIndex() const {
    return m_widget ? m_widget->currentIndex() : -1;
}

} // namespace plat::qt
