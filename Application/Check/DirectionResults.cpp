/*
 * Computes each angle's statistics from its samples. vAddValue places a sample next to the
 * expected value through dPlaced, updates the extremes and drops the cached mean. The mean, error,
 * deviation and texts are then worked out from the kept samples when asked. TDirectionResults
 * feeds its three results, bringing azimuth and tool face into one turn first, and joins their CSV
 * columns after the shot count.
 */
#include "Application/Check/DirectionResults.h"

#include <cmath>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "Platform/Text.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;
/// Significant digits and decimals of the statistics' texts.
constexpr int TEXT_PRECISION = 7;
constexpr int TEXT_DECIMALS = 2;
/// An expected inclination within this many degrees of zero takes samples
/// above 180 degrees as negative.
constexpr double NEAR_ZERO_DEGREES = 10;

} // namespace

// --- TResult -----------------------------------------------------------------

TResult::TResult(double expectedDegrees, TSampleWrap wrap) : m_expected(expectedDegrees), m_wrap(wrap) {
    // vClear sets the cache and the extremes to their sentinels, so the first sample becomes both
    // the minimum and the maximum.
    vClear();
}

void TResult::vClear() {
    m_samples.clear();
    m_cachedMean = MEAN_NOT_COMPUTED;
    m_maximum = MAX_RESET;
    m_minimum = MIN_RESET;
}

double TResult::dPlaced(double v) const {
    if (m_wrap == TSampleWrap::NearZeroOnly) {
        // The near-zero test is strict. With an expected 10 degrees, a sample of 359 degrees is
        // kept as given; with an expected 2 degrees, 6.27 radians becomes about -0.013.
        if (std::fabs(m_expected) < NEAR_ZERO_DEGREES && v > PI)
            return v - TWO_PI;
        return v;
    }
    // A sample already within (expected - pi, expected + pi] is kept bit for
    // bit; any other is moved by the whole turns that bring it there.
    const double offset = v - m_expected * DEG_TO_RAD;
    if (offset > -PI && offset <= PI)
        return v;
    // Worked case: expected 355 degrees, sample 1 degree (0.0175 rad). The offset is -6.178, and
    // (offset - pi) / 2 pi = -1.48, whose ceil is -1, so the sample becomes 6.3006 rad, that is
    // 361 degrees.
    const double turns = std::ceil((offset - PI) / TWO_PI);
    // A count that is zero or not finite, as for an infinite or not-a-number sample, leaves the
    // sample as given.
    if (turns == 0 || !std::isfinite(turns))
        return v;
    return v - turns * TWO_PI;
}

void TResult::vAddValue(double radians) {
    const double v = dPlaced(radians);
    m_minimum = m_minimum < v ? m_minimum : v;
    m_maximum = v < m_maximum ? m_maximum : v;
    // Dropping the cache makes the next dGetMean sum again, including this sample.
    m_cachedMean = MEAN_NOT_COMPUTED;
    m_samples.push_back(v);
}

double TResult::dGetMean() const {
    // A mean equal to the sentinel itself is never kept and is summed again on each call. Without
    // samples, 0 is returned and nothing is cached.
    if (m_cachedMean != MEAN_NOT_COMPUTED)
        return m_cachedMean;
    if (m_samples.empty())
        return 0;
    double sum = 0;
    for (const double v : m_samples)
        sum += v;
    m_cachedMean = sum / static_cast<double>(m_samples.size());
    return m_cachedMean;
}

double TResult::dGetAverageError() const {
    // Placing keeps this error small across the turn. Samples of 359 and 1 degree for an expected
    // 355 count as 359 and 361, so the mean is 360 and the error 5, where the raw mean of 180
    // would give 175.
    return std::fabs(dGetMean() * RAD_TO_DEG - m_expected);
}

double TResult::dGetStdDev() const {
    if (m_samples.empty())
        return 0;
    const double mean = dGetMean();
    double sum = 0;
    for (const double v : m_samples)
        sum += (v - mean) * (v - mean);
    return std::sqrt(sum / static_cast<double>(m_samples.size()));
}

const std::string& TResult::sPlaceholder() {
    static const std::string placeholder = "-";
    return placeholder;
}

std::string TResult::sDegreesText(double degrees) {
    return plat::floatToStrFixed(degrees, TEXT_PRECISION, TEXT_DECIMALS);
}

std::string TResult::sAngleText(double radians) {
    return sDegreesText(radians * RAD_TO_DEG);
}

std::string TResult::sGetExpected() const {
    return sDegreesText(m_expected);
}

std::string TResult::sGetMean() const {
    return bHasSamples() ? sAngleText(dGetMean()) : sPlaceholder();
}

std::string TResult::sGetAverageError() const {
    return bHasSamples() ? sDegreesText(dGetAverageError()) : sPlaceholder();
}

std::string TResult::sGetStdDev() const {
    return bHasSamples() ? sAngleText(dGetStdDev()) : sPlaceholder();
}

std::string TResult::sGetMax() const {
    return bHasSamples() ? sAngleText(m_maximum) : sPlaceholder();
}

std::string TResult::sGetMin() const {
    return bHasSamples() ? sAngleText(m_minimum) : sPlaceholder();
}

std::string TResult::sGetSpread() const {
    // The spread is taken over the placed samples, so for an expected 355 the samples 359 and 1
    // degree spread 2 degrees, not 358.
    return bHasSamples() ? sAngleText(m_maximum - m_minimum) : sPlaceholder();
}

std::string TResult::sGetCsvHeader() {
    return "Expected,Ave Error,Std Dev,Spread";
}

std::string TResult::sGetCsvRow() const {
    return sGetCsvRow(sGetExpected());
}

std::string TResult::sGetCsvRow(const std::string& expectedText) const {
    return expectedText + "," + sGetAverageError() + "," + sGetStdDev() + "," + sGetSpread();
}

uint32_t TResult::iGetThresholdColor(double value, double limit) {
    // With a limit of 1.5: 1.2 (ratio 0.80) gets no colour, 1.3 (0.87) a warning and 1.49 (0.993)
    // a failure, while 2.0 is held to 1.5, ratio 1, a failure.
    if (limit == 0)
        limit = 1;
    if (value > limit)
        value = limit;
    else if (value < 0)
        value = 0;
    const double ratio = value / limit;
    if (ratio > 0.99)
        return COLOR_FAILURE;
    if (ratio > 0.85)
        return COLOR_WARNING;
    return COLOR_NONE;
}

uint32_t TResult::iGetAverageErrorColor(double limitDegrees) const {
    return bHasSamples() ? iGetThresholdColor(dGetAverageError(), limitDegrees) : COLOR_NONE;
}

uint32_t TResult::iGetStdDevColor(double limitDegrees) const {
    // The deviation is turned into degrees here because the limit is in degrees.
    return bHasSamples() ? iGetThresholdColor(dGetStdDev() * RAD_TO_DEG, limitDegrees) : COLOR_NONE;
}

// --- TDirectionResults -------------------------------------------------------

TDirectionResults::TDirectionResults(double expectedAzimuth, double expectedInclination,
                                     double expectedToolFace, int wantedShots)
    : Azimuth(expectedAzimuth), Inclination(expectedInclination, TResult::TSampleWrap::NearZeroOnly),
      ToolFace(expectedToolFace), m_wantedShots(wantedShots) {}

void TDirectionResults::vAddAzimuth(double radians) {
    // fmod keeps the sign of its first argument, so this lands in [0, 2 pi) only for samples from
    // -2 pi up; -0.1 becomes 6.183. dPlaced then moves the sample next to the expected value.
    Azimuth.vAddValue(std::fmod(radians + TWO_PI, TWO_PI));
}

void TDirectionResults::vAddInclination(double radians) {
    Inclination.vAddValue(radians);
}

void TDirectionResults::vAddToolFace(double radians) {
    ToolFace.vAddValue(std::fmod(radians + TWO_PI, TWO_PI));
}

std::string TDirectionResults::sGetCsvHeader(const TDisplaySettingsEx& display) {
    const std::string h = TResult::sGetCsvHeader();
    const std::string inclination = display.bIsOilGasConvention() ? "Inclination" : "Dip";
    // The two lines are joined by CRLF. The first names each angle once and leaves empty cells for
    // the rest of its four columns.
    return "Shot Count,Azimuth,,,," + inclination + ",,,,Tool Face,,,,\r\n,," + h + "," + h + "," + h;
}

std::string TDirectionResults::sGetCsvRow(const TDisplaySettingsEx& display) const {
    std::string inclination;
    if (display.bIsOilGasConvention()) {
        inclination = Inclination.sGetCsvRow();
    } else {
        // The expected inclination as the display shows inclinations, asked
        // with 999 decimals: the number formatting holds them to 18.
        inclination = Inclination.sGetCsvRow(
            display.sFormatInclination(Inclination.dGetExpected() * TResult::DEG_TO_RAD, 999, 8));
    }
    return sGetShotCount() + "," + Azimuth.sGetCsvRow() + "," + inclination + "," + ToolFace.sGetCsvRow();
}

std::string TDirectionResults::sGetShotCount() const {
    return plat::intToStr(iGetShotCount());
}
