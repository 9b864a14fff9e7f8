/*
 * Builds each tool action the interface asks for as a std::unique_ptr of its concrete class,
 * passing the caller's objects straight to the constructor. Link actions get the connection
 * manager. Most survey and menu actions get a TLink, which is moved into them. The only state is
 * the shared windows pointer, and only the survey start receives it. pToolMenu maps the menu enum
 * to one of seven action classes. The factory keeps no reference to what it returns, so the caller
 * owns each action.
 */
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"

#include "DeviceLibrary/Actions/ConnectionActions/CheckConnectionAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/ConnectionFormAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/DeviceAddedAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/SerialConnectAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/UpdateToolVoltagesAction.h"
#include "DeviceLibrary/Actions/ToolActions/ToolActions.h"
#include "DeviceLibrary/Actions/SurveyActions/AccelDataAction.h"
#include "DeviceLibrary/Actions/SurveyActions/ContinuousUpdateAction.h"
#include "DeviceLibrary/Actions/SurveyActions/LastGyroDataAction.h"
#include "DeviceLibrary/Actions/SurveyActions/ReadNSMeasurementAction.h"
#include "DeviceLibrary/Actions/SurveyActions/StartSurveyAction.h"
#include "DeviceLibrary/Actions/SurveyActions/StartWirelineMeasurementAction.h"
#include "DeviceLibrary/Actions/SurveyActions/StopSurveyAction.h"
#include "DeviceLibrary/Actions/SurveyActions/StopWirelineMeasurementAction.h"
#include "DeviceLibrary/Actions/SurveyActions/UpdateSurveySettingsAction.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "Platform/Exceptions.h"

// The pointer may be empty; it is stored and passed on as it is.
TToolActionFactory::TToolActionFactory(std::shared_ptr<IToolWindows> windows)
    : m_windows(std::move(windows)) {}

TToolActionFactory::~TToolActionFactory() = default;

// ---------------------------------------------------------------- link actions

IToolActionFactory::TAction TToolActionFactory::pCheckConnection(TConnectionManager& manager,
                                                                 TProgressView& view, TQZTool* tool) {
    // Link actions take the view by reference, while survey and menu actions take its address; in
    // both cases the view must outlive the action.
    return std::make_unique<TCheckConnectionAction>(manager, view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pD2XXConnect(TConnectionManager& manager, TProgressView& view,
                                                             TQZTool* tool) {
    return std::make_unique<TD2XXConnectAction>(manager, view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pSerialConnect(TConnectionManager& manager,
                                                               TProgressView& view, TQZTool* tool,
                                                               int portNumber) {
    // The port is set before the action is returned, so it runs with portNumber, which is passed
    // on unchecked.
    auto action = std::make_unique<TSerialConnectAction>(manager, view, tool);
    action->vSetPort(portNumber);
    return action;
}

IToolActionFactory::TAction TToolActionFactory::pDeviceAdded(TConnectionManager& manager,
                                                             IToolServices& controller) {
    // This action is given no view and no tool.
    return std::make_unique<TDeviceAddedAction>(manager, controller);
}

IToolActionFactory::TAction TToolActionFactory::pUpdateToolVoltages(TLink comm, TProgressView& view,
                                                                    TQZTool* tool) {
    // comm is a by-value parameter, so the move hands this copy to the action and leaves the
    // caller's own copy as it was.
    return std::make_unique<TUpdateToolVoltagesAction>(std::move(comm), view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pConnectionForm(TConnectionManager& manager, TQZTool* tool,
                                                                TProgressView& view) {
    // The constructor's order here is manager, tool, view, which differs from the factory's
    // parameter order.
    return std::make_unique<TConnectionFormAction>(manager, tool, view);
}

// ---------------------------------------------------------------- tool menu

IToolActionFactory::TAction TToolActionFactory::pToolMenu(IToolActionFactory::TToolMenuAction which,
                                                          TLink comm, TProgressView& view, TQZTool* tool) {
    // Every enum case returns, so only a value outside the seven cases reaches the throw below.
    // For example, an int cast to TToolMenuAction that matches no case raises
    // plat::EArgumentOutOfRangeException instead of returning an empty action.
    switch (which) {
    case tmDigest:
        // Each menu action takes the link, the view's address and the tool in the same order.
        return std::make_unique<TToolDigestAction>(std::move(comm), &view, tool);
    case tmSystemInfo:
        return std::make_unique<TToolSystemInfoAction>(std::move(comm), &view, tool);
    case tmLog:
        return std::make_unique<TToolLogAction>(std::move(comm), &view, tool);
    case tmReset:
        return std::make_unique<TToolResetAction>(std::move(comm), &view, tool);
    case tmClearMemory:
        return std::make_unique<TToolClearMemoryAction>(std::move(comm), &view, tool);
    case tmClearFlags:
        return std::make_unique<TToolClearFlagsAction>(std::move(comm), &view, tool);
    case tmSetTime:
        return std::make_unique<TToolSetTimeAction>(std::move(comm), &view, tool);
    }
    throw plat::EArgumentOutOfRangeException("Unknown tool menu action");
}

// ---------------------------------------------------------------- survey and measurement actions

IToolActionFactory::TAction TToolActionFactory::pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                                             TCollectedData& data, TDepthTracker& tracker,
                                                             TSettingsManager& settings) {
    // Only this action gets m_windows; it is passed as an lvalue, so the factory keeps its own
    // pointer.
    return std::make_unique<TStartSurveyAction>(std::move(comm), tool, data, tracker, settings, &view,
                                                m_windows);
}

IToolActionFactory::TAction TToolActionFactory::pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                                            IToolServices& controller) {
    // The controller is passed by reference, so the stop can reach the depth tracker, the
    // collected data and the presenter.
    return std::make_unique<TStopSurveyAction>(std::move(comm), tool, controller, &view);
}

IToolActionFactory::TAction TToolActionFactory::pUpdateSurveySettings(TLink comm, TProgressView& view,
                                                                      TQZTool* tool, TCollectedData& data,
                                                                      TSettingsManager& settings) {
    return std::make_unique<TUpdateSurveySettingsAction>(std::move(comm), tool, data, settings, &view);
}

IToolActionFactory::TAction TToolActionFactory::pAccelData(TLink comm, TProgressView& view, TQZTool* tool,
                                                           IToolServices& controller) {
    // The constructor order is link, view, controller, tool, which differs from the factory's own
    // parameter order.
    return std::make_unique<TAccelDataAction>(std::move(comm), &view, controller, tool);
}

IToolActionFactory::TAction TToolActionFactory::pContinuousUpdate(TLink comm, TProgressView& view,
                                                                  TQZTool* tool, IToolServices& controller) {
    // The arguments are in the same order as for pAccelData.
    return std::make_unique<TContinuousUpdateAction>(std::move(comm), &view, controller, tool);
}

IToolActionFactory::TAction TToolActionFactory::pStartWirelineMeasurement(TConnectionManager& manager,
                                                                          TQZTool* tool,
                                                                          IToolServices& controller,
                                                                          TProgressView& view) {
    // Unlike the wireline stop, the start gets the connection manager instead of a link, and the
    // view comes last.
    return std::make_unique<TStartWirelineMeasurementAction>(manager, tool, controller, &view);
}

IToolActionFactory::TAction TToolActionFactory::pStopWirelineMeasurement(TLink comm, TProgressView& view,
                                                                         TQZTool* tool) {
    return std::make_unique<TStopWirelineMeasurementAction>(std::move(comm), &view, tool);
}

IToolActionFactory::TAction
TToolActionFactory::pLastGyroData(TLink comm, TQZTool* tool, IToolServices& controller, TProgressView& view) {
    // The constructor order is link, tool, controller, view.
    return std::make_unique<TLastGyroDataAction>(std::move(comm), tool, controller, &view);
}

IToolActionFactory::TAction TToolActionFactory::pReadNSMeasurement(TLink comm, TProgressView& view,
                                                                   TQZToolThread& toolThread,
                                                                   IToolServices& controller, TQZTool* tool) {
    // The read action is the only one given the tool thread itself.
    return std::make_unique<TReadNSMeasurementAction>(std::move(comm), &view, toolThread, controller, tool);
}
