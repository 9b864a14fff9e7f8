#pragma once
// IFormBounds over a top-level QWidget: position with the window frame,
// size of the client area (saved and restored the same way), the maximized
// state, the object name and the work area of the window's screen. The
// widget is not owned. GUI thread only.

#include <QPointer>
#include <QWidget>

#include "Platform/Controls.h"

namespace plat::qt {

class QtFormBounds : public IFormBounds {
public:
    explicit QtFormBounds(QWidget* window);
    int left() const override;
    int top() const override;
    int width() const override;
    int height() const override;
    void setLeft(int v) override;
    void setTop(int v) override;
    void setWidth(int v) override;
    void setHeight(int v) override;
    bool isMaximized() const override;
    void setMaximized(bool maximized) override;
    std::string name() const override;
    int workAreaWidth() const override;
    int workAreaHeight() const override;

private:
    QPointer<QWidget> m_window;
};

} // namespace plat::qt
