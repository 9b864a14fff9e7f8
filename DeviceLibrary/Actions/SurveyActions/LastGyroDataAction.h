#pragma once
// Asks the tool to send the gyro data of the last measurement again (after
// the measurement's time limit passed without data) and reads it as a
// normal measurement read would: the station is stored, but the survey data
// file is not saved, nothing beeps and the test encoder stays held. Runs on
// the tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolServices;

class TLastGyroDataAction : public ICommAction {
public:
    /// None is owned; all outlive the action.
    TLastGyroDataAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool, IToolServices& controller,
                        TProgressView* view);
    TLastGyroDataAction(const TLastGyroDataAction& other);
    ~TLastGyroDataAction() override;

    void vExecute() override;
    /// Refused outside a survey.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// Asks for the packet of the last measurement number and reads it; when
    /// it arrives but cannot be read, the next number is tried once.
    bool bRequestLastGyroData();

private:
    IToolServices& m_controller;
};
