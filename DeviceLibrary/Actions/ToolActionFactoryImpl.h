#pragma once
// The program's tool action factory: makes the real actions behind every
// kind the tool operations queue by themselves. The program hands one to the
// controller with the tool thread's parts. Stateless; any thread.

#include "DeviceLibrary/Actions/ToolActionFactory.h"

class TToolActionFactory : public IToolActionFactory {
public:
    // Link actions.
    TAction pCheckConnection(TConnectionManager& manager, TProgressView& view, TQZTool* tool) override;
    TAction pD2XXConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool) override;
    TAction pSerialConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool,
                           int portNumber) override;
    TAction pDeviceAdded(TConnectionManager& manager, IGyroToolPresenter& controller) override;
    TAction pUpdateToolVoltages(TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pConnectionForm(TConnectionManager& manager, TQZTool* tool, TProgressView& view) override;

    // Tool-menu actions.
    TAction pToolMenu(TToolMenuAction which, TLink comm, TProgressView& view, TQZTool* tool) override;

    // ---- Survey and measurement actions --------------------------------
    // Made by the survey actions' own change; until it lands each raises
    // plat::ENotImplemented.
    TAction pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                         TDepthTracker& tracker, TSettingsManager& settings) override;
    TAction pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                        IGyroToolPresenter& controller) override;
    TAction pUpdateSurveySettings(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                                  TSettingsManager& settings) override;
    TAction pAccelData(TLink comm, TProgressView& view, TQZTool* tool,
                       IGyroToolPresenter& controller) override;
    TAction pContinuousUpdate(TLink comm, TProgressView& view, TQZTool* tool,
                              IGyroToolPresenter& controller) override;
    TAction pStartWirelineMeasurement(TConnectionManager& manager, TQZTool* tool,
                                      IGyroToolPresenter& controller, TProgressView& view) override;
    TAction pStopWirelineMeasurement(TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pLastGyroData(TLink comm, TQZTool* tool, IGyroToolPresenter& controller,
                          TProgressView& view) override;
    TAction pReadNSMeasurement(TLink comm, TProgressView& view, TQZToolThread& toolThread,
                               IGyroToolPresenter& controller, TQZTool* tool) override;
};
