#pragma once
// Tool command routines shared by several actions and workers: the survey
// start command, and the reset of the tool together with the program's
// record of it. They run on the thread that holds the link.

class ICommunicator;
class TProgressView;
class TQZState;

/// The survey start: control-A for a wireline survey, 'U' for a memory
/// survey, as a terminal command. The tool then asks for the parameters
/// (bAnswerSurveyPrompt).
void vSendStartSurvey(ICommunicator* comm, bool wireline);

/// Resets the program's tool state, then the tool to its terminal, and says
/// whether the tool answered (a tool that stays silent is reported, not
/// raised; a cancel or a closed link passes on).
void vResetToolAndState(ICommunicator* comm, TQZState& tool, TProgressView* view);
