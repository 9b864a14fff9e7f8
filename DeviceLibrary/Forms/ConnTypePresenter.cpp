/*
 * Places connection types into widgets. vPaint adds a raised panel captioned with the type's name
 * to a parent. IConnTypePresenter owns one control and hands cell building and colouring to the
 * forms helpers.
 */
#include "DeviceLibrary/Forms/ConnTypePresenter.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

#include "DeviceLibrary/Connections/Types/ConnectionType.h"
#include "DeviceLibrary/Forms/ConnectionCells.h"
#include "DeviceLibrary/Forms/FormColours.h"

void vPaint(const IConnectionType& type, QWidget* parent) {
    auto* panel = new QLabel(QString::fromStdString(type.sGetName()), parent);
    panel->setObjectName("ConnectionTypePanel");
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setAlignment(Qt::AlignCenter);
    // Ignored size policies let the layout size the panel to its parent rather than to its
    // caption's text.
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // A parent without a layout gets a margin-free column, so the panel fills it.
    if (!parent->layout()) {
        auto* fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(panel);
    panel->show();
}

IConnTypePresenter::IConnTypePresenter(QWidget* control) : m_control(control) {}

IConnTypePresenter::~IConnTypePresenter() {
    // The QPointer is null once the control's parent has freed it, and deleting null does nothing,
    // so the control is freed only once.
    delete m_control.data();
}

void IConnTypePresenter::vMakeCell(QWidget* grid, QFrame*& cell) {
    if (!grid->layout()) {
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    const forms::TCellFrames frames = forms::makeCell(grid);
    // Adding to the layout places the outer frame; the caller gets the inner frame.
    grid->layout()->addWidget(frames.outer);
    cell = frames.inner;
}

void IConnTypePresenter::vMakeTitledList(QFrame* cell, const std::string& caption, QLabel*& label,
                                         QListWidget*& list) {
    forms::makeTitledList(cell, QString::fromStdString(caption), label, list);
}

void IConnTypePresenter::vSetCellColour(QFrame* cell, uint32_t colour) {
    // The outer frame is the inner cell's parent; a cell without a parent is left as it is.
    if (QWidget* outer = cell->parentWidget())
        forms::fillBackground(outer, forms::toQColor(colour));
}
