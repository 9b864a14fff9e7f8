/*
 * Lets the operator pick the link and one command, then closes with that command. The constructor
 * builds the controls once through vBuild and stores each command button's code in a widget
 * property. A show started by the program runs FormShow, which loads the link type, port list and
 * power item from the manager, and starts the device monitor; the matching hide stops it. Every
 * closing goes through vClose, which records the command before done(), so iShowModal returns it
 * once exec ends. The link buttons and Enter first switch the manager to the chosen link, while
 * Update Power only writes the manager's power flags.
 */
#include "DeviceLibrary/Forms/ConnectionOptions.h"
#include "Platform/Qt/QtText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariant>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Hardware/SerialPortList.h"
#include "Platform/Text.h"

namespace {

using plat::qt::qs;

} // namespace

TConnectionOptions::TConnectionOptions(TConnectionManager& manager, QWidget* parent, TPortLister ports,
                                       std::unique_ptr<plat::IDeviceMonitor> monitor)
    : QDialog(parent), m_manager(manager), m_ports(std::move(ports)), m_monitor(std::move(monitor)) {
    // An empty lister is replaced by the system's serial port list, so m_ports is callable from
    // here on; the monitor gets the same treatment just below.
    if (!m_ports)
        m_ports = [] { return plat::listSerialPorts(); };
    if (!m_monitor)
        m_monitor = std::make_unique<plat::DeviceMonitor>();
    // Arrival and removal share one handler because either one means the port list must be
    // rebuilt.
    m_monitor->setHandlers([this](const std::string& name) { ComPortDeviceChanged(name); },
                           [this](const std::string& name) { ComPortDeviceChanged(name); });
    vBuild();
}

TConnectionOptions::~TConnectionOptions() {
    // Stops the watch whose handlers capture this, while the combo box they touch still exists.
    m_monitor->stop();
}

void TConnectionOptions::vBuild() {
    setObjectName("ConnectionOptions");
    setWindowTitle(CAPTION);
    // A tool window with a title and no buttons in its frame, above the
    // program's other windows; the parent centres it.
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout();
    layout->addLayout(columns);

    // Left: the link.
    auto* left = new QVBoxLayout();
    columns->addLayout(left);
    ConnectionTypeSelect = new QGroupBox("Select a connection type", this);
    auto* typeLayout = new QVBoxLayout(ConnectionTypeSelect);
    UsbRadio = new QRadioButton("USB (FTDI D2XX)", ConnectionTypeSelect);
    SerialRadio = new QRadioButton("Serial Port", ConnectionTypeSelect);
    typeLayout->addWidget(UsbRadio);
    typeLayout->addWidget(SerialRadio);
    m_typeGroup = new QButtonGroup(this);
    // The group ids are the TConnectionType values, so checkedId() maps straight to ctUsb or
    // ctSerial.
    m_typeGroup->addButton(UsbRadio, ctUsb);
    m_typeGroup->addButton(SerialRadio, ctSerial);
    left->addWidget(ConnectionTypeSelect);
    left->addWidget(new QLabel("Select your serial port:", this));
    ComPortSelect = new QComboBox(this);
    ComPortSelect->setObjectName("ComPortSelect");
    ComPortSelect->setMinimumWidth(160);
    left->addWidget(ComPortSelect);
    left->addStretch(1);
    // idClicked comes only from clicks, not from setChecked, so FormShow calls
    // ConnectionTypeSelectClick itself after setting the type.
    QObject::connect(m_typeGroup, &QButtonGroup::idClicked, this,
                     [this](int) { ConnectionTypeSelectClick(); });

    // Right: the modems.
    auto* right = new QVBoxLayout();
    columns->addLayout(right);
    right->addWidget(new QLabel("Modem Commands:", this));
    auto* modemButtons = new QHBoxLayout();
    ModemStatusBtn = new QPushButton("Get Status", this);
    ResetModemBtn = new QPushButton("Reset", this);
    DiagnosticsBtn = new QPushButton("Diagnostics", this);
    for (QPushButton* button : {ModemStatusBtn, ResetModemBtn, DiagnosticsBtn})
        modemButtons->addWidget(button);
    right->addLayout(modemButtons);
    ModemPowerLevelRadioGroup = new QGroupBox("Modem Power To Tool", this);
    auto* powerLayout = new QGridLayout(ModemPowerLevelRadioGroup);
    m_powerGroup = new QButtonGroup(this);
    const char* levels[] = {"Off", "12 V", "26.5 V"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(levels[i], ModemPowerLevelRadioGroup);
        powerLayout->addWidget(radio, 0, i);
        // Ids 0, 1 and 2 follow the order of levels and equal plOff, pl12V and pl26V.
        m_powerGroup->addButton(radio, i);
    }
    right->addWidget(ModemPowerLevelRadioGroup);
    UpdateModemPowerButton = new QPushButton("Update Power", this);
    right->addWidget(UpdateModemPowerButton, 0, Qt::AlignLeft);
    right->addStretch(1);

    // Bottom: the link commands.
    auto* bottom = new QHBoxLayout();
    layout->addLayout(bottom);
    bottom->addStretch(1);
    ConnectBtn = new QPushButton("Connect", this);
    DisconnectBtn = new QPushButton("Disconnect", this);
    CancelBtn = new QPushButton("Cancel", this);
    for (QPushButton* button : {ConnectBtn, DisconnectBtn, CancelBtn})
        bottom->addWidget(button);

    // The command codes live in the buttons' tags.
    const std::pair<QPushButton*, int16_t> codes[] = {
        {CancelBtn, TConnectionManager::ccCancel},
        {ConnectBtn, TConnectionManager::ccConnect},
        {DisconnectBtn, TConnectionManager::ccDisconnect},
        {ModemStatusBtn, TConnectionManager::ccGetStatus},
        {ResetModemBtn, TConnectionManager::ccReset},
        {DiagnosticsBtn, TConnectionManager::ccDiagnostics},
        {UpdateModemPowerButton, TConnectionManager::ccUpdatePower},
    };
    for (const auto& [button, code] : codes) {
        // ConnectionFormBtnClick reads the code back from this property. With autoDefault off,
        // QDialog does not make a focused button the Enter target; Enter goes to the event filter
        // instead.
        button->setProperty(TAG_PROPERTY, static_cast<int>(code));
        button->setAutoDefault(false);
    }
    // Cancel and Update Power are left out: their own handlers do not switch the manager's link.
    for (QPushButton* button : {ConnectBtn, DisconnectBtn, ModemStatusBtn, ResetModemBtn, DiagnosticsBtn})
        QObject::connect(button, &QPushButton::clicked, this,
                         [this, button] { ConnectionFormBtnClick(button); });
    QObject::connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
    QObject::connect(UpdateModemPowerButton, &QPushButton::clicked, this,
                     [this] { UpdateModemPowerButtonClick(); });

    // The filter is installed on the dialog and on every child that exists now. This covers the
    // whole window only because every widget has already been built above.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // These are starting values only; FormShow overwrites both each time the window is shown.
    setConnectionType(ctUsb);
    setPowerLevel(pl26V);
}

int16_t TConnectionOptions::iShowModal() {
    // exec's result is not used: the command comes from m_command, which each closing sets,
    // including Cancel's ccCancel.
    exec();
    return m_command;
}

void TConnectionOptions::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system. Only the program's own show reloads the
    // controls and starts the monitor, and hideEvent mirrors this.
    if (!event->spontaneous()) {
        FormShow();
        m_monitor->start();
    }
}

void TConnectionOptions::hideEvent(QHideEvent* event) {
    if (!event->spontaneous())
        m_monitor->stop();
    QDialog::hideEvent(event);
}

bool TConnectionOptions::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return and keypad Enter both act as Connect from any control. Returning true keeps the
        // control from also handling the key, and the serial-port check still applies.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ConnectionFormBtnClick(ConnectBtn);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

int TConnectionOptions::connectionType() const {
    // -1 when no button in the group is checked.
    return m_typeGroup->checkedId();
}

void TConnectionOptions::setConnectionType(int type) {
    // An id with no button is ignored, and the current check stays.
    if (QAbstractButton* button = m_typeGroup->button(type))
        button->setChecked(true);
}

int TConnectionOptions::powerLevel() const {
    return m_powerGroup->checkedId();
}

void TConnectionOptions::setPowerLevel(int level) {
    if (QAbstractButton* button = m_powerGroup->button(level))
        button->setChecked(true);
}

void TConnectionOptions::FormShow() {
    const std::shared_ptr<ICommunicator> comm = m_manager.sharedCommunicator();
    // With no communicator at all, the type shown is USB.
    setConnectionType(comm && comm->bIsSerial() ? ctSerial : ctUsb);
    ConnectionTypeSelectClick();
    vListPorts();
    // Example: power on with the low flag set selects 12 V, and power on without it selects 26.5
    // V. Power off selects Off whatever the low flag says.
    if (!m_manager.bGetToolPowerOn())
        setPowerLevel(plOff);
    else
        setPowerLevel(m_manager.bGetLowPowerLevel() ? pl12V : pl26V);
}

void TConnectionOptions::ConnectionTypeSelectClick() {
    ComPortSelect->setEnabled(connectionType() == ctSerial);
}

void TConnectionOptions::ConnectionFormBtnClick(QPushButton* sender) {
    if (connectionType() == ctSerial) {
        // The index is -1 when the list is empty or when vListPorts found no match. The window
        // then stays open and the manager is not touched.
        if (ComPortSelect->currentIndex() < 0) {
            plat::dialogs().messageBox(SELECT_A_PORT, "", plat::MB_OK);
            return;
        }
        m_manager.vUseSerial(ComPortSelect->currentText().toStdString());
    } else {
        m_manager.vUseD2XX();
    }
    // The command code comes from the sender's property; for example, the Connect button gives
    // ccConnect.
    vClose(static_cast<int16_t>(sender->property(TAG_PROPERTY).toInt()), QDialog::Accepted);
}

void TConnectionOptions::CancelBtnClick() {
    reject();
}

// Cancel, Esc and the window manager's close all end here, so each gives ccCancel with Rejected
// and leaves the manager's link as it was.
void TConnectionOptions::reject() {
    vClose(TConnectionManager::ccCancel, QDialog::Rejected);
}

void TConnectionOptions::UpdateModemPowerButtonClick() {
    const int level = powerLevel();
    // Example: Off gives power off and not low, 12 V gives on and low, and 26.5 V gives on and not
    // low.
    m_manager.vSetToolPowerOn(level != plOff);
    m_manager.vSetLowPowerLevel(level == pl12V);
    vClose(TConnectionManager::ccUpdatePower, QDialog::Accepted);
}

void TConnectionOptions::vClose(int16_t command, int result) {
    // Set before done() so the value is already in place when exec returns in iShowModal.
    m_command = command;
    done(result);
}

void TConnectionOptions::ComPortDeviceChanged(const std::string&) {
    // The choice is saved by text because the rebuild clears the list. An empty text means there
    // is no choice to keep, so the selection from vListPorts stands.
    const QString chosen = ComPortSelect->currentText();
    vListPorts();
    // -1 when the chosen port has left; the current link's selection from vListPorts then stays.
    const int kept = chosen.isEmpty() ? -1 : ComPortSelect->findText(chosen);
    if (kept >= 0)
        ComPortSelect->setCurrentIndex(kept);
}

void TConnectionOptions::vListPorts() {
    ComPortSelect->clear();
    for (const std::string& port : m_ports())
        ComPortSelect->addItem(qs(port));
    const std::shared_ptr<ICommunicator> comm = m_manager.sharedCommunicator();
    const std::string current = comm ? comm->sGetPortName() : std::string();
    int selected = -1;
    // An empty current port name skips the loop. The first item that plat::sameText matches wins.
    for (int i = 0; i < ComPortSelect->count() && !current.empty(); ++i) {
        if (plat::sameText(ComPortSelect->itemText(i).toStdString(), current)) {
            selected = i;
            break;
        }
    }
    // -1 leaves nothing selected, which ConnectionFormBtnClick refuses for a serial link.
    ComPortSelect->setCurrentIndex(selected);
}
