#pragma once
// The factory of the program's tool actions: what the action queue, the
// tool thread and its presenter queue by themselves is made here from the
// real action classes. The program builds it with the library's windows
// (the survey start shows its window through them) and hands it to the tool
// thread. Called on whichever thread queues the action.

#include <memory>

#include "DeviceLibrary/Kernel/ToolActionFactory.h"

class IToolWindows;

class TToolActionFactory : public IToolActionFactory {
public:
    /// windows: where the actions open their windows (none: the survey start
    /// reports that it cannot show its window). The connect actions open the
    /// auto-connect window through the connection manager's windows.
    explicit TToolActionFactory(std::shared_ptr<IToolWindows> windows = {});
    ~TToolActionFactory() override;

    // ---- link and tool-menu actions -----------------------------------
    TAction pCheckConnection(TConnectionManager& manager, TProgressView& view, TQZTool* tool) override;
    TAction pD2XXConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool) override;
    TAction pSerialConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool,
                           int portNumber) override;
    TAction pDeviceAdded(TConnectionManager& manager, IToolServices& controller) override;
    TAction pUpdateToolVoltages(TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pConnectionForm(TConnectionManager& manager, TQZTool* tool, TProgressView& view) override;
    TAction pToolMenu(TToolMenuAction which, TLink comm, TProgressView& view, TQZTool* tool) override;

    // ---- survey and measurement actions -------------------------------
    TAction pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                         TDepthTracker& tracker, TSettingsManager& settings) override;
    TAction pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool, IToolServices& controller) override;
    TAction pUpdateSurveySettings(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                                  TSettingsManager& settings) override;
    TAction pAccelData(TLink comm, TProgressView& view, TQZTool* tool, IToolServices& controller) override;
    TAction pContinuousUpdate(TLink comm, TProgressView& view, TQZTool* tool,
                              IToolServices& controller) override;
    TAction pStartWirelineMeasurement(TConnectionManager& manager, TQZTool* tool, IToolServices& controller,
                                      TProgressView& view) override;
    TAction pStopWirelineMeasurement(TLink comm, TProgressView& view, TQZTool* tool) override;
    TAction pLastGyroData(TLink comm, TQZTool* tool, IToolServices& controller, TProgressView& view) override;
    TAction pReadNSMeasurement(TLink comm, TProgressView& view, TQZToolThread& toolThread,
                               IToolServices& controller, TQZTool* tool) override;

    const std::shared_ptr<IToolWindows>& windows() const { return m_windows; }

private:
    std::shared_ptr<IToolWindows> m_windows;
};
