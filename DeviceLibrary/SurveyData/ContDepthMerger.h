#pragma once
// Gives every station of a continuous section its depth, course length and
// run type from the survey's time/depth log, in one walk along both. Made for
// one depth recomputation on the thread that recomputes, which holds the
// survey data's mutex meanwhile; it takes no lock of its own.

#include <cstdint>
#include <map>

#include "DeviceLibrary/SurveyData/BaseStation.h"

class TContinuousSection;

class TContDepthMerger {
public:
    using TTimeDepthLog = std::map<int32_t, double>;

    /// Keeps a reference to the log; the reference points start at (0, 0).
    explicit TContDepthMerger(const TTimeDepthLog& log) : m_log(log) {}

    void vSetReferencePoints(const TReferencePoint& first, const TReferencePoint& bottom,
                             const TReferencePoint& last);

    /// A station whose time is not logged gets the unset depth and keeps its
    /// course length and run type; when the log runs out, the remaining
    /// stations keep what they had.
    void vMergeSection(TContinuousSection& section) const;

private:
    const TTimeDepthLog& m_log;
    TReferencePoint m_bottom{0, 0.0};
    TReferencePoint m_first{0, 0.0};
    TReferencePoint m_last{0, 0.0};
};
