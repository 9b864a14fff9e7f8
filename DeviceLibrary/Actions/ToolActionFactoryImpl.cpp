#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"

#include "DeviceLibrary/Actions/ConnectionActions/CheckConnectionAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/ConnectionFormAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/D2XXConnectAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/DeviceAddedAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/SerialConnectAction.h"
#include "DeviceLibrary/Actions/ConnectionActions/UpdateToolVoltagesAction.h"
#include "DeviceLibrary/Actions/ToolActions/ToolActions.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "Platform/Exceptions.h"

TToolActionFactory::TToolActionFactory(std::shared_ptr<IToolWindows> windows)
    : m_windows(std::move(windows)) {}

TToolActionFactory::~TToolActionFactory() = default;

// ---------------------------------------------------------------- link actions

IToolActionFactory::TAction TToolActionFactory::pCheckConnection(TConnectionManager& manager,
                                                                 TProgressView& view, TQZTool* tool) {
    return std::make_unique<TCheckConnectionAction>(manager, view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pD2XXConnect(TConnectionManager& manager, TProgressView& view,
                                                             TQZTool* tool) {
    return std::make_unique<TD2XXConnectAction>(manager, view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pSerialConnect(TConnectionManager& manager,
                                                               TProgressView& view, TQZTool* tool,
                                                               int portNumber) {
    auto action = std::make_unique<TSerialConnectAction>(manager, view, tool);
    action->vSetPort(portNumber);
    return action;
}

IToolActionFactory::TAction TToolActionFactory::pDeviceAdded(TConnectionManager& manager,
                                                             IGyroToolPresenter& controller) {
    return std::make_unique<TDeviceAddedAction>(manager, controller);
}

IToolActionFactory::TAction TToolActionFactory::pUpdateToolVoltages(TLink comm, TProgressView& view,
                                                                    TQZTool* tool) {
    return std::make_unique<TUpdateToolVoltagesAction>(std::move(comm), view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pConnectionForm(TConnectionManager& manager, TQZTool* tool,
                                                                TProgressView& view) {
    return std::make_unique<TConnectionFormAction>(manager, tool, view);
}

// ---------------------------------------------------------------- tool menu

IToolActionFactory::TAction TToolActionFactory::pToolMenu(IToolActionFactory::TToolMenuAction which,
                                                          TLink comm, TProgressView& view, TQZTool* tool) {
    switch (which) {
    case tmDigest:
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

// ================================================================
// Survey and measurement actions: filled in by the survey actions' change.
// ================================================================

namespace {
[[noreturn]] void notYet(const char* what) {
    throw plat::ENotImplemented(std::string(what) + " is not available in this build");
}
} // namespace

IToolActionFactory::TAction TToolActionFactory::pStartSurvey(TLink, TProgressView&, TQZTool*, TCollectedData&,
                                                             TDepthTracker&, TSettingsManager&) {
    notYet("Starting a survey");
}

IToolActionFactory::TAction TToolActionFactory::pStopSurvey(TLink, TProgressView&, TQZTool*,
                                                            IGyroToolPresenter&) {
    notYet("Stopping a survey");
}

IToolActionFactory::TAction TToolActionFactory::pUpdateSurveySettings(TLink, TProgressView&, TQZTool*,
                                                                      TCollectedData&, TSettingsManager&) {
    notYet("Updating the survey settings");
}

IToolActionFactory::TAction TToolActionFactory::pAccelData(TLink, TProgressView&, TQZTool*,
                                                           IGyroToolPresenter&) {
    notYet("Accelerometer updates");
}

IToolActionFactory::TAction TToolActionFactory::pContinuousUpdate(TLink, TProgressView&, TQZTool*,
                                                                  IGyroToolPresenter&) {
    notYet("Continuous updates");
}

IToolActionFactory::TAction TToolActionFactory::pStartWirelineMeasurement(TConnectionManager&, TQZTool*,
                                                                          IGyroToolPresenter&,
                                                                          TProgressView&) {
    notYet("Starting a measurement");
}

IToolActionFactory::TAction TToolActionFactory::pStopWirelineMeasurement(TLink, TProgressView&, TQZTool*) {
    notYet("Stopping a measurement");
}

IToolActionFactory::TAction TToolActionFactory::pLastGyroData(TLink, TQZTool*, IGyroToolPresenter&,
                                                              TProgressView&) {
    notYet("Requesting the last gyro data");
}

IToolActionFactory::TAction TToolActionFactory::pReadNSMeasurement(TLink, TProgressView&, TQZToolThread&,
                                                                   IGyroToolPresenter&, TQZTool*) {
    notYet("Reading a measurement");
}
