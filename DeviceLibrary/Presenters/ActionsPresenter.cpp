/*
 * Drives the five wireline operator commands of a window from the tool state. vUpdate sets each
 * command's caption, tag and enabled state, and the handlers bound by vSetActions pass the
 * operator's choice to the tool thread. The survey and measurement handlers read the tag written
 * by vUpdate to choose between start and stop, so vUpdate has to run after a state change for
 * those commands to act on it. Every handler returns at once while the controller has no tool
 * thread.
 */
#include "DeviceLibrary/Presenters/ActionsPresenter.h"

#include <stdexcept>

#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"

TActionsPresenter::TActionsPresenter(IGyroToolPresenter& controller)
    : m_tool(controller.tool()), m_controller(controller), m_settings(controller.settingsManager()) {}

TQZThreadPresenter* TActionsPresenter::pToolThread() const {
    return m_controller.pGetToolThread();
}

TWirelineActionsPresenter::TWirelineActionsPresenter(IGyroToolPresenter& controller)
    : TActionsPresenter(controller) {}

TWirelineActionsPresenter::~TWirelineActionsPresenter() {
    vClearHandlers();
}

// The handlers capture this, so they are emptied when the actions are replaced or the presenter is
// destroyed. With no actions set there is nothing to clear.
void TWirelineActionsPresenter::vClearHandlers() {
    if (!m_actions)
        return;
    for (IActionControl* action :
         {m_actions->survey.get(), m_actions->measurement.get(), m_actions->lastNorthSeeking.get(),
          m_actions->accelUpdate.get(), m_actions->contGyroUpdate.get()})
        action->setHandler({});
}

void TWirelineActionsPresenter::vSetActions(std::shared_ptr<IActionControl> survey,
                                            std::shared_ptr<IActionControl> measurement,
                                            std::shared_ptr<IActionControl> lastNorthSeeking,
                                            std::shared_ptr<IActionControl> accelUpdate,
                                            std::shared_ptr<IActionControl> contGyroUpdate) {
    // All five are checked before anything changes, so a missing one leaves the previous actions
    // and handlers in place.
    if (!survey || !measurement || !lastNorthSeeking || !accelUpdate || !contGyroUpdate)
        throw std::invalid_argument("TWirelineActionsPresenter::vSetActions: an action is missing");
    vClearHandlers();
    m_actions = std::make_unique<TWirelineSurveyActions>(
        TWirelineSurveyActions{std::move(survey), std::move(measurement), std::move(lastNorthSeeking),
                               std::move(accelUpdate), std::move(contGyroUpdate)});
    m_actions->survey->setHandler([this] { vSurveyExecute(); });
    m_actions->measurement->setHandler([this] { vMeasurementExecute(); });
    // Nothing in the windows uses it yet; executed, it asks the tool again
    // for the data of the current measurement number.
    m_actions->lastNorthSeeking->setHandler([this] { vLastNorthSeekingExecute(); });
    m_actions->accelUpdate->setHandler([this] { vAccelUpdateExecute(); });
    m_actions->contGyroUpdate->setHandler([this] { vContGyroUpdateExecute(); });
}

void TWirelineActionsPresenter::vUpdate() {
    if (!m_actions)
        return;
    TQZThreadPresenter* thread = pToolThread();
    TTimerSettings& timers = *m_settings.TimerSettings;
    // Reads AccelUpdates under the timer settings' mutex at each use.
    const auto accelUpdatesOn = [&timers] {
        return locked(timers.GetMutex(), [&] { return timers.AccelUpdates; });
    };

    const bool connected = thread && thread->bIsConnected();
    // The busy mark of the tool state: set while the tool thread runs an
    // action. A measurement in progress does not count, so that it can be
    // stopped.
    const bool busy = m_tool.TQZState::bIsBusy();
    const bool ready = connected && !busy;
    const bool noSurvey = m_tool.bIsNotSurveying();
    const bool surveyIdle = m_tool.bIsSurveyIdle();
    const bool wirelineSurvey = m_tool.bIsWirelineSurvey();
    const bool wirelineMeasurement = m_tool.bIsWirelineMeasurement();
    const bool measurementNumber = m_tool.bHasMeasurementNumber();
    const bool continuous = m_tool.bSupportsContinuous();

    IActionControl& survey = *m_actions->survey;
    // Start is offered whenever no survey runs. Stop is offered only during a wireline survey with
    // no measurement under way.
    survey.setEnabled(ready && (noSurvey || (wirelineSurvey && !wirelineMeasurement)));
    survey.setCaption(noSurvey ? START_SURVEY : STOP_SURVEY);
    survey.setTag(noSurvey ? 0 : 1);

    IActionControl& measurement = *m_actions->measurement;
    measurement.setEnabled(ready && (surveyIdle || wirelineMeasurement));
    // With no survey the caption reads start, yet the command stays disabled unless the tool also
    // reports the survey idle.
    const bool startsMeasurement = noSurvey || surveyIdle;
    measurement.setCaption(startsMeasurement ? START_MEASUREMENT : STOP_MEASUREMENT);
    measurement.setTag(startsMeasurement ? 0 : 1);

    IActionControl& last = *m_actions->lastNorthSeeking;
    // A tool with continuous support gets no last north-seeking request. Otherwise the request
    // needs a measurement number to ask for.
    if (continuous) {
        last.setCaption(NOT_AVAILABLE);
        last.setEnabled(false);
    } else {
        last.setCaption(LAST_NORTH_SEEKING);
        last.setEnabled(ready && (surveyIdle || wirelineMeasurement) && measurementNumber);
    }

    IActionControl& accel = *m_actions->accelUpdate;
    accel.setCaption(ACCEL_UPDATE);
    accel.setEnabled(ready && !accelUpdatesOn() && surveyIdle);

    IActionControl& contGyro = *m_actions->contGyroUpdate;
    contGyro.setCaption(CONT_GYRO_UPDATE);
    // Both updates are refused while accelerometer updates are switched on in the timer settings.
    contGyro.setEnabled(ready && continuous && !accelUpdatesOn() && surveyIdle);
}

void TWirelineActionsPresenter::vSurveyExecute() {
    TQZThreadPresenter* thread = pToolThread();
    if (!thread)
        return;
    // Tag 1, set by vUpdate while a survey runs, stops it. The settings are validated only when
    // starting.
    if (m_actions->survey->tag() != 0) {
        thread->vStopSurvey();
        return;
    }
    // The check may ask the operator about overwriting the survey file.
    if (!m_settings.bValidateSettings()) {
        m_controller.vPostAction(PA_INVALID_SETTINGS);
        return;
    }
    thread->vStartSurvey();
    // The periodic polls of the tool poll count from the survey's start.
    TTimerSettings& timers = *m_settings.TimerSettings;
    TMXLock lock(timers.GetMutex());
    timers.TickCount = 0;
}

void TWirelineActionsPresenter::vMeasurementExecute() {
    TQZThreadPresenter* thread = pToolThread();
    if (!thread)
        return;
    // Tag 1 means the caption read stop, so the running wireline measurement is stopped.
    if (m_actions->measurement->tag() != 0)
        thread->vStopWirelineMeasurement();
    else
        thread->vStartWirelineMeasurement();
}

void TWirelineActionsPresenter::vLastNorthSeekingExecute() {
    if (TQZThreadPresenter* thread = pToolThread())
        thread->vRequestLastGyroData();
}

void TWirelineActionsPresenter::vAccelUpdateExecute() {
    if (TQZThreadPresenter* thread = pToolThread())
        thread->vRequestAccelData();
}

void TWirelineActionsPresenter::vContGyroUpdateExecute() {
    if (TQZThreadPresenter* thread = pToolThread())
        thread->vRequestContinuousUpdate();
}
