#pragma once
// The verdict of a check over all its directions. Only the azimuth
// statistics take part: the largest average error (degrees) and the largest
// standard deviation (degrees) over the directions, each against its limit.
// Both figures are ranked in single precision, and of equal figures the
// later direction in name order is named.
//
// A direction without shots ("NO DATA") has no statistics and is left out
// of the maxima. The check never passes while a direction has fewer shots
// than it asks for: a figure below its limit then reads "INCOMPLETE"; a
// figure at or above its limit is a "FAIL" whatever is missing. With no
// direction holding data the figures read "NO DATA", with no directions at
// all "NO DIRECTIONS". A figure that is not a number (a station without a
// solution) ranks highest and fails.
//
// A value class built from the results of the directions; used on the GUI
// thread by the summary of the results report and the results window.

#include <map>
#include <string>

#include "Application/Check/DirectionResults.h"

/// One figure of the check against its limit.
struct TCheckVerdict {
    enum class TKind { Pass, Fail, Incomplete, NoData, NoDirections };

    TKind Kind = TKind::NoDirections;
    /// The direction with the largest figure; empty when there is none.
    std::string Direction;
    /// The largest figure in degrees, as ranked (single precision).
    double Value = 0;
    /// The limit in degrees.
    double Limit = 0;

    bool bIsPass() const { return Kind == TKind::Pass; }
    /// Something was measured: the direction and the figure are set.
    bool bHasValue() const { return Kind == TKind::Pass || Kind == TKind::Fail || Kind == TKind::Incomplete; }
    /// "PASS", "FAIL", "INCOMPLETE", "NO DATA" or "NO DIRECTIONS".
    std::string sGetWord() const;
    /// word,direction,figure,limit with "0.00" numbers; "-" for the
    /// direction and the figure when there is none.
    std::string sGetCsvLine() const;
    /// "PASS - North 0.42 (1.50)"; without a figure "NO DATA (1.50)".
    std::string sGetLabelText() const;
};

class TCheckSummary {
public:
    using TResultsMap = std::map<std::string, TDirectionResults>;

    /// Limits in degrees.
    TCheckSummary(const TResultsMap& results, double errorLimitDegrees, double stdDevLimitDegrees);

    /// The largest average error of the azimuth.
    const TCheckVerdict& GetAverageError() const { return m_averageError; }
    /// The largest standard deviation of the azimuth.
    const TCheckVerdict& GetStdDev() const { return m_stdDev; }
    /// Both figures pass.
    bool bPassed() const { return m_averageError.bIsPass() && m_stdDev.bIsPass(); }

    /// The text after a direction's statistics in the summary's detail
    /// lines: ",NO DATA" for a direction without shots, else empty.
    static std::string sGetDetailSuffix(const TDirectionResults& results);

private:
    TCheckVerdict m_averageError;
    TCheckVerdict m_stdDev;
};
