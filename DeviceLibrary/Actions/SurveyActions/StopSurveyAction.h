#pragma once
// Ends the survey after the operator has confirmed it: stops depth tracking,
// sends the stop, waits for the tool to reset to its terminal (resetting it
// when it does not answer), ends the survey in the tool state and the
// collected data, and asks for a fresh digest. Runs on the tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolServices;

class TStopSurveyAction : public ICommAction {
public:
    /// The operator's question.
    static const char* const STOP_CAPTION;
    static const char* const STOP_TEXT;

    /// None is owned; all outlive the action.
    TStopSurveyAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool, IToolServices& controller,
                      TProgressView* view);
    TStopSurveyAction(const TStopSurveyAction& other);
    ~TStopSurveyAction() override;

    void vExecute() override;
    /// Refused while measuring and outside a survey.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    bool bConfirmStop();
    /// The stop, the wait for the tool's reset, the survey's end in the tool
    /// state and the collected data; true when the tool is back at its
    /// terminal.
    bool bSendStop();

private:
    IToolServices& m_controller;
};
