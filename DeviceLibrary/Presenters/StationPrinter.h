#pragma once
// Turns one north-seeking station into the texts of its columns and the
// highlight colours of two of them, for every view and export that shows
// north-seeking stations (the all-stations grid, the check's direction grid,
// the check's station CSV). The texts follow the operator's display settings:
// units, zero convention, decimals and date format.
//
// The printer keeps no state of its own but the angle decimals of the run
// (see mapGetColumnTexts). The settings it reads belong to the settings
// manager and may be changed by the GUI thread meanwhile: every read takes
// the owner's lock, so a printer may be used on any thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class TDisplaySettingsEx;
class TNSStation;
class TSettingsManager;
class TSurveySettings;
class TTestingSettings;

class TStationPrinter {
public:
    /// Column keys. The gaps (2, 3, 12 to 19, 30, 31) are never filled.
    enum TStationDataColumns : int {
        sdcStation = 0,
        sdcTimestamp = 1,
        sdcDepth = 4,
        sdcOffsetDepth = 5,
        sdcCourseLength = 6,
        sdcDirection = 7,
        sdcInclination = 8,
        sdcAzimuth = 9,
        sdcOffGravTF = 10,
        sdcOffGyroTF = 11,
        sdcCalculatedHER = 20,
        sdcDeltaHER = 21,
        sdcGyroWx = 22,
        sdcGyroWy = 23,
        sdcGyroWz = 24,
        sdcCalculatedGt = 25,
        sdcDeltaGt = 26,
        sdcAccelGx = 27,
        sdcAccelGy = 28,
        sdcAccelGz = 29,
        sdcTemperature = 32,
        sdcPercentCompleted = 33,
        sdcDuration = 34,
        sdcResultFit = 35,
        sdcStationType = 36,
    };
    using TColumnTexts = std::map<TStationDataColumns, std::string>;

    /// Cell colours, laid out 0x00BBGGRR (red in the low byte).
    static constexpr uint32_t COLOR_FAILED = 0x2730D7;           // red
    static constexpr uint32_t COLOR_MOVEMENT_ABORT = 0x436DF4;   // orange
    static constexpr uint32_t COLOR_BEYOND_THRESHOLD = 0x8BE0FE; // light yellow
    static constexpr uint32_t COLOR_NONE = 0x1FFFFFFF;           // the cell keeps its own colour

    /// The date format used when the one of the settings does not fit.
    static constexpr const char* DEFAULT_DATE_FORMAT = "%y-%m-%d";
    /// Longest time text, in bytes.
    static constexpr size_t MAX_TIME_TEXT = 24;

    /// Keeps the manager's survey, display and testing settings (not owned;
    /// the manager must outlive the printer).
    explicit TStationPrinter(const TSettingsManager& settings);
    TStationPrinter(const TSurveySettings& survey, const TDisplaySettingsEx& display,
                    const TTestingSettings& testing);

    /// The texts of the station's columns, in key order. A station whose
    /// depth is unset shows "-" in the depth columns and its run type is not
    /// shown either.
    ///
    /// The angle columns (8 to 11) take their decimals from the display
    /// precision at the first angle text of the program run and keep them
    /// for the rest of the run, for every printer; the length columns follow
    /// the precision as it is now.
    TColumnTexts mapGetColumnTexts(const TNSStation& station) const;

    /// Red for a failed measurement, orange for one aborted by movement,
    /// light yellow when the quality is at or below the result-fit threshold.
    uint32_t iGetResultFitColor(const TNSStation& station) const;
    /// Red and orange as above; light yellow when expected minus measured
    /// Earth rate is at or above the delta-HER threshold.
    uint32_t iGetDeltaHERColor(const TNSStation& station) const;

    /// The local time `localSeconds` (seconds since 1970 in local wall-clock
    /// time) as the date format followed by " %H:%M:%S" (strftime
    /// conversions of the UTC fields), at most MAX_TIME_TEXT bytes. A format
    /// whose text would not fit gives the default format's text; a time that
    /// cannot be broken down gives "-".
    static std::string sFormatTimeText(int64_t localSeconds, const std::string& dateFormat);
    /// hh:mm:ss, each part at least two digits, hours unlimited; a negative
    /// duration gets a leading "-".
    static std::string sFormatDuration(int64_t seconds);

    /// The angle decimals of the run are taken again at the next angle text:
    /// what a new program run would do.
    static void vForgetAngleDecimals();

private:
    int iAngleDecimals() const;
    std::string sLengthText(double metres) const;
    uint32_t iAbortColor(const TNSStation& station) const;

    const TSurveySettings& m_survey;
    const TDisplaySettingsEx& m_display;
    const TTestingSettings& m_testing;
};
