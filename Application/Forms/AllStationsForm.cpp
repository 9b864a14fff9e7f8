/*
 * A non-modal window showing every collected station in a grid filled by a north-seeking grid
 * presenter. vBind must be called before vRefresh or Add Station do anything, and Clear All Data
 * needs it too. Add Station includes the selected station in the check and moves the selection on;
 * Clear All Data stays hidden until the button panel is double-clicked, then clears the collected
 * data and posts a view update; Done only hides the window.
 */
#include "Application/Forms/AllStationsForm.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "Platform/Qt/QtStringGrid.h"

TAllStations::TAllStations(QWidget* owner) : QDialog(owner) {
    setObjectName("AllStations");
    setWindowTitle("AllStations");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    // Non-modal, so the main window stays usable while the list is open.
    setModal(false);
    resize(1100, 560);
    auto* layout = new QVBoxLayout(this);
    AllStationsGrid = new plat::qt::QtStringGrid(this);
    AllStationsGrid->setObjectName("AllStationsGrid");
    layout->addWidget(AllStationsGrid, 1);

    CommandButtonsGridPanel = new QWidget(this);
    CommandButtonsGridPanel->setObjectName("CommandButtonsGridPanel");
    auto* buttons = new QGridLayout(CommandButtonsGridPanel);
    AddStation = new QPushButton("Add Station", CommandButtonsGridPanel);
    AddStation->setObjectName("AddStation");
    ClearAllStations = new QPushButton("Clear All Data", CommandButtonsGridPanel);
    ClearAllStations->setObjectName("ClearAllStations");
    ClearAllStations->setVisible(false);
    DoneBtn = new QPushButton("Done", CommandButtonsGridPanel);
    DoneBtn->setObjectName("DoneBtn");
    int column = 0;
    for (QPushButton* button : {AddStation, ClearAllStations, DoneBtn}) {
        // Without auto-default, Enter in the grid presses none of the buttons.
        button->setAutoDefault(false);
        buttons->addWidget(button, 0, column);
        buttons->setColumnStretch(column++, 1);
    }
    layout->addWidget(CommandButtonsGridPanel);
    // The filter catches the panel's double-click, which shows or hides Clear All Data.
    CommandButtonsGridPanel->installEventFilter(this);

    connect(AddStation, &QPushButton::clicked, this, [this] { AddStationClick(); });
    connect(ClearAllStations, &QPushButton::clicked, this, [this] { ClearAllStationsClick(); });
    connect(DoneBtn, &QPushButton::clicked, this, [this] { DoneBtnClick(); });
}

TAllStations::~TAllStations() {
    // Released before QDialog's destructor deletes the grid the presenter refers to.
    m_gridPresenter.reset();
}

bool TAllStations::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CommandButtonsGridPanel && event->type() == QEvent::MouseButtonDblClick) {
        CommandButtonsGridPanelDblClick();
        // Consumed, so the double-click goes no further.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAllStations::vBind(IGyroToolPresenter& controller, TKolvexPresenter& checkPresenter) {
    m_controller = &controller;
    m_checkPresenter = &checkPresenter;
    // A second bind replaces the presenter and rebinds it to the same grid.
    m_gridPresenter = std::make_unique<TNorthSeekingGridPresenter>(
        *AllStationsGrid, controller.collectedData(), controller.settingsManager());
}

void TAllStations::vRefresh() {
    if (m_gridPresenter)
        m_gridPresenter->vRefresh(true);
}

void TAllStations::AddStationClick() {
    if (!m_gridPresenter || !m_checkPresenter)
        return;
    const int index = m_gridPresenter->iSelectedIndex();
    // A negative index means no row is selected; nothing is included.
    if (index < 0)
        return;
    m_checkPresenter->vIncludeStation(index);
    // On to the next station; after the last one, back to the first.
    plat::IStringGrid& grid = *AllStationsGrid;
    // Example: with one fixed row, five rows and row 4 selected, the next selection is row 1, the
    // first data row.
    const int next = grid.row() + 1 < grid.rowCount() ? grid.row() + 1 : grid.fixedRows();
    grid.selectRows(next, 1);
}

void TAllStations::ClearAllStationsClick() {
    if (!m_controller)
        return;
    m_controller->collectedData().vClear();
    // The data are cleared directly; the posted action has the views redrawn.
    m_controller->vPostAction(PA_UPDATE_VIEWS);
}

void TAllStations::CommandButtonsGridPanelDblClick() {
    // isVisibleTo(this) reads the button's own state, so the toggle works while the window is
    // hidden too.
    ClearAllStations->setVisible(!ClearAllStations->isVisibleTo(this));
}

void TAllStations::DoneBtnClick() {
    // Hidden, not closed, so the window and its binding stay for the next showing.
    hide();
}
