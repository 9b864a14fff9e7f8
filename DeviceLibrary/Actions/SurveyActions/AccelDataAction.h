#pragma once
// Between measurements, keeps the live compass station's inclination, gravity
// tool face and temperature up to date: asks the tool for an accelerometer
// packet, processes it with the tool's calibration and writes the result with
// the current depth into the compass station. The tool poll queues it while a
// survey is idle. Runs on the tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolServices;

class TAccelDataAction : public IQZToolCommAction {
public:
    /// None is owned; all outlive the action. The request letter is 'a'.
    TAccelDataAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, IToolServices& controller,
                     TQZTool* tool);
    TAccelDataAction(const TAccelDataAction& other);
    ~TAccelDataAction() override;

    void vExecute() override;
    /// Refused outside a survey (with a text) and while measuring.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// The packet, its processing and the compass update; false (after an
    /// Error line and a text) when the packet did not come or could not be
    /// processed.
    bool bUpdateAccelData();

private:
    int m_tries = 3;
    IToolServices& m_controller;
    char m_requestLetter = 'a';
};
