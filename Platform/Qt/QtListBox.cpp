/*
 * Adapts a QListWidget to IListBox through a QPointer, so every call first checks that the widget
 * still exists; without it, counts read 0 and changes do nothing. All rows share one height chosen
 * at construction, which is why uniform item sizes can be switched on.
 */
#include "Platform/Qt/QtListBox.h"

#include <QFontMetrics>
#include <QListWidget>

#include "Platform/Qt/QtGuiThread.h"

namespace plat::qt {

QtListBox::QtListBox(QListWidget* widget, int itemHeight) : m_widget(widget), m_itemHeight(itemHeight) {
    if (m_itemHeight <= 0)
        m_itemHeight = widget ? widget->fontMetrics().lineSpacing() + 2 : 13;
    if (widget)
        widget->setUniformItemSizes(true);
}

int QtListBox::count() const {
    return m_widget ? m_widget->count() : 0;
}

void QtListBox::deleteItem(int index) {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_widget || index < 0 || index >= m_widget->count())
        return;
    // takeItem only detaches the item from the list, so the adapter frees it itself.
    delete m_widget->takeItem(index);
}

void QtListBox::addItem(const std::string& text) {
    KV_DCHECK_ON_GUI_THREAD();
    if (!m_widget)
        return;
    const QString line = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    auto* item = new QListWidgetItem(line);
    // The width hint is the text's advance plus 8, so the horizontal scroll range covers long
    // lines; the height is always the shared row height.
    item->setSizeHint(QSize(m_widget->fontMetrics().horizontalAdvance(line) + 8, m_itemHeight));
    m_widget->addItem(item); // the widget owns the item
    // Each added line scrolls into view, so the list follows appended output.
    m_widget->scrollToBottom();
}

int QtListBox::height() const {
    return m_widget ? m_widget->viewport()->height() : 0;
}

} // namespace plat::qt
