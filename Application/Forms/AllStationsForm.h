#pragma once
// The "AllStations" window: every north-seeking station of the collected
// data in the device library's station grid, with "Add Station" to include
// the selected station in the current check direction, "Done" to hide the
// window and a hidden "Clear All Data" (shown and hidden again by a
// double-click on the button panel) that empties the collected data.
//
// Made once by the main window, which owns it, binds it and shows it
// modeless as often as asked; the collection worker refreshes it through
// the GUI thread. GUI thread only. The controller and the check presenter
// outlive the window.

#include <QDialog>
#include <memory>

class IGyroToolPresenter;
class QPushButton;
class QWidget;
class TKolvexPresenter;
class TNorthSeekingGridPresenter;

namespace plat::qt {
class QtStringGrid;
}

class TAllStations : public QDialog {
public:
    explicit TAllStations(QWidget* owner);
    /// Frees the grid presenter before the grid.
    ~TAllStations() override;

    /// Keeps both and puts the station grid over the controller's collected
    /// data and settings (once, by the main window).
    void vBind(IGyroToolPresenter& controller, TKolvexPresenter& checkPresenter);
    /// Rebuilds every row of the grid; nothing before vBind.
    void vRefresh();

    void AddStationClick();
    void ClearAllStationsClick();
    void CommandButtonsGridPanelDblClick();
    void DoneBtnClick();

    plat::qt::QtStringGrid* AllStationsGrid = nullptr;
    QWidget* CommandButtonsGridPanel = nullptr;
    QPushButton* AddStation = nullptr;
    QPushButton* ClearAllStations = nullptr;
    QPushButton* DoneBtn = nullptr;

    TNorthSeekingGridPresenter* pGetGridPresenter() const { return m_gridPresenter.get(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TKolvexPresenter* m_checkPresenter = nullptr;
    IGyroToolPresenter* m_controller = nullptr;
    std::unique_ptr<TNorthSeekingGridPresenter> m_gridPresenter;
};
