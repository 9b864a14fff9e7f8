#pragma once
// The presenters of the windows' tool commands. A window hands its actions
// to a presenter, which sets their handlers, and at every refresh their
// captions and enabled states from the tool's state and the settings; when
// the operator executes one, the presenter queues the matching request on
// the tool thread. Nothing here talks to the tool itself.
//
// TActionsPresenter keeps the controller's objects. The tool thread is
// asked of the controller each time it is needed: it is gone once the
// controller has exited, and a command executed after that queues nothing.
//
// TWirelineActionsPresenter drives the five commands of a wireline survey:
// start/stop survey, start/stop north-seeking measurement, last
// north-seeking result, accelerometer update and continuous gyro update.
// The main window owns one.
//
// GUI thread (handlers and the main window's refresh).

#include <memory>

#include "DeviceLibrary/Presenters/ActionControl.h"

class IGyroToolPresenter;
class TQZThreadPresenter;
class TQZTool;
class TSettingsManager;

class TActionsPresenter {
public:
    /// The controller outlives the presenter.
    explicit TActionsPresenter(IGyroToolPresenter& controller);

protected:
    /// The controller's tool thread; null once the controller has exited.
    TQZThreadPresenter* pToolThread() const;

    TQZTool& m_tool;
    IGyroToolPresenter& m_controller;
    TSettingsManager& m_settings;
};

class TWirelineActionsPresenter : public TActionsPresenter {
public:
    static constexpr const char* START_SURVEY = "Start Wireline Survey";
    static constexpr const char* STOP_SURVEY = "Stop Wireline Survey";
    static constexpr const char* START_MEASUREMENT = "Start NS Measurement";
    static constexpr const char* STOP_MEASUREMENT = "Stop NS Measurement";
    static constexpr const char* LAST_NORTH_SEEKING = "Get Last NorthSeeking";
    static constexpr const char* NOT_AVAILABLE = "N/A";
    static constexpr const char* ACCEL_UPDATE = "Get Accel Update";
    static constexpr const char* CONT_GYRO_UPDATE = "Cont Gyro Update";

    /// The five bound actions, in this order. The presenter keeps the
    /// adapters; the actions themselves belong to the window.
    struct TWirelineSurveyActions {
        std::shared_ptr<IActionControl> survey;
        std::shared_ptr<IActionControl> measurement;
        std::shared_ptr<IActionControl> lastNorthSeeking;
        std::shared_ptr<IActionControl> accelUpdate;
        std::shared_ptr<IActionControl> contGyroUpdate;
    };

    explicit TWirelineActionsPresenter(IGyroToolPresenter& controller);
    /// Takes its handlers off the bound actions (the actions stay).
    ~TWirelineActionsPresenter();
    TWirelineActionsPresenter(const TWirelineActionsPresenter&) = delete;
    TWirelineActionsPresenter& operator=(const TWirelineActionsPresenter&) = delete;

    /// Binds the five actions (replacing earlier ones) and sets their
    /// handlers. None may be null.
    void vSetActions(std::shared_ptr<IActionControl> survey, std::shared_ptr<IActionControl> measurement,
                     std::shared_ptr<IActionControl> lastNorthSeeking,
                     std::shared_ptr<IActionControl> accelUpdate,
                     std::shared_ptr<IActionControl> contGyroUpdate);
    /// Captions, enabled states and tags from the tool's state; nothing
    /// before vSetActions.
    void vUpdate();

private:
    void vSurveyExecute();
    void vMeasurementExecute();
    void vLastNorthSeekingExecute();
    void vAccelUpdateExecute();
    void vContGyroUpdateExecute();
    void vClearHandlers();

    std::unique_ptr<TWirelineSurveyActions> m_actions;
};
