/*
 * Builds and runs the tool thread's status window. vBuild stacks four category panels with no
 * margins, so the window's height is the sum of theirs; the constructor then sizes the window and
 * hands the empty connection panel to a connection presenter. Non-spontaneous show and hide events
 * start and stop a one-second timer. Its handler, DisplayTimerTimer, copies the modem state, the
 * tool's readings and the offsets into the labels and refreshes the presenter. A small handle
 * class lets the tool thread free the window from any thread.
 */
#include "DeviceLibrary/Forms/StatusDisplay.h"
#include "Platform/Qt/QtText.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionPresenter.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/OffsetSettings.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Forms/CategoryPanel.h"
#include "DeviceLibrary/Forms/ConnectionPanel.h"
#include "DeviceLibrary/Forms/FormColours.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/Public/ModemState.h"
#include "DeviceLibrary/QZCommunicators/QZToolThread.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/Support/SaveFormState.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Qt/QtFormBounds.h"
#include "Platform/Qt/QtTimer.h"

namespace {

using plat::qt::qs;

constexpr uint32_t clRed = 0x000000FF;
constexpr uint32_t clWhite = 0x00FFFFFF;
// Nearly as tall as the window is wide: the display then puts the two lists
// side by side at nearly half the width each.
constexpr int kConnectionPanelHeight = 260;

/// A value label: sunken, wide enough for its longest text.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel("-", parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(140);
    // Without background fill the Window colour set by vSetHighlight would not be painted, and the
    // red highlight would not show.
    label->setAutoFillBackground(true);
    // Starts each label with the unhighlighted colours, the same ones a refresh gives it once a
    // condition stops holding.
    TStatusDisplay::vSetHighlight(label, false);
    return label;
}

/// Frees the status window as pCreateForToolThread says.
class TStatusDisplayHandle : public IToolWindowHandle {
public:
    explicit TStatusDisplayHandle(TStatusDisplay* window) : m_window(window) {}
    ~TStatusDisplayHandle() override {
        // The QPointer is null once the window has been freed by other means, so the handle never
        // frees it twice.
        if (!m_window)
            return;
        // Off the GUI thread the window is not deleted directly; deleteLater leaves the delete to
        // the event loop of the window's thread.
        if (plat::GuiDispatcher::instance().isGuiThread())
            delete m_window.data();
        else
            m_window->deleteLater();
    }

private:
    QPointer<TStatusDisplay> m_window;
};

} // namespace

std::unique_ptr<IToolWindowHandle> TStatusDisplay::pCreateForToolThread(TQZToolThread& toolThread,
                                                                        QPointer<TStatusDisplay>* made) {
    // Precondition: the thread has an active connection whose state has a modem communicator,
    // since all three are dereferenced here.
    TSettingsManager& settings = toolThread.settingsManager();
    TActiveConnection& connection = *toolThread.pGetActiveConnection();
    TModemState& modems = *connection.pGetState()->pGetModemCommunicator();
    // The window has no parent and is not shown here, so the returned handle is what frees it.
    // made only watches it.
    auto* window =
        new TStatusDisplay(settings.OptionSettings->sGetDataFolder(), *settings.DisplaySettings, connection,
                           toolThread.qzTool(), &toolThread, modems, *settings.OffsetSettings);
    if (made)
        *made = window;
    return std::make_unique<TStatusDisplayHandle>(window);
}

TStatusDisplay::TStatusDisplay(const std::string& dataFolder, TDisplaySettingsEx& displaySettings,
                               TActiveConnection& connection, TQZTool& tool, TQZToolThread* toolThread,
                               TModemState& modems, TOffsetSettings& offsets, QWidget* parent,
                               std::unique_ptr<plat::ITimer> timer)
    : QWidget(parent), m_displaySettings(displaySettings), m_tool(tool), m_toolThread(toolThread),
      m_modems(modems), m_offsets(offsets), m_timer(std::move(timer)) {
    // A caller's timer is used as given, else a Qt timer. It is disabled before its handler is
    // set, and it starts only in FormShow.
    if (!m_timer)
        m_timer = std::make_unique<plat::qt::QtTimer>();
    m_timer->setEnabled(false);
    m_timer->setInterval(DISPLAY_INTERVAL_MS);
    m_timer->setHandler([this] { DisplayTimerTimer(); });
    // vBuild must come before the code below: iPanelsHeight reads the four panels, and the
    // presenter is given ConnectionPanel.
    vBuild();

    // The saved position comes back; the size stays the design's.
    m_bounds = std::make_unique<plat::qt::QtFormBounds>(this);
    m_formState = std::make_unique<TSaveFormState>(*m_bounds, dataFolder);
    resize(DESIGN_WIDTH, iPanelsHeight());

    m_connectionPresenter = std::make_unique<TConnectionPresenter>(connection, tool);
    m_connectionPresenter->vCreateDisplay(std::make_unique<TConnectionPanel>(ConnectionPanel));
}

TStatusDisplay::~TStatusDisplay() {
    // The timer stops and loses its handler first, so no tick reaches a half-freed window.
    m_timer->setEnabled(false);
    m_timer->setHandler({});
    // These are freed here rather than with the members, so the connection display and the writing
    // of the bounds both run while the window and its child widgets still exist. Qt frees the
    // children only in the base destructors, after this body.
    m_connectionPresenter.reset();
    m_formState.reset();
}

void TStatusDisplay::vBuild() {
    setObjectName(NAME);
    setWindowTitle(NAME);
    // With Qt::CustomizeWindowHint, only the listed hints show: a title bar with a close button,
    // and no minimise or maximise buttons.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    // No margins or spacing, so the sum of the panel heights in iPanelsHeight is the whole window
    // height.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Connection: the connection presenter fills the empty panel.
    ConnectionCategory = new TCategoryPanel("Connection", this);
    auto* connectionLayout = new QVBoxLayout(ConnectionCategory->body());
    connectionLayout->setContentsMargins(2, 2, 2, 2);
    ConnectionPanel = new QWidget(ConnectionCategory->body());
    ConnectionPanel->setObjectName("ConnectionPanel");
    ConnectionPanel->setMinimumHeight(kConnectionPanelHeight);
    connectionLayout->addWidget(ConnectionPanel);

    // Tool System: the voltages, then temperature and current.
    ToolSystemCategory = new TCategoryPanel("Tool System", this);
    auto* toolLayout = new QVBoxLayout(ToolSystemCategory->body());
    auto* voltages = new QGroupBox("Voltages", ToolSystemCategory->body());
    auto* voltageForm = new QFormLayout(voltages);
    SystemVoltageLabel = valueLabel(voltages, "SystemVoltageLabel");
    BatteryVoltageLabel = valueLabel(voltages, "BatteryVoltageLabel");
    ExternalVoltageLabel = valueLabel(voltages, "ExternalVoltageLabel");
    voltageForm->addRow("System", SystemVoltageLabel);
    voltageForm->addRow("Battery", BatteryVoltageLabel);
    voltageForm->addRow("External", ExternalVoltageLabel);
    toolLayout->addWidget(voltages);
    auto* toolForm = new QFormLayout();
    ToolTemperatureLabel = valueLabel(ToolSystemCategory->body(), "ToolTemperatureLabel");
    CurrentLabel = valueLabel(ToolSystemCategory->body(), "CurrentLabel");
    toolForm->addRow("Temperature", ToolTemperatureLabel);
    toolForm->addRow("Current", CurrentLabel);
    toolLayout->addLayout(toolForm);
    UpdateVoltagesBtn = new QPushButton("Update Voltages", ToolSystemCategory->body());
    toolLayout->addWidget(UpdateVoltagesBtn, 0, Qt::AlignRight);
    QObject::connect(UpdateVoltagesBtn, &QPushButton::clicked, this, [this] { UpdateVoltagesBtnClick(); });

    // Offsets.
    OffsetsCategory = new TCategoryPanel("Offsets", this);
    auto* offsetForm = new QFormLayout(OffsetsCategory->body());
    ToolFaceOffsetLabel = valueLabel(OffsetsCategory->body(), "ToolFaceOffsetLabel");
    GridAzimuthOffsetLabel = valueLabel(OffsetsCategory->body(), "GridAzimuthOffsetLabel");
    DeclinationOffsetLabel = valueLabel(OffsetsCategory->body(), "DeclinationOffsetLabel");
    offsetForm->addRow("Tool Face", ToolFaceOffsetLabel);
    offsetForm->addRow("Grid Azimuth", GridAzimuthOffsetLabel);
    offsetForm->addRow("Declination", DeclinationOffsetLabel);

    // Wireline Modem: uphole and downhole values side by side in one text.
    ModemCategory = new TCategoryPanel("Wireline Modem", this);
    auto* modemForm = new QFormLayout(ModemCategory->body());
    QWidget* modemBody = ModemCategory->body();
    ModemFirmwareLabel = valueLabel(modemBody, "ModemFirmwareLabel");
    ModemHardwareLabel = valueLabel(modemBody, "ModemHardwareLabel");
    ModemTemperatureLabel = valueLabel(modemBody, "ModemTemperatureLabel");
    LineStatusLabel = valueLabel(modemBody, "LineStatusLabel");
    LinePowerLabel = valueLabel(modemBody, "LinePowerLabel");
    ToolPowerLabel = valueLabel(modemBody, "ToolPowerLabel");
    UHSerialNumberLabel = valueLabel(modemBody, "UHSerialNumberLabel");
    DHSerialNumberLabel = valueLabel(modemBody, "DHSerialNumberLabel");
    // The two serial labels share one row, so each takes 68 instead of 140; together they fill
    // about the width of one value label.
    UHSerialNumberLabel->setMinimumWidth(68);
    DHSerialNumberLabel->setMinimumWidth(68);
    modemForm->addRow("Firmware", ModemFirmwareLabel);
    modemForm->addRow("Hardware", ModemHardwareLabel);
    modemForm->addRow("Temperature", ModemTemperatureLabel);
    modemForm->addRow("Line Status", LineStatusLabel);
    modemForm->addRow("Line Power", LinePowerLabel);
    modemForm->addRow("Tool Power", ToolPowerLabel);
    auto* serials = new QHBoxLayout();
    serials->addWidget(UHSerialNumberLabel);
    serials->addWidget(DHSerialNumberLabel);
    modemForm->addRow("Serial Numbers", serials);

    for (TCategoryPanel* panel : {ConnectionCategory, ToolSystemCategory, OffsetsCategory, ModemCategory}) {
        layout->addWidget(panel);
        // Each panel takes its content height at build time, before the constructor sizes the
        // window from those heights.
        panel->fitHeight();
        // CategoryPanelCollapse and CategoryPanelExpand: both fit the height.
        panel->setFoldHandlers([this] { vFitHeight(); }, [this] { vFitHeight(); });
    }
}

int TStatusDisplay::iPanelsHeight() const {
    // Example: panels of 280, 150, 100 and 210 pixels give a window height of 740.
    int height = 0;
    for (const TCategoryPanel* panel :
         {ConnectionCategory, ToolSystemCategory, OffsetsCategory, ModemCategory})
        height += panel->panelHeight();
    return height;
}

void TStatusDisplay::vFitHeight() {
    // The panels first: their contents' sizes are final only once the
    // window is polished for the screen.
    for (TCategoryPanel* panel : {ConnectionCategory, ToolSystemCategory, OffsetsCategory, ModemCategory})
        panel->fitHeight();
    // The window's least size follows the panels only once its layout has
    // taken their new heights.
    layout()->activate();
    resize(width(), iPanelsHeight());
}

void TStatusDisplay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising, so
    // only show() calls refresh and start the timer.
    if (!event->spontaneous())
        FormShow();
}

void TStatusDisplay::hideEvent(QHideEvent* event) {
    // The timer stops before the base class hides the widget. As with showing, a hide from the
    // window system leaves the timer running.
    if (!event->spontaneous())
        FormHide();
    QWidget::hideEvent(event);
}

void TStatusDisplay::FormShow() {
    vFitHeight();
    // One refresh before the timer starts fills the labels at once, instead of leaving "-" for the
    // first 1000 ms.
    DisplayTimerTimer();
    m_timer->setEnabled(true);
}

void TStatusDisplay::FormHide() {
    m_timer->setEnabled(false);
}

void TStatusDisplay::DisplayTimerTimer() {
    // The unit choice is read once, so every temperature in one refresh uses the same units.
    const bool metric = m_displaySettings.bMetricUnits();

    ModemFirmwareLabel->setText(qs(m_modems.sGetFirmwareVersions()));
    ModemHardwareLabel->setText(qs(m_modems.sGetHardwareVersions()));
    ModemTemperatureLabel->setText(qs(m_modems.sGetTemperatures(metric)));
    LineStatusLabel->setText(qs(m_modems.sGetLineState()));
    LinePowerLabel->setText(qs(m_modems.sGetVoltageRatio()));
    ToolPowerLabel->setText(qs(m_modems.sGetToolPower()));
    UHSerialNumberLabel->setText(qs(m_modems.sGetUHSerialNumber()));
    DHSerialNumberLabel->setText(qs(m_modems.sGetDHSerialNumber()));

    SystemVoltageLabel->setText(qs(m_tool.sGetSystemVoltage(2)));
    // Highlights are recomputed on every tick, so a label loses its red as soon as the tool stops
    // reporting the condition.
    vSetHighlight(SystemVoltageLabel, m_tool.bIsVoltageLow());
    BatteryVoltageLabel->setText(qs(m_tool.sGetBatteryVoltage(2)));
    ExternalVoltageLabel->setText(qs(m_tool.sGetExternalVoltage(2)));
    ToolTemperatureLabel->setText(
        qs(m_tool.sGetTemperature(metric, 1) + m_displaySettings.sGetTemperatureUnit()));
    vSetHighlight(ToolTemperatureLabel, m_tool.bIsTemperatureHigh());
    CurrentLabel->setText(qs(m_tool.sGetCurrent(2)));

    ToolFaceOffsetLabel->setText(qs(m_offsets.ToolFaceOffset.sGetValueText()));
    GridAzimuthOffsetLabel->setText(qs(m_offsets.AzimuthOffset.sGetValueText()));
    DeclinationOffsetLabel->setText(qs(m_offsets.InclinationOffset.sGetValueText()));

    // The presenter is refreshed on the same tick, so the connection panel keeps pace with the
    // other values.
    m_connectionPresenter->vRefreshSynchronized();
}

void TStatusDisplay::UpdateVoltagesBtnClick() {
    if (m_toolThread)
        m_toolThread->vUpdateToolVoltages();
}

void TStatusDisplay::vSetHighlight(QLabel* label, bool highlighted) {
    // The unhighlighted colours come from the application palette for the label, not its current
    // palette, so an earlier red is fully undone.
    QPalette palette = label->palette();
    const QPalette standard = QApplication::palette(label);
    // Window and WindowText are the filled label's background and text. Unhighlighted, they take
    // the standard Base and Text colours.
    palette.setColor(QPalette::Window, highlighted ? forms::toQColor(clRed) : standard.color(QPalette::Base));
    palette.setColor(QPalette::WindowText,
                     highlighted ? forms::toQColor(clWhite) : standard.color(QPalette::Text));
    label->setPalette(palette);
}
