#pragma once
// Makes the tool actions that the action queue, the tool thread and its
// presenter queue by themselves: one operation per action class, taking
// what that class's constructor takes. The tool operations core only knows
// the action base; the program plugs in the factory of the real actions when
// it builds the controller, and tests plug in factories of recording actions.
// Called on whichever thread queues the action.

#include <memory>

class ICommAction;
class ICommunicator;
class IToolServices;
class TCollectedData;
class TConnectionManager;
class TDepthTracker;
class TProgressView;
class TQZToolThread;
class TQZTool;
class TSettingsManager;

class IToolActionFactory {
public:
    /// The tool-menu actions, all made from (communicator, progress view, tool).
    enum TToolMenuAction {
        tmDigest,
        tmSystemInfo,
        tmLog,
        tmReset,
        tmClearMemory,
        tmClearFlags,
        tmSetTime,
    };
    using TLink = std::shared_ptr<ICommunicator>;
    using TAction = std::unique_ptr<ICommAction>;

    virtual ~IToolActionFactory() = default;

    // Link actions.
    virtual TAction pCheckConnection(TConnectionManager& manager, TProgressView& view, TQZTool* tool) = 0;
    virtual TAction pD2XXConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool) = 0;
    /// The serial connect for port "COM" + portNumber.
    virtual TAction pSerialConnect(TConnectionManager& manager, TProgressView& view, TQZTool* tool,
                                   int portNumber) = 0;
    virtual TAction pDeviceAdded(TConnectionManager& manager, IToolServices& controller) = 0;
    virtual TAction pUpdateToolVoltages(TLink comm, TProgressView& view, TQZTool* tool) = 0;
    virtual TAction pConnectionForm(TConnectionManager& manager, TQZTool* tool, TProgressView& view) = 0;

    // Tool-menu actions.
    virtual TAction pToolMenu(TToolMenuAction which, TLink comm, TProgressView& view, TQZTool* tool) = 0;

    // Survey and measurement actions.
    /// A wireline survey start.
    virtual TAction pStartSurvey(TLink comm, TProgressView& view, TQZTool* tool, TCollectedData& data,
                                 TDepthTracker& tracker, TSettingsManager& settings) = 0;
    virtual TAction pStopSurvey(TLink comm, TProgressView& view, TQZTool* tool,
                                IToolServices& controller) = 0;
    virtual TAction pUpdateSurveySettings(TLink comm, TProgressView& view, TQZTool* tool,
                                          TCollectedData& data, TSettingsManager& settings) = 0;
    /// The accelerometer request with the letter 'a'.
    virtual TAction pAccelData(TLink comm, TProgressView& view, TQZTool* tool, IToolServices& controller) = 0;
    virtual TAction pContinuousUpdate(TLink comm, TProgressView& view, TQZTool* tool,
                                      IToolServices& controller) = 0;
    virtual TAction pStartWirelineMeasurement(TConnectionManager& manager, TQZTool* tool,
                                              IToolServices& controller, TProgressView& view) = 0;
    virtual TAction pStopWirelineMeasurement(TLink comm, TProgressView& view, TQZTool* tool) = 0;
    virtual TAction pLastGyroData(TLink comm, TQZTool* tool, IToolServices& controller,
                                  TProgressView& view) = 0;
    virtual TAction pReadNSMeasurement(TLink comm, TProgressView& view, TQZToolThread& toolThread,
                                       IToolServices& controller, TQZTool* tool) = 0;
};
