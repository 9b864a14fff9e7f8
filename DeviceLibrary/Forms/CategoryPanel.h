#pragma once
// A collapsible panel of a category group: a header bar with the caption
// that folds the panel's body away and back when clicked. The window that
// stacks several of them is told after each fold, so it can fit its height.
// GUI thread only.

#include <QWidget>
#include <functional>

class QToolButton;

class TCategoryPanel : public QWidget {
public:
    explicit TCategoryPanel(const QString& caption, QWidget* parent = nullptr);

    /// Where the panel's controls go.
    QWidget* body() const { return m_body; }
    QToolButton* header() const { return m_header; }

    bool isCollapsed() const { return m_collapsed; }
    /// Folds or unfolds; the handlers run when the state changes.
    void setCollapsed(bool collapsed);
    /// Run after the body was folded away, and after it came back.
    void setFoldHandlers(std::function<void()> collapsed, std::function<void()> expanded);

    /// The panel's height as it stands: the header, plus the body's when
    /// expanded.
    int panelHeight() const;
    /// Holds the panel at panelHeight(); called once its body is filled,
    /// and after each fold.
    void fitHeight();

private:
    QToolButton* m_header = nullptr;
    QWidget* m_body = nullptr;
    bool m_collapsed = false;
    std::function<void()> m_onCollapse;
    std::function<void()> m_onExpand;
};
