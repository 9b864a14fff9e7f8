#pragma once
// Length and mass conversions between metric and imperial units, and the
// fixed-notation number texts shown with them.

#include <cstdint>
#include <string>

/// "m" when metric, else "ft".
std::string sGetLengthUnit(bool bMetric);
/// Feet to metres unless already metric.
double dToMeters(double dValue, bool bMetric);
/// Pounds to kilograms unless already metric.
double dToKilograms(double dValue, bool bMetric);
/// A length held in metres as display text: metres, or feet when not metric,
/// fixed notation with `iPrecision` significant digits and `iDigits`
/// decimals; with the unit, followed by " " and the unit.
std::string sFormatLength(double dMeters, int iDigits, bool bMetric, bool bWithUnit, int iPrecision);
/// Fixed notation: `iDigits` decimals, at most `iPrecision` significant digits.
std::string sFormatFixed(double dValue, int iDigits, int iPrecision);
/// ceil(value * 10^n - 0.5) / 10^n in extended precision: exact halves
/// round down (2.5 -> 2, -2.5 -> -3).
double dRoundTo(double dValue, int32_t iDigits);
