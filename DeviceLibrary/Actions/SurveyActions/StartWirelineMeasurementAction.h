#pragma once
// Starts a wireline north-seeking measurement: checks the modems (on a modem
// link) and the tool's voltages, sends the measurement command letter of the
// measurement type, reads the tool's status packet for the measurement
// number, waits out the optimal-bin phase and marks the tool as measuring
// with its time limit. The tool thread then watches the link for the data
// (TReadNSMeasurementAction). Runs on the tool thread.

#include <cstdint>

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolServices;
class TConnectionManager;
class TSettingsManager;

class TStartWirelineMeasurementAction : public IQZToolCommAction {
public:
    /// The command letter of a measurement type: "m" Normal, "n" Optimal,
    /// "o" Optimal 45, "t" Test, "n" for any other value.
    static char cMeasurementLetter(int measurementType);

    /// Talks through the manager's current link. None is owned; all outlive
    /// the action (the controller's).
    TStartWirelineMeasurementAction(TConnectionManager& manager, TQZTool* tool, IToolServices& controller,
                                    TProgressView* view);
    TStartWirelineMeasurementAction(const TStartWirelineMeasurementAction& other);
    ~TStartWirelineMeasurementAction() override;

    void vExecute() override;
    /// Refused outside a survey and while a measurement runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// On a modem link: the modems' status is read and the tool power set
    /// as the manager wants it. True at once on other links.
    bool bCheckModem();
    /// Reads the system information; false (after telling the operator)
    /// when it cannot be read, or when both voltages are low and the
    /// operator does not want to go on.
    bool bCheckVoltages();
    /// The command, the status packet, the optimal-bin wait, the measuring
    /// mark with its time limit.
    void vStartMeasurement();
    void vSendMeasurementCommand();

private:
    TSettingsManager& m_settings;
    IToolServices& m_controller;
    TConnectionManager& m_manager;
    int m_tries = 3;
};
