#pragma once
// A window's QAction as the action presenters drive it: caption (the
// action's text, with its '&' mnemonic), enabled state, the tag (kept on
// the action itself, so every adapter over one action sees the same), and
// the handler run when the action is triggered from a menu, a button, a
// shortcut or trigger(). A disabled action runs nothing.
//
// The action is not owned; once it is gone the adapter does nothing and
// reads as disabled with tag 0. Freeing the adapter takes its handler off
// the action. GUI thread only.

#include <QMetaObject>
#include <QPointer>
#include <memory>

#include "DeviceLibrary/Presenters/ActionControl.h"

class QAction;

class TQtActionControl : public IActionControl {
public:
    /// The dynamic property of the action that holds the tag.
    static constexpr const char* TAG_PROPERTY = "kvTag";

    explicit TQtActionControl(QAction* action);
    ~TQtActionControl() override;
    TQtActionControl(const TQtActionControl&) = delete;
    TQtActionControl& operator=(const TQtActionControl&) = delete;

    /// A shared adapter, as the presenters take them.
    static std::shared_ptr<IActionControl> make(QAction* action);

    void setEnabled(bool enabled) override;
    bool isEnabled() const override;
    void setCaption(const std::string& caption) override;
    std::string caption() const override;
    void setTag(int tag) override;
    int tag() const override;
    void setHandler(THandler handler) override;
    void trigger() override;

    QAction* action() const { return m_action; }

private:
    QPointer<QAction> m_action;
    QMetaObject::Connection m_connection;
    THandler m_handler;
};
