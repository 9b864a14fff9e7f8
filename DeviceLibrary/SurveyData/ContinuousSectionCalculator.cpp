/*
 * Recomputes the continuous stations of one path in place. vCalculatePath first stores, in member
 * fields, the initial rest end of the first section, the final rest start of the last section and
 * the attitudes of their references. It then resets every station, sets its absolute azimuth from
 * its section's start reference and, with back correction on, spreads the azimuth error found at
 * the final rest over the moving stations by time. A last pass re-reads the start references,
 * because they may point at stations the first pass has just corrected.
 */
#include "DeviceLibrary/SurveyData/ContinuousSectionCalculator.h"

#include <cmath>

#include "DeviceLibrary/Models/Quaternion.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/ContinuousPath.h"
#include "DeviceLibrary/SurveyData/ContinuousSection.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 6.283185307179586;

// Maps an azimuth above π to its negative equivalent, so 350° becomes −10°.
double dSigned(double azimuth) {
    return azimuth > PI ? azimuth - TWO_PI : azimuth;
}

/// The end of the initial rest: when the depth never changes, the whole
/// section is at rest and it ends with the last station.
int32_t iInitialRestEnd(const TContinuousSection& section) {
    const auto it = section.GetMoveStartSkippingUnset();
    if (it != section.GetStations().end())
        return it->second.iGetTimestamp();
    // An empty section gives time 0.
    return section.bIsEmpty() ? 0 : section.GetStations().rbegin()->second.iGetTimestamp();
}

/// The start of the final rest: when the depth never changes, the whole
/// section is at rest from its first station on.
int32_t iFinalRestStart(const TContinuousSection& section) {
    const auto it = section.GetMoveEnd();
    if (it != section.GetStations().end())
        return it->second.iGetTimestamp();
    return section.bIsEmpty() ? 0 : section.GetStations().begin()->second.iGetTimestamp();
}

} // namespace

void TContinuousSectionCalculator::vSetOptions(bool applyReferences, bool backCorrection, bool alignStart) {
    ApplyReferences = applyReferences;
    BackCorrection = backCorrection;
    m_alignStart = alignStart;
}

TAttitude TContinuousSectionCalculator::GetReferenceAttitude(int32_t key, TContRefType type) const {
    switch (type) {
    case crtManual: {
        const TManualStation station = m_data.GetManualStation(key);
        return TAttitude(station.dGetAzimuth(), station.dGetInclination(), 0, 0);
    }
    case crtNorthSeeking: {
        const TNSStation station = m_data.GetEditedNSStation(key);
        return TAttitude(station.dGetAzimuth(), station.dGetInclination(), 0, 0);
    }
    case crtContinuous:
        return m_data.GetContinuousStation(key).GetAttitude();
    default:
        return TAttitude();
    }
}

void TContinuousSectionCalculator::vApplyReferenceAzimuth(TContinuousSection& section) const {
    if (!ApplyReferences)
        return;
    const double azimuth = GetReferenceAttitude(section.iGetStartRefKey(), section.GetStartRefType()).Azimuth;
    for (auto& [time, station] : section.GetStations())
        station.vSetAbsoluteAz(azimuth);
}

void TContinuousSectionCalculator::vCorrectSection(TContinuousSection& section) const {
    if (!ApplyReferences)
        return;
    auto& stations = section.GetStations();
    const auto first = section.GetMoveStartSkippingUnset();
    if (first == stations.end())
        return;
    // Back correction needs both an end reference and the option; without them the section keeps
    // only its absolute azimuth.
    if (!section.bHasEndReference() || !BackCorrection)
        return;
    const auto last = section.GetMoveEnd();
    // The loop below walks from first up to last, so last must not lie before first.
    if (last == stations.end() || last->first < first->first)
        return;
    // The duration spans the whole path, from the first section's initial rest end to the last
    // section's final rest start, not this section alone.
    const double duration = static_cast<double>(m_endRefTime) - m_startRefTime;
    if (duration <= 0)
        return;

    // The error is the end reference azimuth minus the corrected azimuth at the move end. Wrapping
    // keeps it within ±π, so 170° against 190° gives 340°, which wraps to −20°.
    double d = dSigned(m_endRefAttitude.Azimuth) - dSigned(last->second.GetAttitude().Azimuth);
    if (d > PI)
        d -= TWO_PI;
    else if (d < -PI)
        d += TWO_PI;
    TQuaternion rotation(std::cos(d / 2), 0, 0, std::sin(d / 2));
    rotation.bNormalise();

    for (auto it = first;; ++it) {
        TContinuousStation& station = it->second;
        // The exponent is the share of path time passed. With reference times 100 and 300, a
        // station at 200 gets Pow(0.5) and one at 300 gets Pow(1).
        station.vSetDriftCorrection(rotation.Pow((station.iGetTimestamp() - m_startRefTime) / duration));
        if (it == last)
            break;
    }
}

void TContinuousSectionCalculator::vCalculatePath(TContinuousPath& path) {
    const TContinuousPath::TSectionSet indices = path.GetSections();
    if (!indices.empty()) {
        const TContinuousSection& first = m_data.pGetContinuousSection(path.iGetFirstSection());
        m_startRefTime = iInitialRestEnd(first);
        m_startRefAttitude = GetReferenceAttitude(first.iGetStartRefKey(), first.GetStartRefType());
        const TContinuousSection& last = m_data.pGetContinuousSection(path.iGetLastSection());
        m_endRefTime = iFinalRestStart(last);
        m_endRefAttitude = GetReferenceAttitude(last.iGetEndRefKey(), last.GetEndRefType());
    }

    for (uint16_t index : indices) {
        TContinuousSection& section = m_data.pGetContinuousSection(index);
        for (auto& [time, station] : section.GetStations()) {
            // Clears earlier results so a recomputation starts again from the update, and so
            // vCorrectSection measures the move-end error with only the new absolute azimuth
            // applied.
            station.vSetAbsoluteAz(0);
            station.vResetCorrections();
        }
        if (section.bHasStartReference()) {
            // The azimuth must be set before the correction, since the error is measured on the
            // corrected attitude.
            vApplyReferenceAzimuth(section);
            vCorrectSection(section);
        }
    }
    // A section's start reference may be a station of the section before it,
    // whose attitude the loop above has just corrected.
    for (uint16_t index : indices)
        vApplyReferenceAzimuth(m_data.pGetContinuousSection(index));
    path.bCalculated = true;
}

void TContinuousSectionCalculator::vApplyStartAzimuth(const TContinuousSection& section,
                                                      TContinuousStation& station) {
    if (!section.bHasStartReference())
        station.vSetAbsoluteAz(m_data.GetLastNSStation().dGetCorrectedAzimuth());
    else
        station.vSetAbsoluteAz(
            GetReferenceAttitude(section.iGetStartRefKey(), section.GetStartRefType()).Azimuth);
}
