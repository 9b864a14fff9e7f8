#pragma once
// IControlPage over a widget: its child controls found by object name. The
// adapters handed out are kept, so asking twice for one name gives the same
// adapter (holders that keep a list of boxes do not see it twice). They hold
// the widgets weakly and do nothing once the widgets are gone. GUI thread
// only.

#include <QPointer>
#include <map>
#include <memory>
#include <string>

#include "Platform/Controls.h"

class QWidget;

namespace plat::qt {

class QtControlPage : public IControlPage {
public:
    explicit QtControlPage(QWidget* page);
    /// A QComboBox child of that name.
    std::shared_ptr<IComboBox> findComboBox(const std::string& name) override;
    /// A QLineEdit, QLabel or other child with a text property.
    std::shared_ptr<ITextControl> findTextControl(const std::string& name) override;

private:
    QPointer<QWidget> m_page;
    std::map<std::string, std::shared_ptr<IComboBox>> m_boxes;
    std::map<std::string, std::shared_ptr<ITextControl>> m_texts;
};

} // namespace plat::qt
