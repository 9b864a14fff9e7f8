#pragma once
// ITextControl over any widget with a "text" property (QLabel, QLineEdit,
// QPushButton, ...). The widget is not owned. GUI thread only.

#include <QPointer>
#include <QWidget>

#include "Platform/Controls.h"

namespace plat::qt {

class QtTextControl : public ITextControl {
public:
    explicit QtTextControl(QWidget* widget);
    void setText(const std::string& text) override;
    std::string text() const override;

private:
    QPointer<QWidget> m_widget;
};

} // namespace plat::qt
