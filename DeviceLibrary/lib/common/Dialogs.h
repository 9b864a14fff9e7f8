#pragma once
// The calibration library's operator messages and its own log: the
// question iAskUser, the notice vTellUser, the library log writer, and the
// "Program Error" report every library routine makes when it catches an
// exception. Boxes asked for from a worker thread are shown on the GUI
// thread through the blocking hand-over; the caller waits for the answer.

#include <cstdint>
#include <string>

/// The library's log settings (process-wide; empty in this system, so the
/// library log writes nothing).
struct TLibraryLogSettings {
    std::string logPath;
    std::string programName;
    std::string tempFolder;
    int32_t sizeLimit = 0;
};
TLibraryLogSettings GetLibraryLogSettings();
void vSetLibraryLogSettings(const TLibraryLogSettings& settings);

/// The library's quiet flag (process-wide, starts false).
bool bGetLibraryQuiet();
void vSetLibraryQuiet(bool quiet);

/// Asks a Yes/No question (caption "Confirm?"). 1 Yes, 0 No. With bSkip the
/// default answer is returned at once.
int iAskUser(const std::string& question, bool bDefaultYes, bool bSkip);

/// Shows a notice (caption "Info") unless bSkip.
void vTellUser(const std::string& text, bool bSkip);

/// Appends one line to the library's log file. 0 written or nothing to do,
/// 1 the trimming failed, 2 an exception.
int iWriteLibraryLog(const std::string& text, const std::string& source, int line, int32_t sizeLimit);
/// The same for wide texts.
int iLogLibraryMessage(const std::wstring& text, const std::wstring& source, int line, int32_t sizeLimit);

/// Reports an exception caught in a library routine: a "Program Error" box
/// with "Exception caught: " + unit + ":" + line + "; " + message (shown on
/// the GUI thread), and the same text to the library log.
void vReportLibraryException(const std::string& unitPath, int line, const std::string& message);

/// Source paths of the library's units, as they appear in error texts.
inline constexpr const char* kUnitKR5Calib = "lib\\common\\KR5Calib";
inline constexpr const char* kUnitKR5Proc = "lib\\common\\KR5Proc";
inline constexpr const char* kUnitDialogs = "lib\\common\\Dialogs";
