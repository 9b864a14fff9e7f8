/*
 * Builds the two check verdicts from the directions' results. The constructor walks the directions
 * in name order and offers each azimuth average error and standard deviation of a direction with
 * data to a TLargest. Judge then turns each largest figure and its limit into a TCheckVerdict,
 * which writes itself as a word, a CSV line or a label text, all numbers through the one "0.00"
 * format.
 */
#include "Application/Check/CheckSummary.h"

#include <cmath>

#include "Platform/Text.h"

namespace {

constexpr const char* FIGURE_FORMAT = "0.00";

std::string sFigure(double v) {
    return plat::formatFloat(FIGURE_FORMAT, v);
}

/// Keeps the largest figure seen so far and its direction; a later equal
/// figure takes the name, and a figure that is not a number beats any.
class TLargest {
public:
    // The held figure stays only when one is held, the offer is a number, and the held figure is
    // either not a number or larger. Offers of 0.5 for East, then 0.5 for North, leave North. Once
    // a not-a-number is held, only another not-a-number replaces it.
    void vOffer(float value, const std::string& direction) {
        if (m_has && !std::isnan(value) && (std::isnan(m_value) || value < m_value))
            return;
        m_has = true;
        m_value = value;
        m_direction = direction;
    }
    bool bHas() const { return m_has; }
    float fValue() const { return m_value; }
    const std::string& sDirection() const { return m_direction; }

private:
    bool m_has = false;
    float m_value = 0;
    std::string m_direction;
};

// Limit is set whatever the outcome. With nothing offered, the kind alone tells whether no
// direction had data or there were no directions, and Value stays 0. A not-a-number value fails
// before the shots are asked about, so a short direction turns only a figure below its limit into
// Incomplete.
TCheckVerdict Judge(const TLargest& largest, double value, double limit, bool anyDirection, bool allShots) {
    TCheckVerdict verdict;
    verdict.Limit = limit;
    if (!largest.bHas()) {
        verdict.Kind = anyDirection ? TCheckVerdict::TKind::NoData : TCheckVerdict::TKind::NoDirections;
        return verdict;
    }
    verdict.Direction = largest.sDirection();
    verdict.Value = value;
    if (std::isnan(value) || value >= limit)
        verdict.Kind = TCheckVerdict::TKind::Fail;
    else
        verdict.Kind = allShots ? TCheckVerdict::TKind::Pass : TCheckVerdict::TKind::Incomplete;
    return verdict;
}

} // namespace

std::string TCheckVerdict::sGetWord() const {
    switch (Kind) {
    case TKind::Pass:
        return "PASS";
    case TKind::Fail:
        return "FAIL";
    case TKind::Incomplete:
        return "INCOMPLETE";
    case TKind::NoData:
        return TDirectionResults::NO_DATA;
    case TKind::NoDirections:
        // NoDirections, and any other value Kind may hold, leaves the switch and reads "NO
        // DIRECTIONS".
        break;
    }
    return "NO DIRECTIONS";
}

std::string TCheckVerdict::sGetCsvLine() const {
    if (!bHasValue())
        return sGetWord() + ",-,-," + sFigure(Limit);
    return sGetWord() + "," + Direction + "," + sFigure(Value) + "," + sFigure(Limit);
}

std::string TCheckVerdict::sGetLabelText() const {
    if (!bHasValue())
        return sGetWord() + " (" + sFigure(Limit) + ")";
    return sGetWord() + " - " + Direction + " " + sFigure(Value) + " (" + sFigure(Limit) + ")";
}

TCheckSummary::TCheckSummary(const TResultsMap& results, double errorLimitDegrees,
                             double stdDevLimitDegrees) {
    TLargest largestError;
    TLargest largestStdDev;
    bool allShots = true;
    for (const auto& [name, result] : results) {
        // A short direction clears allShots even when it is then left out of the maxima for having
        // no shots.
        if (!result.bHasAllShots())
            allShots = false;
        if (!result.bHasData())
            continue;
        largestError.vOffer(static_cast<float>(result.Azimuth.dGetAverageError()), name);
        largestStdDev.vOffer(static_cast<float>(result.Azimuth.dGetStdDev()), name);
    }
    // A non-empty map whose directions all lack data gives NoData rather than NoDirections.
    const bool anyDirection = !results.empty();
    m_averageError = Judge(largestError, largestError.fValue(), errorLimitDegrees, anyDirection, allShots);
    // The deviation is ranked in radians and shown in degrees, both in
    // single precision.
    const float stdDevDegrees = static_cast<float>(largestStdDev.fValue() * TResult::RAD_TO_DEG);
    m_stdDev = Judge(largestStdDev, stdDevDegrees, stdDevLimitDegrees, anyDirection, allShots);
}

std::string TCheckSummary::sGetDetailSuffix(const TDirectionResults& results) {
    return results.bHasData() ? std::string() : std::string(",") + TDirectionResults::NO_DATA;
}
