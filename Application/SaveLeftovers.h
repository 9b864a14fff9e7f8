#pragma once
// The sweep at start of what saves killed between writing their temporary
// file and its rename left beside the program's own files. A save removes
// the leftovers of its own file; this sweep catches those of files that are
// not saved again soon. Any thread; nothing a save under way holds is taken.

#include <string>

/// Removes the leftovers of the settings files in the working folder, of
/// the tool cache, calibration and log files in its subfolders, and of the
/// survey data, check data and directions files in the survey folder. Files
/// of other names, another program's among them, are never touched. Returns
/// how many were removed.
int iRemoveSaveLeftovers(const std::string& workingFolder, const std::string& surveyFolder);
