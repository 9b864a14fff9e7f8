/*
 * Converts lengths and masses between metric and imperial units, and formats lengths as
 * fixed-notation text. Lengths are held in metres and turned into feet only for display.
 * sFormatLength converts the value, formats it through sFormatFixed and appends the unit. dRoundTo
 * rounds on its own in long double.
 */
#include "DeviceLibrary/Support/Convert.h"

#include <cmath>

#include "Platform/Text.h"

namespace {
constexpr double kFeetPerMeter = 3.2808398950132;
constexpr double kPoundsPerKilogram = 2.2046226218488;
} // namespace

std::string sGetLengthUnit(bool bMetric) {
    return bMetric ? "m" : "ft";
}

double dToMeters(double dValue, bool bMetric) {
    return bMetric ? dValue : dValue / kFeetPerMeter;
}

double dToKilograms(double dValue, bool bMetric) {
    return bMetric ? dValue : dValue / kPoundsPerKilogram;
}

std::string sFormatLength(double dMeters, int iDigits, bool bMetric, bool bWithUnit, int iPrecision) {
    // When bMetric is false, 2 m becomes 6.5616797900264 ft before it is formatted.
    const double value = bMetric ? dMeters : dMeters * kFeetPerMeter;
    std::string text = sFormatFixed(value, iDigits, iPrecision);
    if (bWithUnit)
        text += " " + sGetLengthUnit(bMetric);
    return text;
}

std::string sFormatFixed(double dValue, int iDigits, int iPrecision) {
    // The platform call takes the precision before the decimals, which is the reverse of this
    // function's parameter order.
    return plat::floatToStrFixed(dValue, iPrecision, iDigits);
}

double dRoundTo(double dValue, int32_t iDigits) {
    const long double scale = std::pow(10.0L, static_cast<long double>(iDigits));
    // For 1.25 and one digit: 12.5 - 0.5 = 12, ceil gives 12, so the result is 1.2. For 1.26: 12.6
    // - 0.5 = 12.1, ceil gives 13, so the result is 1.3.
    return static_cast<double>(std::ceil(static_cast<long double>(dValue) * scale - 0.5L) / scale);
}
