#pragma once
// Small pieces the program's windows are built from: text between the
// program's strings and an edit box, radio groups addressed by item index
// (as the windows' settings are), and named widgets.

#include <initializer_list>
#include <string>
#include <utility>

class QAbstractButton;
class QButtonGroup;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace plat::qt {

/// The edit box's text as UTF-8.
std::string textOf(const QLineEdit* edit);

/// A captioned group of radio buttons with ids 0.. in item order, laid out
/// in the given number of columns and added to `into`; none is checked.
/// The group and its box carry `name`.
QButtonGroup* makeRadioGroup(QWidget* parent, QLayout* into, const char* name, const char* caption,
                             std::initializer_list<const char*> items, int columns = 1);

/// Checks the button of the index; an index no button has leaves none
/// checked.
void setItemIndex(QButtonGroup* group, int index);

/// A push button with its object name.
QPushButton* makeButton(QWidget* parent, const char* name, const char* caption);

/// A new widget (or other object) made from the arguments, carrying the
/// object name the window's code and its tests find it by.
template <class Object, class... Args> Object* makeNamed(const char* name, Args&&... args) {
    auto* object = new Object(std::forward<Args>(args)...);
    object->setObjectName(name);
    return object;
}

} // namespace plat::qt
