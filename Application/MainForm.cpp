/*
 * Builds and runs the main window of the check program. The constructor first builds every widget
 * and action in code. It then starts the controller (TMainPresenter), creates the wireline, check,
 * rig and settings presenters around it, binds the widgets to them, and adds the all-stations
 * window and the optional check run. A timer, started when the window is first shown by the
 * program, refreshes the times, the measurement colour and the tool details. Key chords and
 * double-clicks arrive through an application-wide event filter, files by drag and drop or on the
 * command line, and data commands go to TCheckCommands inside vGuarded.
 */
#include "Application/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <exception>
#include <initializer_list>

#include "Application/CheckCommands.h"
#include "Application/CheckRunControl.h"
#include "Application/Forms/AllStationsForm.h"
#include "Application/KolvexPresenter.h"
#include "Application/ReportGenerator.h"
#include "Application/Settings/KolvexSettings.h"
#include "Application/Settings/SettingsPresenter.h"
#include "Application/Settings/StickyKolvexSettings.h"
#include "Application/CalRig/CalRigPresenter.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Forms/QtActionControl.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Presenters/ActionsPresenter.h"
#include "DeviceLibrary/Presenters/QZPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/Support/FileNames.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/DateTime.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtFormParts.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Qt/QtProgressBar.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Timer.h"
#include "Platform/Qt/QtText.h"
#include "Platform/Qt/QtGauge.h"

namespace {

using plat::qt::colourOf;
using plat::qt::makeNamed;
using plat::qt::qs;

// Packs the truncated channels with red in the low byte, green in the next and blue above it. For
// example, rgb(255, 168, 101) gives 0x65A8FF.
uint32_t rgb(double red, double green, double blue) {
    return static_cast<uint32_t>(std::trunc(red)) | (static_cast<uint32_t>(std::trunc(green)) << 8) |
           (static_cast<uint32_t>(std::trunc(blue)) << 16);
}

// Message boxes are captioned with the application name.
std::string messageCaption() {
    return QApplication::applicationName().toStdString();
}

/// A button that shows and executes an action (caption and enabled state
/// follow the action).
QToolButton* actionButton(QWidget* parent, const char* name, QAction* action) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The expanding width lets the buttons of a grid row or command row share its width.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(28);
    return button;
}

QPushButton* pushButton(QWidget* parent, const char* name, const char* caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setMinimumHeight(28);
    return button;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    edit->setAlignment(Qt::AlignCenter);
    return edit;
}

/// Bold text at the window's large size (the directions, the direction's
/// name, the two times).
void setLargeBold(QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    font.setPixelSize(16);
    widget->setFont(font);
}

QLabel* centredLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = makeNamed<QLabel>(name, text, parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

/// A popup menu of the actions in order; a null entry is a separator.
QMenu* popupMenu(QWidget* parent, const char* name, std::initializer_list<QAction*> actions) {
    auto* menu = makeNamed<QMenu>(name, parent);
    for (QAction* action : actions) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
    return menu;
}

/// Lays the widgets out two to a row, in order.
void addTwoWide(QGridLayout* grid, std::initializer_list<QWidget*> widgets) {
    // Widget n goes to row n / 2, column n % 2, so four widgets fill a two-by-two grid left to
    // right, then top to bottom.
    int at = 0;
    for (QWidget* widget : widgets) {
        grid->addWidget(widget, at / 2, at % 2);
        ++at;
    }
}

/// A row of the rig panel: one widget in the first column, the other
/// across the two after it.
void addWideRow(QGridLayout* grid, int row, QWidget* first, QWidget* wide) {
    grid->addWidget(first, row, 0);
    grid->addWidget(wide, row, 1, 1, 2);
}

/// The working folder label: the path shortened in its middle to fit.
class PathLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The full path is kept and shown as the tooltip. The visible text is elided again from it
    // whenever the path or the width changes.
    void setPath(const QString& path) {
        m_path = path;
        setToolTip(path);
        elide();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // Elides to the label width less 4, but never below 40, so a label that has not been laid out
    // yet still shows part of the path.
    void elide() { setText(fontMetrics().elidedText(m_path, Qt::ElideMiddle, std::max(40, width() - 4))); }
    QString m_path;
};

} // namespace

// ---------------------------------------------------------------- construction

TMain::TMain(TMainParts parts, QWidget* parent) : QMainWindow(parent) {
    // The widgets are built first because the presenters created below are handed the directions
    // list, the grids and the labels.
    vBuildControls();
    setAcceptDrops(true);

    // An empty working folder falls back to the data root. Either way the path ends with a
    // delimiter, so file names can be appended directly.
    m_workingFolder = plat::path::includeTrailingDelimiter(parts.workingFolder.empty() ? plat::dataRoot()
                                                                                       : parts.workingFolder);
    // The cast holds because vBuildControls created WorkingDirectoryEdit as a PathLabel.
    static_cast<PathLabel*>(WorkingDirectoryEdit)->setPath(qs(m_workingFolder));

    // The controller is given tool parts made for this window and is started before any presenter
    // reads its collected data, settings or progress view.
    m_controller = std::make_unique<TMainPresenter>(
        m_workingFolder, parts.toolParts(*this), std::move(parts.commandLine), std::move(parts.depthMonitor),
        std::move(parts.autoMeasureTimer));
    m_controller->Start();
    m_wirelinePresenter = std::make_unique<TWirelineActionsPresenter>(*m_controller);
    m_checkPresenter =
        std::make_unique<TKolvexPresenter>(m_controller->collectedData(), m_controller->settingsManager(),
                                           DirectionsListBox, *ActiveDirectionGrid);
    m_rigPresenter = std::make_unique<TCalRigPresenter>(m_controller->progressView());
    // The settings object is built on the rig and check presenters, so it comes after both. Its
    // thresholds are then handed to the check presenter, which keeps only the pointer.
    m_kolvexSettings = std::make_unique<TKolvexSettings>(*m_rigPresenter, *m_checkPresenter);
    m_checkPresenter->vSetThresholds(&m_kolvexSettings->GetThresholds());
    m_commands = std::make_unique<TCheckCommands>(*this);

    // Binding needs every presenter, so it comes after they are all created.
    vBindControls();

    m_stopRequested = false;
    // The last status panel shows the program version without its first character.
    StatusPanels[4]->setText(qs(plat::exeVersion().substr(1)));
    vSetAdvancedActionsShown(false);
    // Hiding the panel first makes isVisibleTo return false, so when nothing is stored under
    // SHOW_RIG_KEY the panel stays hidden.
    CalRigPanel->setVisible(false);
    CalRigPanel->setVisible(
        m_controller->stickySettings().bReadBool(SHOW_RIG_KEY, CalRigPanel->isVisibleTo(this)));
    // Filtering for the whole application lets eventFilter see key releases from whichever child
    // of this window has the focus.
    qApp->installEventFilter(this);

    m_allStations = new TAllStations(this);
    // The all-stations window is bound to the controller and the check presenter, so it is created
    // after both.
    m_allStations->vBind(*m_controller, *m_checkPresenter);

    // The check run is optional. Without a factory, or when the factory returns null,
    // MeasurementsButtonClick reports that no run is available.
    if (parts.checkRun) {
        m_checkRun = parts.checkRun(*this);
        if (m_checkRun)
            m_checkRun->vSetOnEnded([this] { vRunEnded(); });
    }
}

// An action without a handler gets no connection here; a presenter or a binding below attaches its
// behaviour later.
QAction* TMain::makeAction(const char* name, const char* caption, void (TMain::*handler)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    return action;
}

// The window from top to bottom: the directions beside the current
// direction, the two times, the command buttons, the progress beside the
// rig and the tool, the working folder and the status bar.
void TMain::vBuildControls() {
    setObjectName("Main");
    setWindowTitle(CAPTION);
    resize(1280, 860);
    // The actions are built first because the popup menus here and the action buttons built below
    // use them.
    vBuildActions();
    ToolsPopupMenu =
        popupMenu(this, "ToolsPopupMenu",
                  {ClearMemoryAction, ResetToolAction, nullptr, ToolLogsAction, ClearFlagsAction});
    DataManagementPopupMenu =
        popupMenu(this, "DataManagementPopupMenu",
                  {SaveDataItem, LoadDataItem, nullptr, ExportDataAction, nullptr, ViewAllStationsItem});

    auto* central = makeNamed<QWidget>("MainPanel", this);
    setCentralWidget(central);
    auto* root = new QVBoxLayout(central);
    auto* top = new QHBoxLayout;
    vBuildDirectionsPanel(central, top);
    vBuildDirectionPanel(central, top);
    root->addLayout(top, 1);
    vBuildTimesRow(central, root);
    vBuildCommandsRow(central, root);
    auto* bottom = new QHBoxLayout;
    vBuildProgressPanel(central, bottom);
    vBuildRigPanel(central, bottom);
    vBuildToolPanel(central, bottom);
    root->addLayout(bottom);
    WorkingDirectoryEdit = makeNamed<PathLabel>("WorkingDirectoryEdit", central);
    root->addWidget(WorkingDirectoryEdit);
    vBuildStatusBar();

    // The timer is only set up here; FormShow starts it.
    UpdateViewLabelsTimer = makeNamed<QTimer>("UpdateViewLabelsTimer", this);
    UpdateViewLabelsTimer->setInterval(REFRESH_MS);
    connect(UpdateViewLabelsTimer, &QTimer::timeout, this, [this] { UpdateViewLabelsTimerTimer(); });
}

// The window's action list. Those bound by a presenter get their captions
// and handlers from it.
void TMain::vBuildActions() {
    WirelineSurveyAction = makeAction("WirelineSurveyAction", "Start Wireline Survey", nullptr);
    WirelineMeasurementAction = makeAction("WirelineMeasurementAction", "Start NS Measurement", nullptr);
    WirelineLastGyroAction = makeAction("WirelineLastGyroAction", "Get Last NorthSeeking", nullptr);
    WirelineAccelAction = makeAction("WirelineAccelAction", "Get Accel Update", nullptr);
    WirelineContUpdateAction = makeAction("WirelineContUpdateAction", "Cont Gyro Update", nullptr);
    ClearMemoryAction = makeAction("ClearMemoryAction", "&Clear Memory", nullptr);
    ResetToolAction = makeAction("ResetToolAction", "&Reset Tool", nullptr);
    ToolLogsAction = makeAction("ToolLogsAction", "Get All &Log Files", nullptr);
    ClearFlagsAction = makeAction("ClearFlagsAction", "Clear Temporary &Flags", nullptr);
    SetToolTimeAction = makeAction("SetToolTimeAction", "Set T&ool Time", nullptr);
    CalRigConnectionAction = makeAction("CalRigConnectionAction", "Connect Cal Rig", nullptr);
    CalRigUpdateAction = makeAction("CalRigUpdateAction", "Update", nullptr);
    DirectionAddAction = makeAction("DirectionAddAction", "Add Direction", nullptr);
    DirectionDeleteAction = makeAction("DirectionDeleteAction", "Delete Direction", nullptr);
    DirectionDeleteStationAction = makeAction("DirectionDeleteStationAction", "Delete Station", nullptr);
    DirectionsSaveAction =
        makeAction("DirectionsSaveAction", "&Save Directions", &TMain::DirectionsSaveActionExecute);
    DirectionsLoadAction =
        makeAction("DirectionsLoadAction", "&Load Directions", &TMain::DirectionsLoadActionExecute);
    DirectionsLoadCsvAction =
        makeAction("DirectionsLoadCsvAction", "&Load CSV Directions", &TMain::DirectionsLoadCsvActionExecute);
    ExportDataAction = makeAction("ExportDataAction", "Export Raw Data", &TMain::ExportDataActionExecute);
    AdvancedActionsAction = makeAction("AdvancedActionsAction", "Enable/Disable Advanced Actions",
                                       &TMain::AdvancedActionsActionExecute);
    CalRigSetupAction = makeAction("CalRigSetupAction", "Cal Rig Setup", &TMain::CalRigSetupActionExecute);
    SaveDataItem = makeAction("SaveDataItem", "Save Data", &TMain::SaveDataItemClick);
    LoadDataItem = makeAction("LoadDataItem", "Load Data", &TMain::LoadDirDataButtonClick);
    ViewAllStationsItem =
        makeAction("ViewAllStationsItem", "View All Stations", &TMain::ViewAllStationsBtnClick);
}

/// The directions list over the tabs of direction actions.
void TMain::vBuildDirectionsPanel(QWidget* parent, QBoxLayout* row) {
    auto* column = new QVBoxLayout;
    DirectionsListBox = makeNamed<QListWidget>("DirectionsListBox", parent);
    setLargeBold(DirectionsListBox);
    DirectionsListBox->setMinimumWidth(220);
    column->addWidget(DirectionsListBox, 1);
    DirectionActionsPageControl = makeNamed<QTabWidget>("DirectionActionsPageControl", parent);
    vBuildDirectionActionTabs();
    column->addWidget(DirectionActionsPageControl);
    row->addLayout(column);
}

/// The basic and the advanced (hidden until asked for) direction actions.
void TMain::vBuildDirectionActionTabs() {
    QWidget* basic = DirectionBasicActionsTabSheet =
        makeNamed<QWidget>("DirectionBasicActionsTabSheet", DirectionActionsPageControl);
    auto* basicGrid = new QGridLayout(basic);
    QToolButton* load = actionButton(basic, "DirectionsLoadButton", DirectionsLoadAction);
    QToolButton* deleteStation =
        actionButton(basic, "DirectionDeleteStationButton", DirectionDeleteStationAction);
    ResultsButton = pushButton(basic, "ResultsButton", "View &Results");
    DataManagementButton = pushButton(basic, "DataManagementButton", "Manage &Data");
    addTwoWide(basicGrid, {load, deleteStation, ResultsButton, DataManagementButton});
    connect(ResultsButton, &QPushButton::clicked, this, [this] { ResultsButtonClick(); });
    // The button passes itself so that PopupMenuButtonExecute can tell which menu to open.
    connect(DataManagementButton, &QPushButton::clicked, this,
            [this] { PopupMenuButtonExecute(DataManagementButton); });
    DirectionActionsPageControl->addTab(basic, "Basic Actions");

    QWidget* advanced = DirectionAdvancedActionsTabSheet =
        makeNamed<QWidget>("DirectionAdvancedActionsTabSheet", DirectionActionsPageControl);
    addTwoWide(new QGridLayout(advanced),
               {actionButton(advanced, "DirectionAddButton", DirectionAddAction),
                actionButton(advanced, "DirectionDeleteButton", DirectionDeleteAction),
                actionButton(advanced, "DirectionsSaveButton", DirectionsSaveAction),
                actionButton(advanced, "DirectionsLoadCsvButton", DirectionsLoadCsvAction)});
    DirectionActionsPageControl->addTab(advanced, "Advanced Actions");
}

/// The current direction: its name, its editors, its stations and its
/// azimuth results. A double-click shows or hides the advanced direction
/// actions.
void TMain::vBuildDirectionPanel(QWidget* parent, QBoxLayout* row) {
    ActiveDirGroupBox = makeNamed<QGroupBox>("ActiveDirGroupBox", "Direction", parent);
    auto* column = new QVBoxLayout(ActiveDirGroupBox);
    DirNameLabel = makeNamed<QLabel>("DirNameLabel", ActiveDirGroupBox);
    setLargeBold(DirNameLabel);
    column->addWidget(DirNameLabel);
    vBuildDirectionEditors(column);
    // The station grid has to exist before the constructor creates the check presenter, which is
    // handed this grid.
    ActiveDirectionGrid = makeNamed<plat::qt::QtStringGrid>("ActiveDirectionGrid", ActiveDirGroupBox);
    column->addWidget(ActiveDirectionGrid, 1);

    auto* resultsBox = makeNamed<QGroupBox>("AzimuthResultsGroupBox", "Azimuth Results", ActiveDirGroupBox);
    auto* results = new QVBoxLayout(resultsBox);
    ResultsStringGrid = makeNamed<plat::qt::QtStringGrid>("ResultsStringGrid", resultsBox);
    ResultsStringGrid->setMinimumHeight(80);
    ResultsStringGrid->setMaximumHeight(110);
    results->addWidget(ResultsStringGrid);
    column->addWidget(resultsBox);
    // The window filters the group box so that a double-click on it reaches
    // ActiveDirGroupBoxDblClick.
    ActiveDirGroupBox->installEventFilter(this);
    row->addWidget(ActiveDirGroupBox, 1);
}

/// Azimuth, inclination, tool face and shots, each under its caption, and
/// the button that stores them.
void TMain::vBuildDirectionEditors(QBoxLayout* column) {
    QWidget* box = ActiveDirGroupBox;
    auto* editors = new QGridLayout;
    AzimuthEdit = lineEdit(box, "AzimuthEdit");
    DipEdit = lineEdit(box, "DipEdit");
    TFEdit = lineEdit(box, "TFEdit");
    CountEdit = lineEdit(box, "CountEdit");
    // The inclination caption is kept as a member because vRefreshView renames it to "Dip" under
    // the dip convention.
    DipEditLabel = makeNamed<QLabel>("DipEditLabel", "Inclination", box);
    int at = 0;
    // Captions go in row 0 and editors in row 1, one column each. The update button then takes row
    // 1 of the fifth column.
    for (auto [label, edit] : {std::pair<QLabel*, QLineEdit*>{new QLabel("Azimuth", box), AzimuthEdit},
                               {DipEditLabel, DipEdit},
                               {new QLabel("Tool Face", box), TFEdit},
                               {new QLabel("Shots", box), CountEdit}}) {
        label->setAlignment(Qt::AlignCenter);
        editors->addWidget(label, 0, at);
        editors->addWidget(edit, 1, at++);
    }
    UpdateDirBtn = pushButton(box, "UpdateDirBtn", "Update Direction");
    editors->addWidget(UpdateDirBtn, 1, at);
    connect(UpdateDirBtn, &QPushButton::clicked, this, [this] { UpdateDirBtnClick(); });
    column->addLayout(editors);
}

void TMain::vBuildTimesRow(QWidget* parent, QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    SurveyTimeLabel = centredLabel(parent, "SurveyTimeLabel", "00:00:00");
    MeasurementTimePanel = centredLabel(parent, "MeasurementTimePanel", "00:00:00");
    MeasurementTimePanel->setAutoFillBackground(true);
    MeasurementTimePanel->setFrameShape(QFrame::StyledPanel);
    for (QLabel* label : {SurveyTimeLabel, MeasurementTimePanel}) {
        setLargeBold(label);
        label->setMinimumHeight(30);
    }
    row->addWidget(new QLabel("Survey Time:", parent));
    row->addWidget(SurveyTimeLabel, 1);
    row->addWidget(new QLabel("Measurement Time:", parent));
    row->addWidget(MeasurementTimePanel, 1);
    column->addLayout(row);
}

void TMain::vBuildCommandsRow(QWidget* parent, QBoxLayout* column) {
    auto* row = new QHBoxLayout;
    StartSurveyBtn = actionButton(parent, "StartSurveyBtn", WirelineSurveyAction);
    MeasurementsButton = pushButton(parent, "MeasurementsButton", RUN_CAPTION);
    // Tag 0 goes with the run caption; vRefreshRunButton sets 1 while a run is going.
    MeasurementsButton->setProperty(TQtActionControl::TAG_PROPERTY, 0);
    ConnectToolBtn = pushButton(parent, "ConnectToolBtn", "Connect Tool");
    SettingsBtn = pushButton(parent, "SettingsBtn", "Settings");
    ToolActionsButton = pushButton(parent, "ToolActionsButton", "Tool Actions");
    row->addWidget(StartSurveyBtn, 1);
    for (QPushButton* button : {MeasurementsButton, ConnectToolBtn, SettingsBtn, ToolActionsButton}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(button, 1);
    }
    connect(MeasurementsButton, &QPushButton::clicked, this, [this] { MeasurementsButtonClick(); });
    connect(ConnectToolBtn, &QPushButton::clicked, this, [this] { ConnectToolBtnClick(); });
    connect(SettingsBtn, &QPushButton::clicked, this, [this] { SettingsBtnClick(); });
    connect(ToolActionsButton, &QPushButton::clicked, this,
            [this] { PopupMenuButtonExecute(ToolActionsButton); });
    column->addLayout(row);
}

/// The progress lines over the progress bar.
void TMain::vBuildProgressPanel(QWidget* parent, QBoxLayout* row) {
    auto* column = new QVBoxLayout;
    ProgressCaptionListBox = makeNamed<QListWidget>("ProgressCaptionListBox", parent);
    ProgressCaptionListBox->setMinimumHeight(110);
    ProgressBar = makeNamed<QProgressBar>("ProgressBar", parent);
    ProgressBar->setTextVisible(false);
    column->addWidget(ProgressCaptionListBox, 1);
    column->addWidget(ProgressBar);
    row->addLayout(column, 3);
}

/// The rig's position, its manual control, its address and its connection.
void TMain::vBuildRigPanel(QWidget* parent, QBoxLayout* row) {
    QWidget* box = CalRigPanel = makeNamed<QGroupBox>("CalRigPanel", "Cal Rig", parent);
    auto* grid = new QGridLayout(box);
    // The three position edits are read-only.
    CalRigAzEdit = lineEdit(box, "CalRigAzEdit", true);
    CalRigDipEdit = lineEdit(box, "CalRigDipEdit", true);
    CalRigTFEdit = lineEdit(box, "CalRigTFEdit", true);
    grid->addWidget(new QLabel("Azimuth", box), 0, 0);
    grid->addWidget(new QLabel("Dip", box), 0, 1);
    grid->addWidget(new QLabel("Tool Face", box), 0, 2);
    grid->addWidget(CalRigAzEdit, 1, 0);
    grid->addWidget(CalRigDipEdit, 1, 1);
    grid->addWidget(CalRigTFEdit, 1, 2);
    UpdatePositionButton = actionButton(box, "UpdatePositionButton", CalRigUpdateAction);
    ManualCalRigButton = pushButton(box, "ManualCalRigButton", "Manual Control");
    addWideRow(grid, 2, UpdatePositionButton, ManualCalRigButton);
    CalRigHostEdit = lineEdit(box, "CalRigHostEdit");
    CalRigPortEdit = lineEdit(box, "CalRigPortEdit");
    addWideRow(grid, 3, new QLabel("Host", box), CalRigHostEdit);
    addWideRow(grid, 4, new QLabel("Port", box), CalRigPortEdit);
    CalRigStatusLabel = centredLabel(box, "CalRigStatusLabel", "Not Connected");
    DisconnectBtn = actionButton(box, "DisconnectBtn", CalRigConnectionAction);
    addWideRow(grid, 5, CalRigStatusLabel, DisconnectBtn);
    connect(ManualCalRigButton, &QPushButton::clicked, this, [this] { ManualCalRigButtonClick(); });
    row->addWidget(CalRigPanel, 2);
}

/// The tool's details over the station counts. A double-click shows or
/// hides the rig panel.
void TMain::vBuildToolPanel(QWidget* parent, QBoxLayout* row) {
    ToolGroupBox = makeNamed<QGroupBox>("ToolGroupBox", "Gyro Tool", parent);
    auto* column = new QVBoxLayout(ToolGroupBox);
    ToolDetailsList = makeNamed<QListWidget>("ToolDetailsList", ToolGroupBox);
    StationsCountLabel = centredLabel(ToolGroupBox, "StationsCountLabel", "No data.");
    column->addWidget(ToolDetailsList, 1);
    column->addWidget(StationsCountLabel);
    ToolGroupBox->installEventFilter(this);
    row->addWidget(ToolGroupBox, 2);
}

/// Five fixed-width panels; a double-click on the bar opens the expert
/// settings.
void TMain::vBuildStatusBar() {
    statusBar()->setObjectName("StatusBar");
    // Widths of the STATUS_PANELS panels, in order.
    const int widths[STATUS_PANELS] = {170, 75, 50, 50, 100};
    for (int i = 0; i < STATUS_PANELS; ++i) {
        StatusPanels[i] = new QLabel(statusBar());
        StatusPanels[i]->setObjectName(qs("StatusPanel" + std::to_string(i)));
        StatusPanels[i]->setFixedWidth(widths[i]);
        StatusPanels[i]->setAlignment(Qt::AlignCenter);
        // Each panel and the bar itself get the filter, since a double-click on a panel goes to
        // that panel's label rather than to the bar.
        StatusPanels[i]->installEventFilter(this);
        statusBar()->addWidget(StatusPanels[i]);
    }
    statusBar()->installEventFilter(this);
}

void TMain::vBindControls() {
    m_wirelinePresenter->vSetActions(
        TQtActionControl::make(WirelineSurveyAction), TQtActionControl::make(WirelineMeasurementAction),
        TQtActionControl::make(WirelineLastGyroAction), TQtActionControl::make(WirelineAccelAction),
        TQtActionControl::make(WirelineContUpdateAction));
    TProgressView::TUpdateView view;
    // The progress list and bar are registered with the progress view under the window's object
    // name. A view update is then posted, so they show the current state at once.
    view.pListBox = std::make_shared<plat::qt::QtListBox>(ProgressCaptionListBox);
    view.pProgressBar = std::make_shared<plat::qt::QtProgressBar>(ProgressBar);
    m_controller->progressView().vAddView(objectName().toStdString(), view);
    m_controller->vPostAction(PA_UPDATE_VIEWS);
    m_controller->toolMenuPresenter().vSetActions(
        TQtActionControl::make(ResetToolAction), TQtActionControl::make(ClearMemoryAction),
        TQtActionControl::make(SetToolTimeAction), TQtActionControl::make(ClearFlagsAction),
        TQtActionControl::make(ToolLogsAction));

    // Binds the check presenter's editors, results grid, direction actions and usage label. The
    // check presenter sets the captions of the three direction actions itself.
    m_checkPresenter->vBindEdits(DirNameLabel, AzimuthEdit, DipEdit, TFEdit, CountEdit);
    m_checkPresenter->vBindResultsGrid(ResultsStringGrid);
    m_checkPresenter->vBindActions(DirectionDeleteAction, DirectionAddAction, DirectionDeleteStationAction);
    m_checkPresenter->vBindStationUsageLabel(StationsCountLabel);
    m_rigPresenter->vSetPositionEdits(CalRigAzEdit, CalRigDipEdit, CalRigTFEdit);
    m_rigPresenter->vSetConnectionControls(CalRigStatusLabel, CalRigConnectionAction, CalRigUpdateAction);
    m_rigPresenter->vSetAddressEdits(CalRigHostEdit, CalRigPortEdit);
    // The rig presenter refreshes once all its controls are set.
    m_rigPresenter->vRefresh();
}

TAllStations& TMain::allStations() const {
    return *m_allStations;
}

// ---------------------------------------------------------------- shutdown

TMain::~TMain() {
    // The application-wide filter is removed and the timer stopped first, so neither calls into
    // the window while its members are being destroyed.
    qApp->removeEventFilter(this);
    UpdateViewLabelsTimer->stop();
    // A run still going (the program ends without a close) stops after the
    // measurement under way and writes its outputs; its worker is gone
    // before the tool thread it uses.
    if (m_checkRun && m_checkRun->bIsRunning())
        m_checkRun->bStopAndWait();
    m_checkRun.reset();
    // A failure to save the check settings is only logged, so the teardown below still runs.
    try {
        m_kolvexSettings->vSave(m_workingFolder);
    } catch (const std::exception& e) {
        vLogError(std::string("Kolvexer.ini not saved: ") + e.what(), __LINE__);
    }
    // Nothing may start a measurement any more.
    m_controller->settingsPresenter().vStop();
    m_controller->toolMenuPresenter().vCancelAction();
    plat::Sleep(100);
    // The controller's exit saves the connection and stops the tool thread;
    // their hand-overs (a view update, the operator's answer to a reset of
    // a surveying tool) are served meanwhile, with every presenter alive.
    m_controller->vShutdown();
    // The window is detached from the controller only after its shutdown.
    m_controller->vSetMainWindow(nullptr);
    // What reads the controller's objects goes before them.
    m_commands.reset();
    // The all-stations window is deleted here because, as a child, Qt would otherwise destroy it
    // only after this body, when the presenters it is bound to are already gone.
    delete m_allStations.data();
    m_kolvexSettings.reset();
    m_rigPresenter.reset();
    m_checkPresenter.reset();
    m_wirelinePresenter.reset();
    // The controller goes last, since every object reset above used it.
    m_controller.reset();
}

bool TMain::FormCloseQuery() {
    // During a run the close is refused and deferred: vRunEnded closes the window once the run
    // ends.
    if (bIsRunning()) {
        // The run ends after the current measurement and writes its outputs;
        // the window closes then.
        m_closeAfterRun = true;
        m_stopRequested = true;
        if (m_checkRun)
            m_checkRun->vRequestStop();
        vShowStatus(CLOSE_AFTER_RUN_TEXT);
        return false;
    }
    // Stops the timer only when the close goes ahead.
    UpdateViewLabelsTimer->stop();
    return true;
}

void TMain::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery()) {
        // The all-stations window is closed together with the main window.
        if (m_allStations)
            m_allStations->close();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------- show and refresh

void TMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Spontaneous show events, which come from the window system, are skipped; only a show made by
    // the program runs FormShow.
    if (!event->spontaneous())
        FormShow();
}

void TMain::FormShow() {
    try {
        // A settings file that cannot be fully read is logged and shown, and the window goes on
        // with what was read.
        m_kolvexSettings->vLoad(m_workingFolder);
    } catch (const std::exception& e) {
        const std::string text = std::string(TKolvexSettings::FILE_NAME) + " not fully read: " + e.what();
        vLogError(text, __LINE__);
        vShowStatus(text);
    }
    m_controller->vSetMainWindow(this);
    const std::string first = m_controller->commandLine().sGetParameter(0);
    // The first command-line argument is opened only if it names an existing file. The flag keeps
    // a later show from loading it again, and it stays false when the load fails.
    if (!m_commandLineFileOpened && !first.empty() && plat::fileExists(first)) {
        if (m_commands->bLoadCheckFile(first)) {
            m_checkPresenter->vRefresh();
            vRefreshView();
            m_commandLineFileOpened = true;
        }
    }
    m_controller->vApplyCommandLine();
    // The periodic refresh starts only once the window is shown and bound to the controller.
    UpdateViewLabelsTimer->start();
}

void TMain::vRefreshRunButton() {
    const bool running = bIsRunning();
    // The run button is enabled only while the tool's survey is running, and its caption and tag
    // follow the check run. The directions list is disabled during a run, so the current direction
    // cannot change under it.
    MeasurementsButton->setEnabled(m_controller->tool().bIsSurveyRunning());
    MeasurementsButton->setText(running ? STOP_CAPTION : RUN_CAPTION);
    MeasurementsButton->setProperty(TQtActionControl::TAG_PROPERTY, running ? 1 : 0);
    DirectionsListBox->setEnabled(!running);
}

void TMain::vRefreshView() {
    vRefreshRunButton();
    // Also the station counts, as after every change of the check model.
    m_checkPresenter->vRefreshViews();
    if (m_allStations)
        m_allStations->vRefresh();
    DipEditLabel->setText(
        m_controller->settingsManager().DisplaySettings->bIsDipConvention() ? "Dip" : "Inclination");
    m_wirelinePresenter->vUpdate();
}

void TMain::vShowStatus(const std::string& text) {
    m_controller->progressView().vShowMessage(text);
}

uint32_t TMain::MeasurementProgressColour(double progress) {
    // Progress of 1% or less, and NaN, which fails every comparison, give the idle colour.
    // Progress above 1 is capped at 1.
    if (!(progress > 0.01))
        return MEASUREMENT_IDLE_COLOUR;
    const double p = std::min(progress, 1.0);
    // In the first half, green rises from 116 towards 220 while red stays 255 and blue 101. At p =
    // 0.25 the colour is rgb(255, 168, 101).
    if (p < 0.5)
        return rgb(255, 116 + 208 * p, 101);
    // The second half starts where the first ends, at (255, 220, 101), and reaches (89, 255, 91)
    // at p = 1. At p = 0.75, b = 0.5 gives rgb(172, 237, 96) after truncation.
    const double b = (p - 0.5) * 2;
    return rgb(255 - 166 * b, 220 + 35 * b, 101 - 10 * b);
}

void TMain::UpdateViewLabelsTimerTimer() {
    vRefreshRunButton();
    TQZTool& tool = m_controller->tool();
    // One time stamp is used for both labels and for the progress, so they agree with each other.
    const int64_t now = plat::clock().nowUnix();
    SurveyTimeLabel->setText(qs(tool.sGetSurveyTime(now)));
    MeasurementTimePanel->setText(qs(tool.sGetMeasurementTime(now)));
    // Unchanged colours and lines are left alone: the refresh runs every
    // second, idle or not, and a repaint costs more than the comparison.
    const QColor progress = colourOf(MeasurementProgressColour(tool.dGetMeasurementProgress(now)));
    if (MeasurementTimePanel->palette().color(QPalette::Window) != progress) {
        QPalette palette = MeasurementTimePanel->palette();
        palette.setColor(QPalette::Window, progress);
        MeasurementTimePanel->setPalette(palette);
    }
    vRefreshToolDetails();
    // The first-connection defaults wait until the tool has reported its details.
    if (!m_firstConnectionDefaultsApplied && tool.bHasToolDetails())
        vApplyFirstConnectionDefaults();
}

void TMain::vRefreshToolDetails() {
    const TQZTool& tool = m_controller->tool();
    QStringList lines;
    for (const std::string& line :
         {tool.sGetSerialNumber(), "v" + tool.sGetFirmwareVersion() + " r" + tool.sGetHardwareVersion(),
          "Flags: " + tool.sGetSystemFlags(),
          "Cal Date: " + TReportGenerator::sGetCalDateText(tool.GetCalibration()),
          "Batt: " + tool.sGetSystemVoltage(1) + ", Curr: " + tool.sGetCurrent(1)})
        lines << qs(line);
    // The list is rebuilt only when the count or any line differs, so an unchanged tool leaves the
    // list alone.
    bool same = ToolDetailsList->count() == lines.size();
    for (int i = 0; same && i < lines.size(); ++i)
        same = ToolDetailsList->item(i)->text() == lines[i];
    if (same)
        return;
    ToolDetailsList->clear();
    ToolDetailsList->addItems(lines);
}

void TMain::vApplyFirstConnectionDefaults() {
    // Once per run, whatever follows: a failure below is reported once, not
    // at every tick of the timer.
    m_firstConnectionDefaultsApplied = true;
    TSettingsManager& settings = m_controller->settingsManager();
    TQZTool& tool = m_controller->tool();
    // A survey name is made only when none is set, from a date-time stamp, the serial number and "
    // Kolvex".
    if (settings.OptionSettings->sGetSurveyName().empty()) {
        // The serial number comes from the tool: only its safe form may
        // become part of a file name.
        const std::string stamp =
            plat::formatDateTime("yy-mm-dd hhmm", plat::localTime(plat::clock().nowUnix()));
        settings.OptionSettings->vSetSurveyName(stamp + " " + sSafeFileName(tool.sGetSerialNumber()) +
                                                " Kolvex");
    }
    // These survey and timer values are set on the first connection, whatever the settings held
    // before.
    settings.SurveySettings->bSetMaxReadings(50);
    settings.SurveySettings->bSetMinRestTime(30);
    settings.TimerSettings->vSetTimers(60, false, 60, false, false);
    try {
        // A failure to set the output folder is logged and shown, and does not stop the window.
        m_controller->stickySettings().vApplyOutputDirectory();
    } catch (const std::exception& e) {
        const std::string text = std::string("Output folder not set: ") + e.what();
        vLogError(text, __LINE__);
        vShowStatus(text);
    }
}

// ---------------------------------------------------------------- keys, drops, clicks

bool TMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyRelease: {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers();
        const bool toggle = (mods & Qt::ControlModifier) && (mods & Qt::ShiftModifier) &&
                            (key->key() == Qt::Key_C || key->key() == Qt::Key_I);
        // The key must come from a widget of this window, not from another top-level window, and
        // auto-repeats are ignored so a held chord toggles once. A handled chord is consumed.
        if (widget && widget->window() == this && toggle && !key->isAutoRepeat()) {
            FormKeyUp(key->key(), mods);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == ActiveDirGroupBox) {
            ActiveDirGroupBoxDblClick();
            return true;
        }
        if (watched == ToolGroupBox) {
            ToolGroupBoxDblClick();
            return true;
        }
        // A double-click on the bar or on any of its panels opens the expert settings.
        if (watched == statusBar() ||
            std::find(StatusPanels.begin(), StatusPanels.end(), watched) != StatusPanels.end()) {
            StatusBarDblClick();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMain::FormKeyUp(int key, Qt::KeyboardModifiers modifiers) {
    // The chord is checked again so the method can also be called directly. Lower-case character
    // codes are accepted as well as the Qt key codes.
    if (!(modifiers & Qt::ControlModifier) || !(modifiers & Qt::ShiftModifier))
        return;
    if (key == Qt::Key_C || key == 'c')
        CalRigSetupAction->trigger();
    else if (key == Qt::Key_I || key == 'i')
        AdvancedActionsAction->trigger();
}

void TMain::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMain::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths;
    // Only local files are kept; other URLs are dropped without a message.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    vLoadDroppedFiles(paths);
}

void TMain::vLoadDroppedFiles(const std::vector<std::string>& paths) {
    // Each file is loaded on its own: one that does not load is skipped and the rest still load.
    // Every file that loads refreshes the check views and the window.
    for (const std::string& path : paths) {
        if (!m_commands->bLoadCheckFile(path))
            continue;
        m_checkPresenter->vRefresh();
        vRefreshView();
    }
}

void TMain::StatusBarDblClick() {
    m_controller->settingsPresenter().bShowExpertSettings();
}

void TMain::ConnectToolBtnClick() {
    m_controller->vConfigureConnection();
}

void TMain::SettingsBtnClick() {
    // The window refreshes only when bShowSettings returns true.
    if (m_controller->settingsPresenter().bShowSettings())
        vRefreshView();
}

void TMain::PopupMenuButtonExecute(QObject* sender) {
    // The menu is chosen by the sender. An unknown sender, or one that is not a widget, opens
    // nothing; otherwise the menu pops up at the button's top-left corner.
    QMenu* menu = nullptr;
    if (sender == DataManagementButton)
        menu = DataManagementPopupMenu;
    else if (sender == ToolActionsButton)
        menu = ToolsPopupMenu;
    auto* button = qobject_cast<QWidget*>(sender);
    if (!menu || !button)
        return;
    menu->popup(button->mapToGlobal(QPoint(0, 0)));
}

void TMain::ViewAllStationsBtnClick() {
    if (!m_allStations)
        return;
    // Refreshed before it is shown, then raised and activated, so a window that is already open
    // comes to the front.
    m_allStations->vRefresh();
    m_allStations->show();
    m_allStations->raise();
    m_allStations->activateWindow();
}

void TMain::vSetAdvancedActionsShown(bool shown) {
    // With the tabs hidden only the basic page is reachable.
    DirectionActionsPageControl->tabBar()->setVisible(shown);
    DirectionActionsPageControl->setCurrentWidget(DirectionBasicActionsTabSheet);
    // The update button is shown and hidden together with the tabs, so the editors can only be
    // written back while the advanced actions are shown.
    UpdateDirBtn->setVisible(shown);
}

void TMain::AdvancedActionsActionExecute() {
    // isVisibleTo(this) reads the tab bar's own state, whether or not the window itself is shown
    // yet.
    vSetAdvancedActionsShown(!DirectionActionsPageControl->tabBar()->isVisibleTo(this));
}

void TMain::ActiveDirGroupBoxDblClick() {
    // Goes through the action, so the double-click and the key chord share one path.
    AdvancedActionsAction->trigger();
}

void TMain::ToolGroupBoxDblClick() {
    CalRigSetupAction->trigger();
}

void TMain::CalRigSetupActionExecute() {
    // The panel is toggled even when storing its state fails; that failure is only logged.
    const bool shown = !CalRigPanel->isVisibleTo(this);
    CalRigPanel->setVisible(shown);
    try {
        m_controller->stickySettings().vWriteBool(SHOW_RIG_KEY, shown);
    } catch (const std::exception& e) {
        vLogError(std::string("Rig panel state not kept: ") + e.what(), __LINE__);
    }
}

// ---------------------------------------------------------------- check run and data

bool TMain::bIsRunning() const {
    // Without a check run, nothing counts as running.
    return m_checkRun && m_checkRun->bIsRunning();
}

void TMain::MeasurementsButtonClick() {
    // A click during a run asks it to stop. Without a run object, only a message is shown.
    // Otherwise the stop flag is cleared and a new run starts.
    if (bIsRunning()) {
        m_stopRequested = true;
        vShowStatus(STOP_REQUESTED_TEXT);
        m_checkRun->vRequestStop();
        return;
    }
    if (!m_checkRun) {
        vShowStatus(RUN_NOT_AVAILABLE_TEXT);
        return;
    }
    m_stopRequested = false;
    m_checkRun->vStart();
    vRefreshRunButton();
}

void TMain::vRunEnded() {
    vRefreshRunButton();
    // A close asked for during the run happens now that its outputs are
    // written (not from inside the run's own call).
    if (m_closeAfterRun)
        QTimer::singleShot(0, this, [this] { close(); });
}

const TKolvexThresholds& TMain::thresholds() {
    return m_kolvexSettings->GetThresholds();
}

void TMain::vRefreshAllStations() {
    if (m_allStations)
        m_allStations->vRefresh();
}

// The data commands are the check commands'; a failure is logged and shown
// in a box, and the window goes on.

void TMain::ExportDataActionExecute() {
    vGuarded("Raw data not exported", [this] { m_commands->ExportDataActionExecute(); });
}

void TMain::LoadDirDataButtonClick() {
    vGuarded("Data not loaded", [this] { m_commands->LoadDirDataButtonClick(); });
}

void TMain::SaveDataItemClick() {
    vGuarded("Data not saved", [this] { m_commands->SaveDataItemClick(); });
}

void TMain::DirectionsLoadActionExecute() {
    vGuarded("Directions not loaded", [this] { m_commands->DirectionsLoadActionExecute(); });
}

void TMain::DirectionsSaveActionExecute() {
    vGuarded("Directions not saved", [this] { m_commands->DirectionsSaveActionExecute(); });
}

void TMain::DirectionsLoadCsvActionExecute() {
    vGuarded("Directions not read", [this] { m_commands->DirectionsLoadCsvActionExecute(); });
}

void TMain::UpdateDirBtnClick() {
    vGuarded("Direction not updated", [this] { m_commands->UpdateDirBtnClick(); });
}

void TMain::ResultsButtonClick() {
    vGuarded("Results not shown", [this] { m_commands->ResultsButtonClick(); });
}

void TMain::ManualCalRigButtonClick() {
    vGuarded("Manual control not opened", [this] { m_commands->ManualCalRigButtonClick(); });
}

// Only std::exception is caught: the error is logged with the step's text and shown in an error
// box captioned with the application name. Any other exception passes on.
void TMain::vGuarded(const char* what, const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        vLogError(std::string(what) + ": " + e.what(), __LINE__);
        plat::dialogs().messageBox(std::string(what) + ".\r\n\r\n" + e.what(), messageCaption(),
                                   plat::MB_OK | plat::MB_ICONERROR);
    }
}

void TMain::vLogError(const std::string& text, int line) {
    // Without a controller or a log, the error is not written anywhere.
    if (m_controller)
        if (TLogFile* log = m_controller->pGetLog())
            log->vLogError(text, SOURCE, line);
}
