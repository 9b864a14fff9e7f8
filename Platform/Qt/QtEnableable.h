#pragma once
// IEnableable over a QAction or a widget (a button, a field). The object is
// not owned; once it is destroyed the adapter does nothing and reads as
// disabled. GUI thread only.

#include <QPointer>

#include "Platform/Controls.h"

class QAction;
class QWidget;

namespace plat::qt {

class QtEnableable : public IEnableable {
public:
    explicit QtEnableable(QAction* action);
    explicit QtEnableable(QWidget* widget);
    void setEnabled(bool enabled) override;
    bool isEnabled() const override;

private:
    QPointer<QAction> m_action;
    QPointer<QWidget> m_widget;
};

} // namespace plat::qt
