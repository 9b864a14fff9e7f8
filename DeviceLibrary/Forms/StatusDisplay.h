#pragma once
// The tool thread's status window: a stay-on-top tool window of four
// collapsible panels, top to bottom "Connection" (the connection display),
// "Tool System" (voltages, temperature and current, with a button that asks
// the tool for its voltages), "Offsets" and "Wireline Modem". While shown it
// refreshes its values once a second; the low-voltage and high-temperature
// values are highlighted while they hold. Folding a panel fits the window's
// height to the panels.
//
// Its position is kept in "FormStates.ini" of the data folder (section
// "StatusDisplay"): restored when the window is built (its size goes back
// to the design size) and written when it is freed.
//
// GUI thread only. Nothing it is given is owned; all of it outlives the
// window (the tool thread frees it before the link goes).

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "Platform/Timer.h"

class IToolWindowHandle;
class QLabel;
class QPushButton;
class TActiveConnection;
class TCategoryPanel;
class TConnectionPresenter;
class TDisplaySettingsEx;
class TModemState;
class TOffsetSettings;
class TQZTool;
class TQZToolThread;
class TSaveFormState;
namespace plat {
class IFormBounds;
}

class TStatusDisplay : public QWidget {
public:
    static constexpr const char* NAME = "StatusDisplay";
    static constexpr int DESIGN_WIDTH = 340;
    static constexpr int DISPLAY_INTERVAL_MS = 1000;

    /// toolThread: asked for the voltages (null: the button does nothing);
    /// timer: the display timer (a Qt timer by default).
    TStatusDisplay(const std::string& dataFolder, TDisplaySettingsEx& displaySettings,
                   TActiveConnection& connection, TQZTool& tool, TQZToolThread* toolThread,
                   TModemState& modems, TOffsetSettings& offsets, QWidget* parent = nullptr,
                   std::unique_ptr<plat::ITimer> timer = {});
    /// The connection display goes first, then the window's bounds are
    /// saved.
    ~TStatusDisplay() override;

    /// The tool thread's window, hidden, over its link, tool, settings and
    /// modems. Freeing the handle frees the window: at once on the GUI
    /// thread (its bounds are written while the program still runs),
    /// otherwise deferred to it. made: set to the window (may be null).
    static std::unique_ptr<IToolWindowHandle> pCreateForToolThread(TQZToolThread& toolThread,
                                                                   QPointer<TStatusDisplay>* made = nullptr);

    // Handlers, named as the window's design names them.
    /// Fits the height, refreshes once and starts the display timer.
    void FormShow();
    void FormHide();
    /// The client height becomes the sum of the four panels' heights.
    void vFitHeight();
    void DisplayTimerTimer();
    void UpdateVoltagesBtnClick();

    /// The window's height with every panel as it stands.
    int iPanelsHeight() const;
    plat::ITimer& displayTimer() const { return *m_timer; }
    TConnectionPresenter& connectionPresenter() const { return *m_connectionPresenter; }

    // Controls, named as the window's design names them.
    TCategoryPanel* ConnectionCategory = nullptr;
    TCategoryPanel* ToolSystemCategory = nullptr;
    TCategoryPanel* OffsetsCategory = nullptr;
    TCategoryPanel* ModemCategory = nullptr;
    QWidget* ConnectionPanel = nullptr;
    QLabel* SystemVoltageLabel = nullptr;
    QLabel* BatteryVoltageLabel = nullptr;
    QLabel* ExternalVoltageLabel = nullptr;
    QLabel* ToolTemperatureLabel = nullptr;
    QLabel* CurrentLabel = nullptr;
    QPushButton* UpdateVoltagesBtn = nullptr;
    QLabel* ToolFaceOffsetLabel = nullptr;
    QLabel* GridAzimuthOffsetLabel = nullptr;
    QLabel* DeclinationOffsetLabel = nullptr;
    QLabel* ModemFirmwareLabel = nullptr;
    QLabel* ModemHardwareLabel = nullptr;
    QLabel* ModemTemperatureLabel = nullptr;
    QLabel* LineStatusLabel = nullptr;
    QLabel* LinePowerLabel = nullptr;
    QLabel* ToolPowerLabel = nullptr;
    QLabel* UHSerialNumberLabel = nullptr;
    QLabel* DHSerialNumberLabel = nullptr;

    /// A value label's colours: white on red while highlighted, else the
    /// colours of a window's text.
    static void vSetHighlight(QLabel* label, bool highlighted);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void vBuild();

    TDisplaySettingsEx& m_displaySettings;
    TQZTool& m_tool;
    TQZToolThread* m_toolThread;
    TModemState& m_modems;
    TOffsetSettings& m_offsets;
    std::unique_ptr<plat::ITimer> m_timer;
    std::unique_ptr<plat::IFormBounds> m_bounds;
    std::unique_ptr<TSaveFormState> m_formState;
    std::unique_ptr<TConnectionPresenter> m_connectionPresenter;
};
