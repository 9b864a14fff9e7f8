#pragma once
// The rig client with a window side: shows the rig's positions, the state of
// the link and its address in controls a window hands over, connects and
// disconnects on the operator's command, reads the three positions and moves
// one axis at a time, telling the operator what it does through a progress
// view.
//
// The controls are touched on the GUI thread only: vRefresh and
// vShowInControl hand their work to it and wait, so the moves may run on a
// worker thread. The controls are not owned; a control destroyed before the
// presenter is skipped.

#include <QMetaObject>
#include <QPointer>
#include <memory>
#include <string>

#include "Application/CalRig/CalRigCommunicator.h"

class QAction;
class QLabel;
class QLineEdit;
class TProgressView;

class TCalRigPresenter : public TCalRigCommunicator {
public:
    /// A text and the edit to show it in; always applied on the GUI thread.
    struct TUpdateLabel {
        std::string sText;
        QPointer<QLineEdit> pControl;
        void vApply() const;
    };

    /// A client that reports through the progress view (not owned; it must
    /// outlive the presenter). pClient and sLogFolder as for the client.
    explicit TCalRigPresenter(TProgressView& progressView,
                              std::unique_ptr<plat::ITcpClient> pClient = nullptr,
                              const std::string& sLogFolder = {});
    ~TCalRigPresenter();

    void vSetPositionEdits(QLineEdit* pAzimuthEdit, QLineEdit* pDipEdit, QLineEdit* pToolFaceEdit);
    /// Keeps the controls, makes the label show its colour, and binds the
    /// actions: the connect action toggles the connection ("Connect Cal
    /// Rig"), the update action reads the positions ("Update").
    void vSetConnectionControls(QLabel* pStatusLabel, QAction* pConnectAction, QAction* pUpdateAction);
    void vSetAddressEdits(QLineEdit* pHostEdit, QLineEdit* pPortEdit);

    /// Redraws the bound controls on the GUI thread and returns when done.
    /// Callable from any thread.
    void vRefresh();

    void vToggleConnection();
    void vConnectRig();
    void vDisconnectRig();
    void vUpdatePositions();
    /// Reads azimuth, dip and tool face in turn; stops at the first failure.
    bool bReadPositions();

    /// Move one axis (degrees), showing what happens; any thread.
    bool bSetAzimuth(double dTarget);
    bool bSetDip(double dTarget);
    bool bSetToolFace(double dTarget);

    /// Shows the text in the control on the GUI thread and returns when done.
    void vShowInControl(const std::string& sText, QLineEdit* pControl);

    /// Rounds of the one-second count-down while a disconnect has not ended.
    static constexpr int MAX_DISCONNECT_WAITS = 5;

private:
    void vRefreshView();
    /// Redraws the status label and the two actions only (on the GUI
    /// thread, waiting), leaving the edits as they are.
    void vRefreshLink();
    void vRefreshLinkView();
    bool bSetAxis(double dTarget, const char* sLogText, const char* sBusyText, QLineEdit* pEdit,
                  bool (TCalRigCommunicator::*move)(double));
    bool bReadAxis(const char* sMessage, QLineEdit* pEdit, bool (TCalRigCommunicator::*update)(),
                   std::string (TCalRig::*text)());

    TProgressView& m_progressView;
    QPointer<QLineEdit> m_azimuthEdit;
    QPointer<QLineEdit> m_dipEdit;
    QPointer<QLineEdit> m_toolFaceEdit;
    QPointer<QLabel> m_statusLabel;
    QPointer<QAction> m_connectAction;
    QPointer<QAction> m_updateAction;
    QPointer<QLineEdit> m_hostEdit;
    QPointer<QLineEdit> m_portEdit;
    QMetaObject::Connection m_connectBinding;
    QMetaObject::Connection m_updateBinding;
};
