#pragma once
// The tool's terminal commands (command kind 0, given at its main prompt)
// and their prompt dialogues: reading the calibration record, uploading a
// calibration, clearing flags and memory, setting the tool's clock, asking
// whether a survey name is stored, and reading the tool's log. Free
// functions on the current connection's communicator, run on the thread that
// owns the dialogue. Link failures pass through; a prompt that does not come
// gives false or raises EQZCommNoResponse as each function says.

#include <cstdint>
#include <string>
#include <vector>

class ICommunicator;

/// Most characters of the calibration text read from the tool ('>' included).
inline constexpr uint32_t QZ_CALIBRATION_TEXT_MAX = 9999;
/// Bytes of the calibration record the upload sends.
inline constexpr int32_t QZ_CALIBRATION_UPLOAD_SIZE = 3280;

/// 'N': the tool's calibration text, from after its echoed 'N' up to and
/// including the '>' of the main prompt (at most QZ_CALIBRATION_TEXT_MAX
/// characters; a longer text raises ERxCharNotFound). Waits up to 55 units.
bool bRequestCalibration(ICommunicator* comm, std::string& text);
/// Control-V: switches the link to plain form, sends the count bytes one at
/// a time, switches back. True when the tool showed its main prompt after
/// the data; raises EQZCommModeSwitchFailed when the switch is refused.
bool bUploadCalibration(ICommunicator* comm, const uint8_t* data, int32_t count);

/// Clears the flags 'M', 'D', 'F' and 'R' in turn; stops at the first failure.
bool bClearToolFlags(ICommunicator* comm);
/// Control-C, prompt 902 answered with the letter, then the main prompt.
bool bClearToolFlag(ICommunicator* comm, char letter);
/// Control-C, prompt 902 answered with "Y", then the main prompt.
bool bClearToolMemory(ICommunicator* comm);

/// Up to `tries` clock settings; true at the first that succeeds.
bool bSetToolTime(ICommunicator* comm, int32_t tries);
/// 's', prompt 901 answered with the computer's UTC time; the tool answers
/// with '.' and the time it now holds. A different time is logged as an
/// Error and still succeeds when the main prompt follows; no '.' logs "Time
/// Could Not Be Set" and gives false.
bool bSetToolTimeOnce(ICommunicator* comm);

/// 'Q' with prompts 203, 205 and 202 (the name sent in plain form). True
/// when the tool reports the name stored ('$'), false when it does not
/// ('>'); a missing prompt raises EQZCommNoResponse.
bool bQuerySurvey(ICommunicator* comm, const std::string& name, const std::string& preWindow,
                  const std::string& postWindow);
/// bQuerySurvey with the windows "0040" that leaves the tool at its main
/// prompt in both cases. The name is the survey name padded to 32 characters.
bool bSurveyNameExists(ICommunicator* comm, const std::string& name, bool expectQuestion);

/// Reads the tool's log and saves it to the file (CR LF after every line).
/// False, with no file written, when the read fails; false with an Error
/// line when the file cannot be written.
bool bSaveToolLog(ICommunicator* comm, const std::string& fileName);
/// Control-L, prompt 906 answered with "R", then the log's two blocks (two
/// header lines and the lines up to an empty one each), read with the
/// communication log off.
bool bGetToolLog(ICommunicator* comm, std::vector<std::string>& lines);
/// Reads `count` lines (each up to a line feed, at most 2999 characters,
/// trimmed) into the list.
bool bRxLines(ICommunicator* comm, std::vector<std::string>& lines, int32_t count);
/// Reads lines until one is empty after trimming; that one is added too.
bool bRxLinesUntilEmpty(ICommunicator* comm, std::vector<std::string>& lines);

/// Path of the file the log of a tool with fatal flags is saved to: the
/// folder, then the serial number made safe for a file name
/// (sSafeFileName), then " Log - Flags Set.txt".
std::string sFlagsSetLogFileName(const std::string& folder, const std::string& serialNumber);
