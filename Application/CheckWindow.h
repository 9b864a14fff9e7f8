#pragma once
// What the check run, its collection workers and the data commands need of
// the main window: the controller and the presenters it owns, the check
// thresholds, the directions list, a parent for the windows they open and
// two redraws. The main window implements it; tests give a small window of
// their own.
//
// Everything here is called on the GUI thread; the objects handed out
// outlive the run and the commands that use them.

class IGyroToolPresenter;
class QListWidget;
class QWidget;
class TCalRigPresenter;
class TKolvexPresenter;
class TKolvexThresholds;

class ICheckWindow {
public:
    virtual ~ICheckWindow() = default;

    virtual IGyroToolPresenter& controller() = 0;
    virtual TKolvexPresenter& checkPresenter() = 0;
    virtual TCalRigPresenter& rigPresenter() = 0;
    virtual const TKolvexThresholds& thresholds() = 0;
    /// The list whose selected item is the current direction.
    virtual QListWidget* directionsList() = 0;
    /// The parent of the windows the run and the commands open (may be null).
    virtual QWidget* dialogParent() = 0;
    /// Redraws the whole main window (after data were loaded, and when a
    /// run starts or ends, so the run button follows at once).
    virtual void vRefreshView() = 0;
    /// Redraws the all-stations window after a shot.
    virtual void vRefreshAllStations() = 0;
};
