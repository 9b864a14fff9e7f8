#pragma once
// IComboBox over a QComboBox. A sorted box keeps its items in order as they
// are added (the platform's sorted combo box did; QComboBox does not). The
// widget is not owned; once it is destroyed the adapter does nothing and
// reads as empty. GUI thread only.

#include <QPointer>

#include "Platform/Controls.h"

class QComboBox;

namespace plat::qt {

class QtComboBox : public IComboBox {
public:
    explicit QtComboBox(QComboBox* widget, bool sorted = false);
    void clear() override;
    void setSorted(bool sorted) override;
    void addItem(const std::string& text) override;
    int count() const override;
    std::string itemText(int index) const override;
    void setItemIndex(int index) override;
    int itemIndex() const override;

private:
    QPointer<QComboBox> m_widget;
    bool m_sorted;
};

} // namespace plat::qt
