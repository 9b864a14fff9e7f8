#pragma once
// The worker of the survey start: refreshes the tool's details, stops when
// the operator will not go on with flags set or the tool's memory is nearly
// full, sets the tool's clock, makes sure the calibration in use is the
// tool's, checks that the survey name is new on the tool, sends the start
// command and answers the parameter prompts (with retries), then switches
// the link to binary survey mode, keeps the tool's survey parameters and
// records the start. Every step is reported as a line of its window.
//
// Runs on its own thread under the window's event pump; questions reach the
// operator through the GUI thread. The window owns it, starts it and joins
// it (the destructor joins as a last resort).

#include <cstdint>

#include "Platform/Thread.h"

class TLogFile;
class TStartSurveyForm;

class TStartSurveyThread : public TThread {
public:
    /// Seconds the tool takes to switch to survey mode after the parameters.
    static constexpr uint32_t SURVEY_MODE_SWITCH_MS = 5000;
    /// Parameter prompts answered in one start attempt at most.
    static constexpr int MAX_PROMPTS = 25;

    /// form: the window (not owned; it outlives the worker).
    explicit TStartSurveyThread(TStartSurveyForm& form);
    ~TStartSurveyThread() override;

    /// The whole start; true when the survey started.
    bool bStartSurvey();
    /// Digest, flags, memory, clock, calibration and survey name.
    bool bPrepareTool();
    bool bCheckCalibration();
    /// One start attempt: the start command and the parameter prompts.
    bool bSendStartParameters();

protected:
    void Execute() override;

private:
    /// The tries of the digest and the clock, and the extra start attempts.
    int iRetryCount() const;

    TStartSurveyForm& m_form;
    TLogFile* m_log; ///< the form's software log, not owned
};
