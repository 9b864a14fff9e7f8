#pragma once
// The tool's terminal dialogue at the level of prompts: reading a numbered
// prompt, answering it with echo, the skill question, waking the tool,
// aborting to its prompt, resetting it to its terminal, bringing the link
// flags into line with the tool's reception modes, and the number formatting
// of prompt answers. Free functions on the current connection's
// communicator; they keep no state beyond the communicator's link flags and
// run on the thread that owns the dialogue at the time (the tool thread, or
// the connect and start-survey workers while it waits). Link failures pass
// through unless a function says otherwise.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class ICommunicator;
class TQZState;
class TStatusPacket;

/// Empty base of the tool operations' classes that speak the dialogue.
class TQZCommunicator {
public:
    TQZCommunicator() = default;
    virtual ~TQZCommunicator() = default;
};

/// Prompt numbers the dialogue knows, and the two results of a prompt read
/// that found none.
inline constexpr uint16_t QZ_PROMPT_MAIN = 0;
inline constexpr uint16_t QZ_PROMPT_SKILL_QUESTION = 300;
inline constexpr uint16_t QZ_PROMPT_NOT_A_NUMBER = 8888;
inline constexpr uint16_t QZ_PROMPT_NO_QUESTION = 9999;

/// value × scale rounded to a whole number, with leading zeros to `digits`
/// characters. A longer text (a minus sign counts) raises
/// plat::EArgumentOutOfRangeException "Parameter too large. Must be less than
/// <digits> digits long: <text>".
std::string sFormatFloatParameter(double value, int32_t scale, int32_t digits);
/// The same for an integer.
std::string sFormatIntParameter(int32_t value, int32_t digits);

/// Reads "?[nnn]" (the '?' only when expectQuestion). QZ_PROMPT_NO_QUESTION
/// when no '?' came within one unit; QZ_PROMPT_NOT_A_NUMBER when the three
/// characters are not exactly three decimal digits (the ']' is then left
/// unread).
uint16_t iReadPromptNumber(ICommunicator* comm, bool expectQuestion);
bool bIsAtPrompt(ICommunicator* comm, uint16_t number, bool expectQuestion);
/// '>' followed, within nine characters, by "[000]".
bool bIsAtMainPrompt(ICommunicator* comm);

/// Computes the answer to the tool's skill question from its two operands
/// (two digits, one digit); nullopt declines the question.
using TSkillAnswerFormula = std::function<std::optional<int32_t>(int32_t first, int32_t second)>;
/// Installs the formula for the whole process (an empty function: none).
/// Without one the program declines the question, with an Error line.
void vSetSkillAnswerFormula(TSkillAnswerFormula formula);
/// Reads the question that follows prompt 300 and answers it with three
/// digits and a carriage return. False, with nothing sent, when an operand
/// is not a number or no formula gives an answer of three digits.
bool bAnswerSkillQuestion(ICommunicator* comm);

/// Sends the text and reads back as many characters as it has (not compared).
bool bTxTextEchoed(ICommunicator* comm, const std::string& text);
/// Answers prompt `number` with the text (answering a skill question first
/// when the tool puts one). Any other prompt is left with '!' and gives false.
bool bAnswerPrompt(ICommunicator* comm, uint16_t number, const std::string& text, bool expectQuestion);

/// A carriage return (complemented); true when '>' came within 5000 ms.
bool bWakeTool(ICommunicator* comm);
/// Up to four aborts ('!' as a control command), each waiting for '>' and
/// ']'; the link flags are those of before the call afterwards.
bool bAbortToPrompt(ICommunicator* comm);
/// Terminal flag on, abort, empty the receive side around a 1000 ms pause,
/// reset ('r'); true when the main prompt follows.
bool bResetToTerminalMode(ICommunicator* comm);
/// Sets the prefix and one's-complement flags to the tool's modes as the
/// status reports them, then switches the modes the tool lacks on.
bool bSyncCommModes(ICommunicator* comm, const TStatusPacket& status);
/// A tool away from its terminal while no survey runs is aborted to its
/// prompt; a tool at its terminal while a survey runs ends the survey in
/// the tool state.
bool bReconcileSurveyState(ICommunicator* comm, const TStatusPacket& status, TQZState& state);
