#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"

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

TToolActionFactory::TToolActionFactory(std::shared_ptr<IToolWindows> windows)
    : m_windows(std::move(windows)) {}

TToolActionFactory::~TToolActionFactory() = default;

// ---- link and tool-menu actions ---------------------------------------------
// Built on the connection branch; until it is merged they are refused here.

namespace {
[[noreturn]] void notBuiltHere(const char* what) {
    throw plat::ENotImplemented(std::string(what) + " is not available in this build.");
}
} // namespace

IToolActionFactory::TAction TToolActionFactory::pCheckConnection(TConnectionManager&, TProgressView&,
                                                                 TQZTool*) {
    notBuiltHere("The connection check");
}

IToolActionFactory::TAction TToolActionFactory::pD2XXConnect(TConnectionManager&, TProgressView&, TQZTool*) {
    notBuiltHere("The USB connect");
}

IToolActionFactory::TAction TToolActionFactory::pSerialConnect(TConnectionManager&, TProgressView&, TQZTool*,
                                                               int) {
    notBuiltHere("The serial connect");
}

IToolActionFactory::TAction TToolActionFactory::pDeviceAdded(TConnectionManager&, IGyroToolPresenter&) {
    notBuiltHere("The device-added connect");
}

IToolActionFactory::TAction TToolActionFactory::pUpdateToolVoltages(TLink, TProgressView&, TQZTool*) {
    notBuiltHere("The voltage update");
}

IToolActionFactory::TAction TToolActionFactory::pConnectionForm(TConnectionManager&, TQZTool*,
                                                                TProgressView&) {
    notBuiltHere("The connection options");
}

IToolActionFactory::TAction TToolActionFactory::pToolMenu(TToolMenuAction, TLink, TProgressView&, TQZTool*) {
    notBuiltHere("The tool menu");
}

// ---- survey and measurement actions -----------------------------------------

IToolActionFactory::TAction TToolActionFactory::pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                                             TCollectedData& data, TDepthTracker& tracker,
                                                             TSettingsManager& settings) {
    return std::make_unique<TStartSurveyAction>(std::move(comm), tool, data, tracker, settings, &view,
                                                m_windows);
}

IToolActionFactory::TAction TToolActionFactory::pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                                            IGyroToolPresenter& controller) {
    return std::make_unique<TStopSurveyAction>(std::move(comm), tool, controller, &view);
}

IToolActionFactory::TAction TToolActionFactory::pUpdateSurveySettings(TLink comm, TProgressView& view,
                                                                      TQZTool* tool, TCollectedData& data,
                                                                      TSettingsManager& settings) {
    return std::make_unique<TUpdateSurveySettingsAction>(std::move(comm), tool, data, settings, &view);
}

IToolActionFactory::TAction TToolActionFactory::pAccelData(TLink comm, TProgressView& view, TQZTool* tool,
                                                           IGyroToolPresenter& controller) {
    return std::make_unique<TAccelDataAction>(std::move(comm), &view, controller, tool);
}

IToolActionFactory::TAction TToolActionFactory::pContinuousUpdate(TLink comm, TProgressView& view,
                                                                  TQZTool* tool,
                                                                  IGyroToolPresenter& controller) {
    return std::make_unique<TContinuousUpdateAction>(std::move(comm), &view, controller, tool);
}

IToolActionFactory::TAction TToolActionFactory::pStartWirelineMeasurement(TConnectionManager& manager,
                                                                          TQZTool* tool,
                                                                          IGyroToolPresenter& controller,
                                                                          TProgressView& view) {
    return std::make_unique<TStartWirelineMeasurementAction>(manager, tool, controller, &view);
}

IToolActionFactory::TAction TToolActionFactory::pStopWirelineMeasurement(TLink comm, TProgressView& view,
                                                                         TQZTool* tool) {
    return std::make_unique<TStopWirelineMeasurementAction>(std::move(comm), &view, tool);
}

IToolActionFactory::TAction TToolActionFactory::pLastGyroData(TLink comm, TQZTool* tool,
                                                              IGyroToolPresenter& controller,
                                                              TProgressView& view) {
    return std::make_unique<TLastGyroDataAction>(std::move(comm), tool, controller, &view);
}

IToolActionFactory::TAction TToolActionFactory::pReadNSMeasurement(TLink comm, TProgressView& view,
                                                                   TQZToolThread& toolThread,
                                                                   IGyroToolPresenter& controller,
                                                                   TQZTool* tool) {
    return std::make_unique<TReadNSMeasurementAction>(std::move(comm), &view, toolThread, controller, tool);
}
