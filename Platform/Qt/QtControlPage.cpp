/*
 * Looks up a page's child controls by object name and wraps each one in an adapter. The adapter is
 * cached per name, so repeated lookups share it.
 */
#include "Platform/Qt/QtControlPage.h"

#include <QComboBox>
#include <QWidget>

#include "Platform/Qt/QtComboBox.h"
#include "Platform/Qt/QtTextControl.h"

namespace plat::qt {

QtControlPage::QtControlPage(QWidget* page) : m_page(page) {}

std::shared_ptr<IComboBox> QtControlPage::findComboBox(const std::string& name) {
    // The cache is checked before the page pointer, so adapters already handed out are still
    // returned after the page is gone. Failed lookups are not cached and are tried again next
    // time.
    if (auto it = m_boxes.find(name); it != m_boxes.end())
        return it->second;
    if (!m_page)
        return nullptr;
    auto* widget = m_page->findChild<QComboBox*>(QString::fromStdString(name));
    if (!widget)
        return nullptr;
    auto box = std::make_shared<QtComboBox>(widget);
    m_boxes.emplace(name, box);
    return box;
}

std::shared_ptr<ITextControl> QtControlPage::findTextControl(const std::string& name) {
    if (auto it = m_texts.find(name); it != m_texts.end())
        return it->second;
    if (!m_page)
        return nullptr;
    auto* widget = m_page->findChild<QWidget*>(QString::fromStdString(name));
    if (!widget || widget->metaObject()->indexOfProperty("text") < 0)
        return nullptr;
    auto text = std::make_shared<QtTextControl>(widget);
    m_texts.emplace(name, text);
    return text;
}

} // namespace plat::qt
