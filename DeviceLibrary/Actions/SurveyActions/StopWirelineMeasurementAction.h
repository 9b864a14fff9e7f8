#pragma once
// Asks the tool to end a running wireline measurement early, after the
// operator has confirmed it. The measurement itself goes on until the tool
// has finished its current flip and sends its data, which takes the normal
// read. Runs on the tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class TStopWirelineMeasurementAction : public ICommAction {
public:
    /// The operator's question.
    static const char* const STOP_CAPTION;
    static const char* const STOP_TEXT;

    TStopWirelineMeasurementAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TStopWirelineMeasurementAction(const TStopWirelineMeasurementAction& other);
    ~TStopWirelineMeasurementAction() override;

    void vExecute() override;
    /// Only while a wireline measurement runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// The operator answered Yes.
    bool bConfirmStop();
    /// Sends the stop and marks the tool as waiting for the measurement's
    /// end; false (after telling the operator) when it could not be sent.
    bool bSendStop();
};
