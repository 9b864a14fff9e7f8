#pragma once
// Field-by-field comparison of two calibration records, with a text that
// names the first difference and a verdict on which record is newer.

#include <string>

class CALIBRATION_DATA;

/// 0 same ("OK"), 1 the second is newer, 2 the first is newer, 3 different
/// with the same time stamp.
int iCompareCalibration(const CALIBRATION_DATA& a, const CALIBRATION_DATA& b, std::string& text);

/// Comparison tolerance: equal values never differ; otherwise d = a - b,
/// s = a + b: differ when s is 0 (and d not), or |d / s| > 1e-7.
bool bValuesDiffer(double a, double b);

/// Gyro section of one layout: 0 equal, otherwise non-zero and the text.
int iCompareGyroK2(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
int iCompareGyroK5(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
int iCompareGyroK6(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
int iCompareGyroQZ1(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
int iCompareGyroHM1(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
int iCompareGyroQZ3(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
int iCompareGyroHM3(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);

/// Rate-gyro temperature and G-sensitivity sections: 0 equal, 10 mode, 11
/// datum, 12 invalid gyro type, 13 temperature coefficient, 14 G-sensitivity
/// XY, 15 G-sensitivity ABC.
int iCompareRateGyroSection(std::string& text, const CALIBRATION_DATA& a, const CALIBRATION_DATA& b);
