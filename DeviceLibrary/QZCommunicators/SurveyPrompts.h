#pragma once
// The survey parameter prompts: when a survey starts, the tool asks for its
// parameters one numbered prompt at a time ('?', then "[nnn]"), and each is
// answered with a text of an exact width that the tool echoes. The answers
// come from the settings manager. Runs on the thread that holds the link
// (the start-survey worker).

#include <cstdint>
#include <string>

class ICommunicator;
class TSettingsManager;

/// Width of the survey name answer; shorter names are filled with blanks,
/// longer ones are sent whole.
inline constexpr size_t QZ_SURVEY_NAME_WIDTH = 32;
/// The prompt that ends the parameters (takes no answer).
inline constexpr uint16_t QZ_PROMPT_PARAMETERS_END = 99;

/// The name as the tool stores it: one byte per character (code points up
/// to U+00FF), filled with blanks to 32 bytes. False, with bytes untouched,
/// for a name that cannot be sent so (a character beyond U+00FF, or text
/// that is not UTF-8).
bool bSurveyNameBytes(const std::string& name, std::string& bytes);

/// The answer to one parameter prompt, exactly as wide as the tool reads
/// it. EQZCommUnexpectedPrompt "Unexpected Prompt Received" for a number the
/// table does not hold (the end prompt 99 included: it takes no answer);
/// plat::EArgumentOutOfRangeException for a value too large for its width;
/// plat::EArgumentException for a survey name that cannot be sent.
std::string sSurveyPromptAnswer(uint16_t prompt, const TSettingsManager& settings);

/// Reads the next prompt and answers it (sent, then its echo read within 2
/// time-out units); the link's transmit modes are restored afterwards.
/// False at the end prompt (nothing sent). An unknown prompt raises
/// EQZCommUnexpectedPrompt; link errors and refused values pass on, with
/// nothing sent for that prompt.
bool bAnswerSurveyPrompt(ICommunicator* comm, const TSettingsManager& settings);
