#pragma once
// Corrects the orientation of the continuous stations of a path: anchors
// them to the azimuth of the reference at the path's start and, where the
// path also ends on a reference, spreads the remaining azimuth error over the
// moving stations in proportion to time (back correction). Made for one
// recomputation on the thread that recomputes, which holds the collected
// data's mutex meanwhile; works on the sections in place.

#include <cstdint>

#include "DeviceLibrary/Models/Attitude.h"
#include "DeviceLibrary/SurveyData/ContReferenceStation.h"

class TCollectedData;
class TContinuousPath;
class TContinuousSection;
class TContinuousStation;

class TContinuousSectionCalculator {
public:
    /// Applies references, no back correction.
    explicit TContinuousSectionCalculator(TCollectedData& data) : m_data(data) {}

    /// The third option is kept but changes nothing: the start alignment it
    /// stands for is not offered.
    void vSetOptions(bool applyReferences, bool backCorrection, bool alignStart);

    /// Resets, anchors and back-corrects every section of the path, then
    /// marks it calculated. A missing section or reference station raises
    /// the survey data's EResNotFound.
    void vCalculatePath(TContinuousPath& path);
    /// The absolute azimuth of the station being recorded: its section's
    /// start reference azimuth, or the corrected azimuth of the latest
    /// north-seeking station when the section has no start reference.
    void vApplyStartAzimuth(const TContinuousSection& section, TContinuousStation& station);
    /// Manual and north-seeking references give their effective azimuth and
    /// inclination (tool faces 0), a continuous one its full attitude, none
    /// the zero attitude.
    TAttitude GetReferenceAttitude(int32_t key, TContRefType type) const;

    bool bGetApplyReferences() const { return ApplyReferences; }
    bool bGetBackCorrection() const { return BackCorrection; }

private:
    void vApplyReferenceAzimuth(TContinuousSection& section) const;
    void vCorrectSection(TContinuousSection& section) const;

    TCollectedData& m_data;
    bool ApplyReferences = true;
    bool BackCorrection = false;
    bool m_alignStart = false;
    int32_t m_startRefTime = 0;
    TAttitude m_startRefAttitude;
    int32_t m_endRefTime = 0;
    TAttitude m_endRefAttitude;
};
