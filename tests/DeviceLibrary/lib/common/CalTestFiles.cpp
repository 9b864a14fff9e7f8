/*
 * Builds the text of a ".cal" calibration file as a list of lines and joins them with LF or CR LF.
 * Most sections hold fixed values. The fields of CalTextOptions swap single lines or reshape or
 * drop the matrix rows, the gyro scale section and the sections nested inside it. The header
 * beside this file lists the values the tests expect to read back. writeText only forwards to
 * kvtest::writeAll.
 */
#include "CalTestFiles.h"

#include <cstdio>
#include <vector>

#include "support/TestSupport.h"

namespace caltest {

namespace {

// Each line gets its terminator, the last one too, so the text always ends with a line end; an
// empty list gives an empty string.
std::string join(const std::vector<std::string>& lines, bool crlf) {
    std::string out;
    for (const auto& l : lines)
        out += l + (crlf ? "\r\n" : "\n");
    return out;
}

// Formats count terms of first + step x k with %.6g, separated by single spaces. For example, (3,
// 0.25, 0.5) gives "0.25 0.75 1.25" and (4, 1e8, 1e6) ends in "1.03e+08", since %.6g switches to
// exponent form at 1e8. A count of zero gives an empty string.
std::string repeatFloats(int count, double first, double step) {
    std::string s;
    char buf[64];
    for (int k = 0; k < count; ++k) {
        std::snprintf(buf, sizeof buf, "%.6g", first + step * k);
        if (k)
            s += ' ';
        s += buf;
    }
    return s;
}

} // namespace

std::string makeCalText(const CalTextOptions& o) {
    std::vector<std::string> l;
    l.push_back("WARNING: DO NOT MODIFY THIS FILE UNLESS INSTRUCTED");
    l.push_back("Date and version:");
    l.push_back(o.dateLine);
    l.push_back("Matrix:");
    // Each full row has nine values: the three linear matrix terms, then that axis's second-order
    // and third-order terms. The rows3 entries are the first three of the same rows.
    const char* rows9[3] = {
        "1.0009765625 0.000244140625 0.00048828125 1e-4 2e-4 3e-4 1e-6 2e-6 3e-6",
        "0.00048828125 1.001953125 0.00146484375 4e-4 5e-4 6e-4 4e-6 5e-6 6e-6",
        "0.000732421875 0.00146484375 1.0029296875 7e-4 8e-4 9e-4 7e-6 8e-6 9e-6",
    };
    const char* rows3[3] = {"1.0009765625 0.000244140625 0.00048828125",
                            "0.00048828125 1.001953125 0.00146484375",
                            "0.000732421875 0.00146484375 1.0029296875"};
    for (int i = 0; i < 3; ++i) {
        if (o.valuesPerMatrixRow[i] == 3) {
            l.push_back(rows3[i]);
        } else {
            // The first n values of the full row.
            std::string row = rows9[i];
            // Each find starts one past the previous space, so after n passes cut sits on the n-th
            // space and substr keeps n values. For n = 5 that is the first five values. When n
            // reaches 9 the ninth find returns npos and the whole row is kept. For n = 0 the loop
            // does not run, cut stays 0 and the line is empty.
            size_t cut = 0;
            for (int k = 0; k < o.valuesPerMatrixRow[i] && cut != std::string::npos; ++k)
                cut = row.find(' ', cut + 1);
            l.push_back(cut == std::string::npos ? row : row.substr(0, cut));
        }
    }
    l.push_back("Offsets:");
    l.push_back("422.5 422.25 422.125");
    l.push_back("Temperature calibration polynomials:");
    l.push_back("0.001 0.002 0.003 0.004");
    l.push_back("0.002 0.004 0.006 0.008");
    l.push_back("0.003 0.006 0.009 0.012");
    l.push_back("Temperature sensor calibration (default: -89.05 164.34):");
    l.push_back("-89.05 164.34");
    l.push_back("Calibration for magnetometer:");
    l.push_back("25.5");
    // Seven magnetometer rows, row r from r + 0.25 in steps of 0.5: row 0 is "0.25 0.75 1.25" and
    // row 6 is "6.25 6.75 7.25".
    for (int r = 0; r < 7; ++r)
        l.push_back(repeatFloats(3, r + 0.25, 0.5));
    l.push_back("Scale factor for magnetometer (in nT/volt)");
    l.push_back("50000");
    l.push_back("X:+X");
    l.push_back("Y:-Z");
    l.push_back("Z:+Y");
    l.push_back(o.inversionLine);
    l.push_back(o.gravityLine);
    // A scale count of zero leaves out the gyro scales, cosines, temperature and G-sensitivity
    // sections together, since all of them are nested here.
    if (o.scaleCount > 0) {
        l.push_back("Scale factors for NS gyro sensors");
        // Scale k is 1e8 + k x 1e6 and the next line's offset k is 0.5 x k.
        l.push_back(repeatFloats(o.scaleCount, 1e8, 1e6));
        l.push_back(repeatFloats(o.scaleCount, 0.0, 0.5));
        l.push_back("Cosines from Rate tests (sensors XP, YP, Z, ZH)");
        for (int k = 0; k < o.scaleCount; ++k)
            l.push_back(k == 0 ? "1 0 0" : k == 1 ? "0 1 0" : "0 0 1");
        // A negative mode drops the temperature section and, because it is nested, the
        // G-sensitivity and rate-gyro sections as well.
        if (o.gyroTempMode >= 0) {
            l.push_back("Temperature calibrations for NS gyro sensors");
            l.push_back(std::to_string(o.gyroTempMode));
            if (o.gyroTempMode == 1) {
                // Five or twelve sensors get three rows, any other count two. Row r starts at
                // 0.125 x (r+1) and steps by 0.0625, so row 0 runs from 0.125 to 0.4375.
                const int rows = (o.scaleCount == 5 || o.scaleCount == 12) ? 3 : 2;
                for (int r = 0; r < rows; ++r)
                    l.push_back(repeatFloats(6, 0.125 * (r + 1), 0.0625));
            }
            if (o.gSensitivity) {
                l.push_back("G-sensitivity coefficients for XY");
                l.push_back(repeatFloats(39, 0.5, 0.25));
                l.push_back("G-sensitivity coefficients for ABC");
                l.push_back(repeatFloats(39, -0.5, -0.25));
                l.push_back("Rate gyro temperature compensation (mode datum)");
                l.push_back("1 2500");
                // Eleven or twelve sensors get nine rate rows, others two. Row r starts at r + 1.5
                // and steps by 0.25.
                const int rows = (o.scaleCount == 11 || o.scaleCount == 12) ? 9 : 2;
                for (int r = 0; r < rows; ++r)
                    l.push_back(repeatFloats(3, r + 1.5, 0.25));
            }
        }
    }
    return join(l, o.crlf);
}

void writeText(const std::string& path, const std::string& text) {
    kvtest::writeAll(path, text);
}

} // namespace caltest
