#pragma once
// Calibration text files for the tests: a full QZ1 calibration by default,
// with switches for the variants the reader must handle.

#include <string>

namespace caltest {

struct CalTextOptions {
    std::string dateLine = "1700000000 2.5";
    int valuesPerMatrixRow[3] = {9, 9, 9}; // 3 the linear form; 9 the full one
    std::string inversionLine = "R: 0.0";
    std::string gravityLine = "C: 9.80665";
    int scaleCount = 4;       // gyro sensors on the scale line; 0 = no gyro section
    int gyroTempMode = 1;     // -1 = no temperature section
    bool gSensitivity = true; // G-sensitivity and rate-gyro sections
    bool crlf = false;
};

/// The text of a ".cal" file. Values (all exact in binary where it helps):
/// matrix row i: diagonal 1 + (i+1)/1024, off-diagonal (i+1)/4096 x (j+1);
/// second order (i+1)e-4, (j+1)e-4 ... (see the .cpp); offsets 422.5,
/// 422.25, 422.125; polynomials (i+1) x (0.001, 0.002, 0.003, 0.004); gyro
/// scale k: 1e8 + k x 1e6; gyro offset k: 0.5 x k; cosines: XP (1,0,0),
/// YP (0,1,0), the rest (0,0,1).
std::string makeCalText(const CalTextOptions& options = {});

/// Writes text to a file (binary, as given).
void writeText(const std::string& path, const std::string& text);

} // namespace caltest
