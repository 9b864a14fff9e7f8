#pragma once
// How the settings classes tell the operator and the software log about a
// problem: questions and warnings go to the GUI thread and the caller waits
// for the answer; log lines go to the software log.

#include <string>

namespace settings_notice {

/// Shows a message box on the GUI thread (from any thread) and returns the
/// answer (6 = Yes). Never call with a data mutex held.
int iAskOperator(const std::string& caption, const std::string& text, unsigned flags);

void vLogError(const std::string& text, const char* sourceFile, int sourceLine);
void vLogWarning(const std::string& text, const char* sourceFile, int sourceLine);

} // namespace settings_notice
