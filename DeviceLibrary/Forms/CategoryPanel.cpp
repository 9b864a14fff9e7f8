/*
 * Stacks a header button over a body widget in a margin-free column. Clicking the header goes
 * through setCollapsed, which shows or hides the body, swaps the arrow, refits the fixed height
 * and then runs the matching handler.
 */
#include "DeviceLibrary/Forms/CategoryPanel.h"

#include <QToolButton>
#include <QVBoxLayout>

TCategoryPanel::TCategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new QToolButton(this);
    m_header->setText(caption);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setAutoRaise(false);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    layout->addWidget(m_header);
    m_body = new QWidget(this);
    layout->addWidget(m_body);
    // The click toggles through setCollapsed, so clicks and calls from code take the same path.
    QObject::connect(m_header, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    // The panel is vertically fixed, so its height comes only from fitHeight.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TCategoryPanel::setCollapsed(bool collapsed) {
    // Setting the current state again does nothing, so the handlers run only on a real change.
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    m_body->setVisible(!collapsed);
    m_header->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    // The height is refitted before the handler runs, so a handler reading panelHeight or height()
    // sees the new size.
    fitHeight();
    const std::function<void()>& handler = collapsed ? m_onCollapse : m_onExpand;
    if (handler)
        handler();
}

void TCategoryPanel::setFoldHandlers(std::function<void()> collapsed, std::function<void()> expanded) {
    m_onCollapse = std::move(collapsed);
    m_onExpand = std::move(expanded);
}

int TCategoryPanel::panelHeight() const {
    // The height is built from size hints, so the result holds even while the body is hidden.
    int height = m_header->sizeHint().height();
    if (!m_collapsed)
        height += m_body->sizeHint().height();
    return height;
}

void TCategoryPanel::fitHeight() {
    setFixedHeight(panelHeight());
}
