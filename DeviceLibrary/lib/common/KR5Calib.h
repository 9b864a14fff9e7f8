#pragma once
// Calibration files of the calibration library: the text form (".cal"),
// the binary forms (".calb" written by this system, ".bin" and older '!'
// files), the tool's calibration hex text with its Adler-32 sums, and the
// pre-fill generator that gives unset bytes tool-specific filler.
//
// Free functions over CALIBRATION_DATA; integer results 0 = success. The
// running Adler-32 sums and the generator state are process-wide: the
// routines run on the thread that talks to the tool.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class CALIBRATION_DATA;

/// Reads one calibration file of any form into rec (pre-filled first: 255
/// without bFill, generator bytes with it). pbGyroFound (may be nullptr)
/// tells whether a gyro calibration was found. 0 read, 1 failed. The file
/// is closed in every case.
int iReadCalibrationFile(std::FILE* file, CALIBRATION_DATA& rec, bool* pbGyroFound, bool bFill);

/// Writes the binary form: sets byte 0 to '^' and the serial number (cut to
/// 8 bytes) in rec, then writes the 3280 bytes. 0 written whole, 1 not. The
/// file is closed.
int iWriteCalibrationFile(std::FILE* file, const std::string& serial, CALIBRATION_DATA& rec);

/// Decodes the tool's calibration hex text (reply to the read command) into
/// rec and checks its sums when present. 0 good, 1 bad.
int iParseToolCalibrationText(std::string_view text, CALIBRATION_DATA& rec);

/// The library's running Adler-32 sums (A starts at 1, B at 0).
void vAdler32Reset();
void vAdler32Update(uint8_t byte);
uint32_t uAdler32A();
uint32_t uAdler32B();

/// Pre-fill generator: seeded from the four decimal digits after the first
/// four characters of the serial number.
void vSeedFillGenerator(const std::string& serial);
int iNextFillByte();
