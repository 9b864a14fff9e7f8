/*
 * Builds the column texts and two highlight colours of a north-seeking station from survey,
 * display and testing settings held by reference. mapGetColumnTexts fills a map keyed by column,
 * using private helpers for the lengths and for the angle decimals. Those decimals live in one
 * atomic shared by every printer: the first angle text fixes them, and they stay until
 * vForgetAngleDecimals resets them. Both colour getters go through iAbortColor first, so a failed
 * or movement-aborted station gets the same colour in both columns before any threshold is
 * checked. The time and duration formatters are static and read no settings.
 */
#include "DeviceLibrary/Presenters/StationPrinter.h"

#include <atomic>
#include <ctime>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Text.h"

namespace {

/// Significant digits of the length, angle and temperature texts.
constexpr int TEXT_PRECISION = 8;
// Decimals for the measured magnitudes and the raw sensor axes; the deltas from the expected
// values use DELTA_DECIMALS instead.
constexpr int QC_DECIMALS = 4;
constexpr int DELTA_DECIMALS = 2;

/// Angle decimals of the run; -1 until the first angle text takes them.
std::atomic<int> g_angleDecimals{-1};

/// strftime into a buffer that holds at most `TStationPrinter::MAX_TIME_TEXT`
/// characters; false when the text does not fit (or would be empty).
bool bFormatFitting(const std::tm& t, const std::string& format, std::string& out) {
    // One byte beyond MAX_TIME_TEXT for the terminator. strftime returns 0 when the text and its
    // terminator do not fit, so at most MAX_TIME_TEXT characters come out.
    char buffer[TStationPrinter::MAX_TIME_TEXT + 1];
    const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &t);
    if (n == 0)
        return false;
    out.assign(buffer, n);
    return true;
}

} // namespace

TStationPrinter::TStationPrinter(const TSettingsManager& settings)
    : TStationPrinter(*settings.SurveySettings, *settings.DisplaySettings, *settings.TestingSettings) {}

TStationPrinter::TStationPrinter(const TSurveySettings& survey, const TDisplaySettingsEx& display,
                                 const TTestingSettings& testing)
    : m_survey(survey), m_display(display), m_testing(testing) {}

void TStationPrinter::vForgetAngleDecimals() {
    g_angleDecimals = -1;
}

int TStationPrinter::iAngleDecimals() const {
    int decimals = g_angleDecimals.load();
    if (decimals >= 0)
        return decimals;
    // The first printer to get here sets the value for the whole run.
    int expected = -1;
    const int now = m_display.iGetPrecision();
    // If another thread stored first, the exchange fails and expected now holds that thread's
    // value, so every caller returns the same decimals.
    return g_angleDecimals.compare_exchange_strong(expected, now) ? now : expected;
}

std::string TStationPrinter::sLengthText(double metres) const {
    return m_display.sFormatLength(metres, false, TDisplaySettings::USE_DISPLAY_PRECISION, TEXT_PRECISION);
}

std::string TStationPrinter::sFormatTimeText(int64_t localSeconds, const std::string& dateFormat) {
    std::tm t{};
    const time_t tt = static_cast<time_t>(localSeconds);
    // The round trip rejects seconds that do not fit time_t. gmtime_r is used rather than a
    // local-time conversion because the seconds are already local wall-clock time and must not be
    // shifted by the time zone again.
    if (static_cast<int64_t>(tt) != localSeconds || gmtime_r(&tt, &t) == nullptr)
        return "-";
    std::string text;
    if (bFormatFitting(t, dateFormat + " %H:%M:%S", text))
        return text;
    // The default format yields 8 + 1 + 8 = 17 characters, well within the 24 allowed.
    if (bFormatFitting(t, std::string(DEFAULT_DATE_FORMAT) + " %H:%M:%S", text))
        return text;
    return "-";
}

std::string TStationPrinter::sFormatDuration(int64_t seconds) {
    std::string text;
    uint64_t magnitude = static_cast<uint64_t>(seconds);
    if (seconds < 0) {
        text = "-";
        // The negation is done in unsigned arithmetic, so even the most negative int64_t gets its
        // magnitude without overflow.
        magnitude = 0 - magnitude;
    }
    const auto twoDigits = [](uint64_t v) {
        std::string s = std::to_string(v);
        return s.size() < 2 ? "0" + s : s;
    };
    // For -3725: 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5, giving "-01:02:05". Hours
    // may run past two digits, as in "100:00:00" for 360000.
    text +=
        twoDigits(magnitude / 3600) + ":" + twoDigits(magnitude / 60 % 60) + ":" + twoDigits(magnitude % 60);
    return text;
}

TStationPrinter::TColumnTexts TStationPrinter::mapGetColumnTexts(const TNSStation& station) const {
    TColumnTexts texts;

    // Base values.
    texts[sdcStation] = plat::intToStr(station.iGetStationNumber());
    // The timestamp is widened to 64 bits before the station's time offset is subtracted; the
    // difference is the local seconds that sFormatTimeText expects.
    texts[sdcTimestamp] =
        sFormatTimeText(static_cast<int64_t>(station.iGetTimestamp()) - station.iGetStationTimeOffset(),
                        m_display.sGetUnixDateStringFormat());
    if (station.bIsDepthSet()) {
        texts[sdcDepth] = sLengthText(station.dGetDepth());
        // The depth less its offset: a depth of 1000 with an offset of 2.5 shows 997.5 in the
        // display units.
        texts[sdcOffsetDepth] = sLengthText(station.dGetDepth() - station.dGetDepthOffset());
        texts[sdcCourseLength] = sLengthText(station.dGetCourseLength());
        texts[sdcDirection] = station.sGetRunType();
    } else {
        for (const auto key : {sdcDepth, sdcOffsetDepth, sdcCourseLength, sdcDirection})
            texts[key] = "-";
    }

    // Orientation.
    const int angleDecimals = iAngleDecimals();
    texts[sdcInclination] =
        m_display.sFormatInclination(station.dGetCorrectedInclination(), angleDecimals, TEXT_PRECISION);
    texts[sdcAzimuth] =
        TDisplaySettingsEx::sFormatAngle(station.dGetCorrectedAzimuth(), angleDecimals, TEXT_PRECISION);
    texts[sdcOffGravTF] =
        TDisplaySettingsEx::sFormatAngle(station.dGetCorrectedGravTF(), angleDecimals, TEXT_PRECISION);
    texts[sdcOffGyroTF] =
        TDisplaySettingsEx::sFormatAngle(station.dGetCorrectedGyroTF(), angleDecimals, TEXT_PRECISION);

    // Quality control.
    texts[sdcCalculatedHER] = station.sGetGyroMagnitudeText(QC_DECIMALS);
    texts[sdcDeltaHER] = station.sGetGyroMagnitudeErrorText(m_survey.dGetExpectedHER(), DELTA_DECIMALS);
    // The index selects the axis: 0, 1 and 2 for x, y and z, matching the column names.
    texts[sdcGyroWx] = station.sGetRawGyroText(0, QC_DECIMALS);
    texts[sdcGyroWy] = station.sGetRawGyroText(1, QC_DECIMALS);
    texts[sdcGyroWz] = station.sGetRawGyroText(2, QC_DECIMALS);
    texts[sdcCalculatedGt] = station.sGetAccelMagnitudeText(QC_DECIMALS);
    double expectedGt = 0;
    {
        // The GUI thread may change the testing settings, so ExpectedGt is copied under its
        // owner's lock, and the lock is released before any formatting.
        TMXLock lock(m_testing.GetMutex());
        expectedGt = m_testing.ExpectedGt;
    }
    texts[sdcDeltaGt] = station.sGetAccelMagnitudeErrorText(expectedGt, DELTA_DECIMALS);
    texts[sdcAccelGx] = station.sGetRawAccelText(0, QC_DECIMALS);
    texts[sdcAccelGy] = station.sGetRawAccelText(1, QC_DECIMALS);
    texts[sdcAccelGz] = station.sGetRawAccelText(2, QC_DECIMALS);

    // Measurement.
    texts[sdcStationType] = station.sGetStatus();
    texts[sdcTemperature] = m_display.sFormatTemperature(station.dGetTemperature(), false, 1, TEXT_PRECISION);
    texts[sdcDuration] = sFormatDuration(station.iGetMeasurementTime());
    texts[sdcResultFit] = station.sGetQuality();
    texts[sdcPercentCompleted] = station.sGetPercentComplete();
    return texts;
}

uint32_t TStationPrinter::iAbortColor(const TNSStation& station) const {
    if (station.bIsFailed())
        return COLOR_FAILED;
    if (station.bIsMovementAbort())
        return COLOR_MOVEMENT_ABORT;
    return COLOR_NONE;
}

uint32_t TStationPrinter::iGetResultFitColor(const TNSStation& station) const {
    const uint32_t abort = iAbortColor(station);
    if (abort != COLOR_NONE)
        return abort;
    // A quality at or below the threshold is highlighted, so a value exactly equal to the
    // threshold counts as beyond it.
    return station.dGetQuality() <= m_display.dGetResultFitThreshold() ? COLOR_BEYOND_THRESHOLD : COLOR_NONE;
}

uint32_t TStationPrinter::iGetDeltaHERColor(const TNSStation& station) const {
    const uint32_t abort = iAbortColor(station);
    if (abort != COLOR_NONE)
        return abort;
    const double error = station.dGetGyroMagnitudeError(m_survey.dGetExpectedHER());
    // The station computes the error against the survey's expected Earth rate; an error at or
    // above the threshold is highlighted.
    return error >= m_display.dGetDeltaHERThreshold() ? COLOR_BEYOND_THRESHOLD : COLOR_NONE;
}
