#pragma once
// The main window ("Vur Are Dade") and the root of the program's object
// graph. Its constructor builds, in this order: the controller (the
// controller thread starts once it is built), the wireline actions
// presenter, the check presenter, the rig presenter and the application
// settings, then binds the controls and actions to them and makes the
// all-stations window. The first showing loads "Kolvexer.ini", opens the
// check data file named first on the command line, applies the command-line
// switches and starts the one-second refresh of the tool details, the
// survey and measurement times and the Run Measurements button. Check data
// files dropped on the window are loaded in turn. Ctrl+Shift+C shows or
// hides the rig panel, Ctrl+Shift+I the advanced direction actions.
//
// Closing is refused while a check run goes on: the run is asked to stop
// after the current measurement, and the window closes once the run has
// ended and written its outputs. The destructor saves "Kolvexer.ini",
// cancels the transfer on the tool link, ends the controller thread (and so
// the tool thread) while serving their hand-overs, then frees the window's
// presenters and last the controller.
//
// GUI thread only; the controller reaches the window through vRefreshView
// on the GUI thread.

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Application/CheckWindow.h"
#include "Application/CommandLine.h"
#include "Application/MainPresenter.h"

class ICheckRun;
class QAction;
class QBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class QWidget;
class TAllStations;
class TCalRigPresenter;
class TCheckCommands;
class TKolvexPresenter;
class TKolvexSettings;
class TMain;
class TWirelineActionsPresenter;
struct TToolThreadParts;

namespace plat {
class IDeviceMonitor;
class ITimer;
} // namespace plat
namespace plat::qt {
class QtStringGrid;
}

/// What the program (or a test) plugs into the main window.
struct TMainParts {
    /// The working folder; empty: the program's data folder.
    std::string workingFolder;
    TCommandLine commandLine;
    /// Makes the tool thread's parts; given the window, on which the
    /// library's windows are centred. Required.
    std::function<TToolThreadParts(QWidget& mainWindow)> toolParts;
    /// The depth tracker's serial device events (none: the platform's).
    std::unique_ptr<plat::IDeviceMonitor> depthMonitor;
    /// The auto-measure timer (none: a Qt timer).
    std::unique_ptr<plat::ITimer> autoMeasureTimer;
    /// Makes the check run driven by "Run Measurements" (none: the run is
    /// not available and the button says so).
    std::function<std::unique_ptr<ICheckRun>(TMain& mainWindow)> checkRun;
};

class TMain : public QMainWindow, public IMainView, public ICheckWindow {
public:
    static constexpr const char* SOURCE = "MainForm";
    static constexpr const char* CAPTION = "Vur Are Dade";
    static constexpr const char* RUN_CAPTION = "Run Measurements";
    static constexpr const char* STOP_CAPTION = "Stop Measurements";
    static constexpr const char* STOP_REQUESTED_TEXT =
        "Testing will stop after current measurement completes.";
    static constexpr const char* CLOSE_AFTER_RUN_TEXT =
        "The window closes when the run has stopped and the results are written.";
    static constexpr const char* RUN_NOT_AVAILABLE_TEXT = "Running measurements is not available.";
    static constexpr const char* SHOW_RIG_KEY = "ShowCalRigSetup";
    static constexpr int REFRESH_MS = 1000;
    static constexpr int STATUS_PANELS = 5;
    /// White, the measurement panel while no measurement has progressed.
    static constexpr uint32_t MEASUREMENT_IDLE_COLOUR = 0x00FFFFFF;

    explicit TMain(TMainParts parts, QWidget* parent = nullptr);
    ~TMain() override;

    // --- IMainView ----------------------------------------------------------
    /// The Run Measurements button, the directions list, the station counts,
    /// the check views, the all-stations grid, the dip label and the survey
    /// buttons.
    void vRefreshView() override;

    /// A status line through the controller's progress view.
    void vShowStatus(const std::string& text);

    // --- Window events ------------------------------------------------------
    void FormShow();
    /// Stops the refresh timer; false (close refused) while a run goes on,
    /// which is then asked to stop and closes the window when it ends.
    bool FormCloseQuery();
    void UpdateViewLabelsTimerTimer();
    /// A key released (before the focused control sees it).
    void FormKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void StatusBarDblClick();
    void ConnectToolBtnClick();
    void SettingsBtnClick();
    /// Pops the button's menu up at the button (DataManagementButton,
    /// ToolActionsButton).
    void PopupMenuButtonExecute(QObject* sender);
    void ViewAllStationsBtnClick();
    void ActiveDirGroupBoxDblClick();
    void ToolGroupBoxDblClick();
    void AdvancedActionsActionExecute();
    void CalRigSetupActionExecute();
    /// Loads each file as a check data file, in order, refreshing after
    /// each; a file that does not load is reported and the next one tried.
    void vLoadDroppedFiles(const std::vector<std::string>& paths);

    // --- Check run and data commands --------------------------------------
    void MeasurementsButtonClick();
    void ExportDataActionExecute();
    void LoadDirDataButtonClick();
    void SaveDataItemClick();
    void DirectionsLoadActionExecute();
    void DirectionsSaveActionExecute();
    void DirectionsLoadCsvActionExecute();
    void UpdateDirBtnClick();
    void ResultsButtonClick();
    void ManualCalRigButtonClick();

    /// The measurement panel's colour at a measurement progress (0x00BBGGRR).
    static uint32_t MeasurementProgressColour(double progress);

    // --- ICheckWindow: what the check run and the data commands use ---------
    TMainPresenter& controller() override { return *m_controller; }
    TKolvexPresenter& checkPresenter() override { return *m_checkPresenter; }
    TCalRigPresenter& rigPresenter() override { return *m_rigPresenter; }
    const TKolvexThresholds& thresholds() override;
    QListWidget* directionsList() override { return DirectionsListBox; }
    QWidget* dialogParent() override { return this; }
    void vRefreshAllStations() override;

    // --- Reached by the tests -------------------------------------------------
    TKolvexSettings& kolvexSettings() const { return *m_kolvexSettings; }
    TWirelineActionsPresenter& wirelinePresenter() const { return *m_wirelinePresenter; }
    TAllStations& allStations() const;
    const std::string& sGetWorkingFolder() const { return m_workingFolder; }
    /// A check run goes on.
    bool bIsRunning() const;
    bool bIsStopRequested() const { return m_stopRequested; }
    bool bIsCloseAfterRun() const { return m_closeAfterRun; }
    ICheckRun* pGetCheckRun() const { return m_checkRun.get(); }

    // --- Controls -----------------------------------------------------------
    QListWidget* DirectionsListBox = nullptr;
    QTabWidget* DirectionActionsPageControl = nullptr;
    QWidget* DirectionBasicActionsTabSheet = nullptr;
    QWidget* DirectionAdvancedActionsTabSheet = nullptr;
    QPushButton* ResultsButton = nullptr;
    QPushButton* DataManagementButton = nullptr;
    QGroupBox* ActiveDirGroupBox = nullptr;
    QLabel* DirNameLabel = nullptr;
    QLineEdit* AzimuthEdit = nullptr;
    QLabel* DipEditLabel = nullptr;
    QLineEdit* DipEdit = nullptr;
    QLineEdit* TFEdit = nullptr;
    QLineEdit* CountEdit = nullptr;
    QPushButton* UpdateDirBtn = nullptr;
    plat::qt::QtStringGrid* ActiveDirectionGrid = nullptr;
    plat::qt::QtStringGrid* ResultsStringGrid = nullptr;
    QLabel* SurveyTimeLabel = nullptr;
    QLabel* MeasurementTimePanel = nullptr;
    QToolButton* StartSurveyBtn = nullptr;
    QPushButton* MeasurementsButton = nullptr;
    QPushButton* ConnectToolBtn = nullptr;
    QPushButton* SettingsBtn = nullptr;
    QPushButton* ToolActionsButton = nullptr;
    QListWidget* ProgressCaptionListBox = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QGroupBox* CalRigPanel = nullptr;
    QLineEdit* CalRigAzEdit = nullptr;
    QLineEdit* CalRigDipEdit = nullptr;
    QLineEdit* CalRigTFEdit = nullptr;
    QToolButton* UpdatePositionButton = nullptr;
    QPushButton* ManualCalRigButton = nullptr;
    QLineEdit* CalRigHostEdit = nullptr;
    QLineEdit* CalRigPortEdit = nullptr;
    QLabel* CalRigStatusLabel = nullptr;
    QToolButton* DisconnectBtn = nullptr;
    QGroupBox* ToolGroupBox = nullptr;
    QListWidget* ToolDetailsList = nullptr;
    QLabel* StationsCountLabel = nullptr;
    QLabel* WorkingDirectoryEdit = nullptr;
    std::array<QLabel*, STATUS_PANELS> StatusPanels{};
    QTimer* UpdateViewLabelsTimer = nullptr;
    QMenu* ToolsPopupMenu = nullptr;
    QMenu* DataManagementPopupMenu = nullptr;

    // --- Actions --------------------------------------------------------------
    QAction* WirelineSurveyAction = nullptr;
    QAction* WirelineMeasurementAction = nullptr;
    QAction* WirelineLastGyroAction = nullptr;
    QAction* WirelineAccelAction = nullptr;
    QAction* WirelineContUpdateAction = nullptr;
    QAction* ClearMemoryAction = nullptr;
    QAction* ResetToolAction = nullptr;
    QAction* ToolLogsAction = nullptr;
    QAction* ClearFlagsAction = nullptr;
    QAction* SetToolTimeAction = nullptr;
    QAction* CalRigConnectionAction = nullptr;
    QAction* CalRigUpdateAction = nullptr;
    QAction* DirectionAddAction = nullptr;
    QAction* DirectionDeleteAction = nullptr;
    QAction* DirectionDeleteStationAction = nullptr;
    QAction* DirectionsSaveAction = nullptr;
    QAction* DirectionsLoadAction = nullptr;
    QAction* DirectionsLoadCsvAction = nullptr;
    QAction* ExportDataAction = nullptr;
    QAction* AdvancedActionsAction = nullptr;
    QAction* CalRigSetupAction = nullptr;
    QAction* SaveDataItem = nullptr;
    QAction* LoadDataItem = nullptr;
    QAction* ViewAllStationsItem = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void vBuildControls();
    // The parts vBuildControls builds, top to bottom; those given a layout
    // add themselves to it.
    void vBuildActions();
    void vBuildDirectionsPanel(QWidget* parent, QBoxLayout* row);
    void vBuildDirectionActionTabs();
    void vBuildDirectionPanel(QWidget* parent, QBoxLayout* row);
    void vBuildDirectionEditors(QBoxLayout* column);
    void vBuildTimesRow(QWidget* parent, QBoxLayout* column);
    void vBuildCommandsRow(QWidget* parent, QBoxLayout* column);
    void vBuildProgressPanel(QWidget* parent, QBoxLayout* row);
    void vBuildRigPanel(QWidget* parent, QBoxLayout* row);
    void vBuildToolPanel(QWidget* parent, QBoxLayout* row);
    void vBuildStatusBar();
    QAction* makeAction(const char* name, const char* caption, void (TMain::*handler)());
    void vBindControls();
    /// Refresh steps for the Run Measurements button and the directions list.
    void vRefreshRunButton();
    void vRefreshToolDetails();
    void vApplyFirstConnectionDefaults();
    /// The check run has ended: the button follows, and a close asked for
    /// meanwhile happens.
    void vRunEnded();
    void vSetAdvancedActionsShown(bool shown);
    void vGuarded(const char* what, const std::function<void()>& work);
    void vLogError(const std::string& text, int line);

    // In the order of building; freed in the destructor's own order.
    std::unique_ptr<TMainPresenter> m_controller;
    std::unique_ptr<TWirelineActionsPresenter> m_wirelinePresenter;
    std::string m_workingFolder;
    bool m_stopRequested = false;
    std::unique_ptr<TKolvexPresenter> m_checkPresenter;
    std::unique_ptr<TCalRigPresenter> m_rigPresenter;
    std::unique_ptr<TKolvexSettings> m_kolvexSettings;
    std::unique_ptr<TCheckCommands> m_commands;
    QPointer<TAllStations> m_allStations;
    std::unique_ptr<ICheckRun> m_checkRun;
    bool m_closeAfterRun = false;
    bool m_commandLineFileOpened = false;
    bool m_firstConnectionDefaultsApplied = false;
};
