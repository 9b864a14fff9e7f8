// Simulated north-seeking survey: the shape the screenshots and benchmarks
// rely on (down the well to one bottom station and back, depths and times in
// step, the odd failed or aborted measurement left out of the well path) and
// the same survey for the same seed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "tools/sim/SimSurvey.h"

TEST(SimSurvey, goesDownToOneBottomStationAndBackWithOnlyGoodMeasurementsSelected) {
    TCollectedData data;
    kvsim::SimSurveySpec spec;
    spec.stations = 200;
    kvsim::addSimulatedNSSurvey(data, spec);
    const auto stations = data.GetNSStations();
    ASSERT_EQ(stations.size(), 200u);

    int bottoms = 0, failed = 0, aborted = 0, index = 0;
    double lastDepth = -1;
    for (const auto& [time, s] : stations) {
        SCOPED_TRACE("station " + std::to_string(index + 1));
        EXPECT_EQ(time, spec.startTime + index * spec.spacingSeconds);
        const TRunType expected = index < 100 ? rtInRun : index == 100 ? rtBottom : rtOutRun;
        EXPECT_EQ(s.GetRunType(), expected);
        if (index > 0) {
            EXPECT_NEAR(s.dGetDepth() - lastDepth, index <= 100 ? spec.courseLength : -spec.courseLength,
                        1e-9);
        }
        lastDepth = s.dGetDepth();
        bottoms += s.GetRunType() == rtBottom;
        failed += s.bIsFailed();
        aborted += s.bIsMovementAbort();
        const bool good = !s.bIsFailed() && !s.bIsMovementAbort();
        EXPECT_EQ(data.GetWellPath().bIsStationSelected(time), good);
        ++index;
    }
    EXPECT_EQ(bottoms, 1);
    EXPECT_GT(failed, 0);
    EXPECT_GT(aborted, 0);
    EXPECT_TRUE(data.GetWellPath().GetInLog().GetSelection().bIsNSSelected(spec.startTime +
                                                                           100 * spec.spacingSeconds));
    EXPECT_TRUE(data.GetWellPath().GetOutLog().GetSelection().bIsNSSelected(spec.startTime +
                                                                            100 * spec.spacingSeconds));
}

TEST(SimSurvey, theSameSeedGivesTheSameSurvey) {
    TCollectedData a, b;
    kvsim::SimSurveySpec spec;
    spec.stations = 30;
    kvsim::addSimulatedNSSurvey(a, spec);
    kvsim::addSimulatedNSSurvey(b, spec);
    std::vector<std::string> linesA, linesB;
    a.vExportProcessed(linesA);
    b.vExportProcessed(linesB);
    EXPECT_EQ(linesA, linesB);
}
