/*
 * Binds the rig client to Qt widgets and a progress view. The public actions (toggle the
 * connection, update positions, move one axis) run the blocking client calls on the caller's
 * thread and pass each widget change to TThread::Synchronize. Widgets are bound by the three
 * vSet... calls, and any of them may be null, which skips its update. After a failure only the
 * link status is redrawn. After a success the whole view is refreshed. The two action bindings are
 * cut when new controls are bound and in the destructor.
 */
#include "Application/CalRig/CalRigPresenter.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Exceptions.h"
#include "Platform/TcpClient.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"
#include "Platform/Qt/QtText.h"

namespace {

using plat::qt::qs;

// The platform's clGreen (0x008000) and clRed (0x0000FF).
const QColor kConnectedColour(0, 128, 0);
const QColor kNotConnectedColour(255, 0, 0);

} // namespace

void TCalRigPresenter::TUpdateLabel::vApply() const {
    // A null control makes this a no-op, so bReadAxis and bSetAxis can pass edits that were never
    // bound.
    if (pControl)
        pControl->setText(qs(sText));
}

TCalRigPresenter::TCalRigPresenter(TProgressView& progressView, std::unique_ptr<plat::ITcpClient> pClient,
                                   const std::string& sLogFolder)
    : TCalRigCommunicator(std::move(pClient), sLogFolder), m_progressView(progressView) {}

TCalRigPresenter::~TCalRigPresenter() {
    // Cutting both connections keeps the lambdas, which capture this, from running if an action
    // outlives the presenter.
    QObject::disconnect(m_connectBinding);
    QObject::disconnect(m_updateBinding);
}

// ------------------------------------------------------------------- bindings

void TCalRigPresenter::vSetPositionEdits(QLineEdit* pAzimuthEdit, QLineEdit* pDipEdit,
                                         QLineEdit* pToolFaceEdit) {
    m_azimuthEdit = pAzimuthEdit;
    m_dipEdit = pDipEdit;
    m_toolFaceEdit = pToolFaceEdit;
}

void TCalRigPresenter::vSetConnectionControls(QLabel* pStatusLabel, QAction* pConnectAction,
                                              QAction* pUpdateAction) {
    m_statusLabel = pStatusLabel;
    m_connectAction = pConnectAction;
    m_updateAction = pUpdateAction;
    // Auto-fill makes the label paint its palette's Window colour, which vRefreshLinkView sets to
    // green or red.
    if (pStatusLabel)
        pStatusLabel->setAutoFillBackground(true);
    // The old bindings are cut first, so a second call never leaves two handlers on one action.
    QObject::disconnect(m_connectBinding);
    QObject::disconnect(m_updateBinding);
    // A disabled action does nothing, whatever the Qt version does with it.
    if (pConnectAction) {
        pConnectAction->setText("Connect Cal Rig");
        m_connectBinding = QObject::connect(pConnectAction, &QAction::triggered, pConnectAction, [this] {
            if (m_connectAction && m_connectAction->isEnabled())
                vToggleConnection();
        });
    }
    if (pUpdateAction) {
        pUpdateAction->setText("Update");
        m_updateBinding = QObject::connect(pUpdateAction, &QAction::triggered, pUpdateAction, [this] {
            if (m_updateAction && m_updateAction->isEnabled())
                vUpdatePositions();
        });
    }
}

void TCalRigPresenter::vSetAddressEdits(QLineEdit* pHostEdit, QLineEdit* pPortEdit) {
    m_hostEdit = pHostEdit;
    m_portEdit = pPortEdit;
}

// -------------------------------------------------------------------- refresh

void TCalRigPresenter::vRefresh() {
    // Synchronize runs the redraw through the GUI thread, so a worker thread may call vRefresh
    // after its exchange.
    TThread::Synchronize([this] { vRefreshView(); });
}

void TCalRigPresenter::vRefreshView() {
    // The dip and tool face edits are filled only when the azimuth edit is bound, and the port
    // edit only when the host edit is bound.
    if (m_azimuthEdit) {
        m_azimuthEdit->setText(qs(sGetAzimuthText()));
        if (m_dipEdit)
            m_dipEdit->setText(qs(sGetDipText()));
        if (m_toolFaceEdit)
            m_toolFaceEdit->setText(qs(sGetToolFaceText()));
    }
    vRefreshLinkView();
    if (m_hostEdit) {
        m_hostEdit->setText(qs(sGetHost()));
        if (m_portEdit)
            m_portEdit->setText(qs(sGetPortText()));
    }
}

void TCalRigPresenter::vRefreshLink() {
    TThread::Synchronize([this] { vRefreshLinkView(); });
}

void TCalRigPresenter::vRefreshLinkView() {
    if (!m_statusLabel)
        return;
    // During another thread's exchange bConnected answers true without waiting, so the label shows
    // "Connected" through a long move.
    const bool connected = bConnected();
    m_statusLabel->setText(connected ? "Connected" : "Not Connected");
    QPalette palette = m_statusLabel->palette();
    palette.setColor(QPalette::Window, connected ? kConnectedColour : kNotConnectedColour);
    m_statusLabel->setPalette(palette);
    if (m_connectAction)
        m_connectAction->setText(connected ? "Disconnect" : "Connect");
    if (m_updateAction)
        m_updateAction->setEnabled(connected);
}

void TCalRigPresenter::vShowInControl(const std::string& sText, QLineEdit* pControl) {
    const TUpdateLabel update{sText, pControl};
    TThread::Synchronize([&update] { update.vApply(); });
}

// ----------------------------------------------------------------- connection

void TCalRigPresenter::vToggleConnection() {
    if (bConnected())
        vDisconnectRig();
    else
        vConnectRig();
}

void TCalRigPresenter::vConnectRig() {
    m_progressView.vShowMessage("Connecting to Cal Rig.");
    std::string host = sGetHost();
    std::string portText = sGetPortText();
    // Reads the edits through Synchronize. When an edit is unbound, the stored host or port is
    // kept.
    TThread::Synchronize([&] {
        if (m_hostEdit)
            host = m_hostEdit->text().toStdString();
        if (m_portEdit)
            portText = m_portEdit->text().toStdString();
    });
    bool connected = false;
    try {
        // bConnectTo stores the address before connecting, so a failed attempt still changes the
        // address that the next connect and vSaveSettings use.
        connected = bConnectTo(host, portText);
    } catch (const plat::EConvertError& e) {
        // A port that is no number: told like any other failure to connect.
        m_progressView.vShowMessage(e.message());
    }
    if (connected) {
        m_progressView.vShowMessage("Connected to Cal Rig at " + sGetHost());
        vRefresh();
        // Reads the positions right away, so the edits show the rig's angles instead of "Not Set".
        vUpdatePositions();
        return;
    }
    m_progressView.vShowMessage("Unable to connect to Cal Rig.");
    m_progressView.vShowMessage("Make sure Rondivar is running.");
    vRefresh();
}

void TCalRigPresenter::vDisconnectRig() {
    if (bDisconnect())
        m_progressView.vShowMessage("Disconnected from Cal Rig.");
    else
        m_progressView.vShowMessage("Unable to disconnect from Cal Rig.");
    // Polls up to MAX_DISCONNECT_WAITS rounds, one vCountDown(1) each, while bConnected reports
    // true. That includes another thread's exchange still holding the link.
    for (int round = 0; round < MAX_DISCONNECT_WAITS && bConnected(); ++round)
        m_progressView.vCountDown(1, "Waiting to finish disconnecting");
    vRefresh();
}

// ------------------------------------------------------------------ positions

void TCalRigPresenter::vUpdatePositions() {
    if (bReadPositions())
        m_progressView.vShowMessage("Position of Cal Rig updated.");
    else
        m_progressView.vShowMessage("Unable to communicate with Cal Rig.");
    vRefresh();
}

bool TCalRigPresenter::bReadAxis(const char* sMessage, QLineEdit* pEdit,
                                 bool (TCalRigCommunicator::*update)(), std::string (TCalRig::*text)()) {
    m_progressView.vShowMessage(sMessage);
    vShowInControl("Updating", pEdit);
    // On failure the edit keeps "Updating" until the next refresh.
    if (!(this->*update)()) {
        vRefreshLink(); // a failed exchange may have closed the link
        return false;
    }
    vShowInControl((this->*text)(), pEdit);
    return true;
}

bool TCalRigPresenter::bReadPositions() {
    m_progressView.vShowMessage("Getting position of Cal Rig.");
    // The || short-circuits, so the first failing axis stops the rest. A dip failure, for example,
    // leaves tool face unread and its edit unchanged. In that case this method skips vRefresh, but
    // vUpdatePositions refreshes after either outcome.
    if (!bReadAxis("Updating azimuth.", m_azimuthEdit.data(), &TCalRigCommunicator::bUpdateAzimuth,
                   &TCalRig::sGetAzimuthText) ||
        !bReadAxis("Updating dip.", m_dipEdit.data(), &TCalRigCommunicator::bUpdateDip,
                   &TCalRig::sGetDipText) ||
        !bReadAxis("Updating toolface.", m_toolFaceEdit.data(), &TCalRigCommunicator::bUpdateToolFace,
                   &TCalRig::sGetToolFaceText))
        return false;
    vRefresh();
    return true;
}

// ---------------------------------------------------------------------- moves

bool TCalRigPresenter::bSetAxis(double dTarget, const char* sLogText, const char* sBusyText, QLineEdit* pEdit,
                                bool (TCalRigCommunicator::*move)(double)) {
    // 5.5 is logged and shown as 005.500.
    const std::string text = plat::formatFloat("000.000", dTarget);
    pGetRigLog()->vLogInfo(sLogText + text, __FILE__, __LINE__);
    m_progressView.vShowBusy(sBusyText + text);
    vShowInControl("Moving...", pEdit);
    if (!(this->*move)(dTarget)) {
        // The edit keeps "Moving..." until the next refresh; the link state
        // is redrawn now, as a failed exchange may have closed the link.
        vRefreshLink();
        return false;
    }
    vRefresh();
    return true;
}

bool TCalRigPresenter::bSetAzimuth(double dTarget) {
    return bSetAxis(dTarget, "Changing Cal Rig Azimuth: ", "Setting azimuth to ", m_azimuthEdit.data(),
                    &TCalRigCommunicator::bMoveAzimuth);
}

bool TCalRigPresenter::bSetDip(double dTarget) {
    return bSetAxis(dTarget, "Changing Cal Rig Dip: ", "Setting dip to ", m_dipEdit.data(),
                    &TCalRigCommunicator::bMoveDip);
}

bool TCalRigPresenter::bSetToolFace(double dTarget) {
    return bSetAxis(dTarget, "Changing Cal Rig ToolFace: ", "Setting toolface to ", m_toolFaceEdit.data(),
                    &TCalRigCommunicator::bMoveToolFace);
}
