#pragma once
// IListBox over a QListWidget with fixed-height rows. The widget is not
// owned; once it is destroyed the adapter does nothing. GUI thread only.

#include <QPointer>

#include "Platform/Controls.h"

class QListWidget;

namespace plat::qt {

class QtListBox : public IListBox {
public:
    /// itemHeight 0: one line of the widget's font plus a small margin.
    explicit QtListBox(QListWidget* widget, int itemHeight = 0);
    int count() const override;
    void deleteItem(int index) override;
    void addItem(const std::string& text) override;
    /// Height of the visible item area.
    int height() const override;
    int itemHeight() const override { return m_itemHeight; }

private:
    QPointer<QListWidget> m_widget;
    int m_itemHeight;
};

} // namespace plat::qt
