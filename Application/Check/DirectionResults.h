#pragma once
// Statistics of a check direction against its expected angles.
//
// TResult holds one angle of one direction: the expected value, the measured
// samples, and from them the mean, the average error (the error of the mean),
// the population standard deviation, the extremes and the spread, with their
// texts for grids and CSV files and the warning and failure colours against a
// limit. TDirectionResults bundles the azimuth, inclination and tool-face
// results of a direction and writes its CSV header and row.
//
// Units: the expected value and the average error are in degrees; samples,
// mean, standard deviation, extremes and spread in radians; every text in
// degrees. Results are rebuilt from the stations for every refresh, report
// and summary; each user (GUI thread) works on its own instance.

#include <cstdint>
#include <string>
#include <vector>

class TDisplaySettingsEx;

class TResult {
public:
    /// How a sample is placed next to the expected value before it counts.
    enum class TSampleWrap {
        /// A full-circle angle (azimuth, tool face): the sample is moved by
        /// whole turns into (expected - 180, expected + 180] degrees, so that
        /// a sample at 1 degree counts as 361 for an expected 355.
        AroundExpected,
        /// Inclination: a sample above 180 degrees counts as negative (one
        /// turn less) when the expected value lies within 10 degrees of zero;
        /// any other sample counts as given.
        NearZeroOnly,
    };

    static constexpr double RAD_TO_DEG = 57.29577951308232;
    static constexpr double DEG_TO_RAD = 0.017453292519943295;

    /// Colours, laid out 0x00BBGGRR.
    static constexpr uint32_t COLOR_FAILURE = 0x203BF0;
    static constexpr uint32_t COLOR_WARNING = 0x76D9FE;
    static constexpr uint32_t COLOR_NONE = 0x1FFFFFFF;

    explicit TResult(double expectedDegrees, TSampleWrap wrap = TSampleWrap::AroundExpected);

    /// Removes all samples.
    void vClear();
    /// Adds one sample (radians) after placing it next to the expected value.
    void vAddValue(double radians);

    double dGetExpected() const { return m_expected; }
    int iGetSampleCount() const { return static_cast<int>(m_samples.size()); }
    bool bHasSamples() const { return !m_samples.empty(); }
    /// The samples as they count (radians), in the order they were added.
    const std::vector<double>& GetSamples() const { return m_samples; }

    /// Mean in radians; 0 without samples.
    double dGetMean() const;
    /// |mean - expected| in degrees: the error of the mean. Without samples
    /// the mean counts as 0, so the error is |expected|; callers that rank
    /// directions leave out results without samples.
    double dGetAverageError() const;
    /// Population standard deviation (divisor n) in radians; 0 without samples.
    double dGetStdDev() const;
    double dGetMax() const { return m_maximum; }
    double dGetMin() const { return m_minimum; }

    std::string sGetExpected() const;
    /// The texts below are the placeholder "-" when there are no samples.
    std::string sGetMean() const;
    std::string sGetAverageError() const;
    std::string sGetStdDev() const;
    std::string sGetMax() const;
    std::string sGetMin() const;
    std::string sGetSpread() const;

    /// "Expected,Ave Error,Std Dev,Spread"
    static std::string sGetCsvHeader();
    /// Expected, average error, standard deviation and spread, joined by ",".
    std::string sGetCsvRow() const;
    /// The same with the given text in the Expected column.
    std::string sGetCsvRow(const std::string& expectedText) const;

    /// Failure colour when value/limit > 0.99, warning when > 0.85, else no
    /// colour; the value is held to [0, limit] first and a limit of 0 counts
    /// as 1, so a value at or above the limit is always a failure.
    static uint32_t iGetThresholdColor(double value, double limit);
    /// No colour without samples; else the colour of the average error.
    uint32_t iGetAverageErrorColor(double limitDegrees) const;
    /// No colour without samples; else the colour of the standard deviation
    /// in degrees.
    uint32_t iGetStdDevColor(double limitDegrees) const;

    /// The text shown for a value that does not exist: "-".
    static const std::string& sPlaceholder();
    /// Degrees rounded to 7 significant digits with 2 decimals, the user's
    /// decimal separator.
    static std::string sAngleText(double radians);
    static std::string sDegreesText(double degrees);

private:
    static constexpr double MEAN_NOT_COMPUTED = 99999999;
    static constexpr double MAX_RESET = -9999999;
    static constexpr double MIN_RESET = 9999999;

    double dPlaced(double radians) const;

    double m_expected;
    TSampleWrap m_wrap;
    std::vector<double> m_samples;
    mutable double m_cachedMean = MEAN_NOT_COMPUTED;
    double m_maximum = MAX_RESET;
    double m_minimum = MIN_RESET;
};

class TDirectionResults {
public:
    /// The verdict word of a direction without any shot.
    static constexpr const char* NO_DATA = "NO DATA";

    /// Expected angles in degrees; `wantedShots` is the number of shots the
    /// direction asks for (0: no wish).
    TDirectionResults(double expectedAzimuth, double expectedInclination, double expectedToolFace,
                      int wantedShots = 0);

    /// Azimuth sample (radians), first brought into [0, 2 pi).
    void vAddAzimuth(double radians);
    /// Inclination sample (radians), as given.
    void vAddInclination(double radians);
    /// Tool-face sample (radians), first brought into [0, 2 pi).
    void vAddToolFace(double radians);

    /// Two lines: the angle titles above their four columns ("Inclination",
    /// or "Dip" outside the oil-and-gas convention), then the column titles.
    static std::string sGetCsvHeader(const TDisplaySettingsEx& display);
    /// Shot count, then the azimuth, inclination and tool-face columns.
    /// Outside the oil-and-gas convention the expected inclination is shown
    /// as the display shows inclinations.
    std::string sGetCsvRow(const TDisplaySettingsEx& display) const;

    /// Shots taken: the number of azimuth samples.
    int iGetShotCount() const { return Azimuth.iGetSampleCount(); }
    std::string sGetShotCount() const;
    int iGetWantedShots() const { return m_wantedShots; }
    /// False for a direction without any shot ("NO DATA"): it has no
    /// statistics and takes no part in the maxima over directions.
    bool bHasData() const { return Azimuth.bHasSamples(); }
    /// True when the direction has at least as many shots as it asks for;
    /// the check cannot pass while any direction is short.
    bool bHasAllShots() const { return iGetShotCount() >= m_wantedShots; }

    TResult Azimuth;
    TResult Inclination;
    TResult ToolFace;

private:
    int m_wantedShots;
};
