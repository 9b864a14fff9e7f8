#pragma once
// The calibration library's file finder: reads a tool's ".cal", ".calb"
// (and optionally ".bin") files, asks the operator which to use when they
// disagree, and keeps the binary form up to date. Runs on the thread that
// talks to the tool; questions and notices reach the operator through the
// GUI thread.

#include <string>

class CALIBRATION_DATA;

/// basePath: calibration folder joined with the serial number, without
/// extension. 0 found (dest filled), 1 no file, 2 read error or exception.
/// errorText is set on failures, and also (with result 0) when writing the
/// ".calb" copy failed; dest then still receives the record that was read.
int iFindCalibration(const std::string& basePath, const std::string& serial, CALIBRATION_DATA& dest,
                     bool bDeleteSuperseded, bool bTryBin, std::string& errorText);
