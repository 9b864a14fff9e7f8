#pragma once
// The "Connection Options" window: the operator picks the link (the USB
// device through the FTDI driver, or a serial port) and one command:
// connect, disconnect, read the modems' status, reset the modems, start the
// modem diagnostics, or update the modem power to the tool. The window only
// collects the choice: it switches the connection manager to the link
// chosen and sets the manager's power flags; the manager carries the
// command out once the window has closed.
//
// While the window is shown it follows serial devices arriving and leaving,
// so a plugged-in adapter appears in the port list at once. Every way of
// closing it other than a command button (Cancel, Esc, the window manager's
// close) returns Cancel.
//
// GUI thread only. The manager is not owned and outlives the window.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class TConnectionManager;
namespace plat {
class IDeviceMonitor;
}

class TConnectionOptions : public QDialog {
public:
    static constexpr const char* CAPTION = "Connection Options";
    static constexpr const char* SELECT_A_PORT = "Select a port";
    /// The property of each command button that holds its command code.
    static constexpr const char* TAG_PROPERTY = "kvTag";
    /// Items of the connection type group.
    enum TConnectionType : int { ctUsb = 0, ctSerial = 1 };
    /// Items of the modem power group.
    enum TPowerLevel : int { plOff = 0, pl12V = 1, pl26V = 2 };

    using TPortLister = std::function<std::vector<std::string>()>;

    /// ports: the names of the serial ports present (the system's list by
    /// default); monitor: serial devices arriving and leaving (the system's
    /// by default), watched while the window is shown.
    explicit TConnectionOptions(TConnectionManager& manager, QWidget* parent = nullptr,
                                TPortLister ports = {}, std::unique_ptr<plat::IDeviceMonitor> monitor = {});
    ~TConnectionOptions() override;

    /// Shows the window modally; returns the command chosen
    /// (TConnectionManager::TConnectionCommand).
    int16_t iShowModal();
    /// The command of the last closing.
    int16_t iGetCommand() const { return m_command; }

    // Handlers, named as the window's design names them.
    /// Link type from the current link, port list, power item from the
    /// manager's flags. Runs as the window is shown.
    void FormShow();
    void ConnectionTypeSelectClick();
    /// Connect, Disconnect, Get Status, Reset and Diagnostics.
    void ConnectionFormBtnClick(QPushButton* sender);
    void CancelBtnClick();
    void UpdateModemPowerButtonClick();
    /// A serial device arrived or left: the port list is rebuilt (the
    /// operator's choice kept while its port is still there).
    void ComPortDeviceChanged(const std::string& deviceName);
    /// The ports present, the current link's port selected (none when the
    /// link has no port of the list).
    void vListPorts();

    int connectionType() const;
    void setConnectionType(int type);
    int powerLevel() const;
    void setPowerLevel(int level);

    // Controls, named as the window's design names them.
    QGroupBox* ConnectionTypeSelect = nullptr;
    QRadioButton* UsbRadio = nullptr;
    QRadioButton* SerialRadio = nullptr;
    QComboBox* ComPortSelect = nullptr;
    QPushButton* ModemStatusBtn = nullptr;
    QPushButton* ResetModemBtn = nullptr;
    QPushButton* DiagnosticsBtn = nullptr;
    QGroupBox* ModemPowerLevelRadioGroup = nullptr;
    QPushButton* UpdateModemPowerButton = nullptr;
    QPushButton* ConnectBtn = nullptr;
    QPushButton* DisconnectBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    /// Esc and the window manager's close.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    /// The window sees keys before its controls: Enter is "Connect".
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void vBuild();
    void vClose(int16_t command, int result);

    TConnectionManager& m_manager;
    TPortLister m_ports;
    std::unique_ptr<plat::IDeviceMonitor> m_monitor;
    QButtonGroup* m_typeGroup = nullptr;
    QButtonGroup* m_powerGroup = nullptr;
    int16_t m_command = 0;
};
