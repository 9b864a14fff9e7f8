/*
 * Builds form pieces from Qt widgets. A radio group is a QGroupBox holding a grid layout and an
 * exclusive QButtonGroup whose button ids equal the item positions, so setItemIndex can address
 * buttons by index. Every widget made here has the given parent or the box as its parent.
 */
#include "Platform/Qt/QtFormParts.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace plat::qt {

std::string textOf(const QLineEdit* edit) {
    return edit->text().toStdString();
}

QButtonGroup* makeRadioGroup(QWidget* parent, QLayout* into, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int columns) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    auto* group = new QButtonGroup(box);
    group->setObjectName(name);
    group->setExclusive(true);
    // Items per column, rounded up: 5 items in 2 columns give (5 + 2 - 1) / 2 = 3, so ids 0..2
    // fill column 0 and ids 3..4 fill column 1; columns of 1 or less put every item in one column.
    const int perColumn = columns > 1 ? (static_cast<int>(items.size()) + columns - 1) / columns
                                      : static_cast<int>(items.size());
    int id = 0;
    for (const char* item : items) {
        auto* button = new QRadioButton(item, box);
        group->addButton(button, id);
        grid->addWidget(button, perColumn > 0 ? id % perColumn : id, perColumn > 0 ? id / perColumn : 0);
        ++id;
    }
    into->addWidget(box);
    return group;
}

void setItemIndex(QButtonGroup* group, int index) {
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not uncheck its last checked button, so exclusivity is switched off
    // while every button is cleared and switched back on afterwards.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace plat::qt
