// Continuous path: its section set and the linking of sections without a
// start reference to the section before them.
#include <gtest/gtest.h>

#include <map>

#include "DeviceLibrary/SurveyData/ContinuousPath.h"
#include "DeviceLibrary/SurveyData/ContinuousSection.h"
#include "SurveyTestData.h"

using namespace surveytest;

TEST(ContinuousPath, sectionsAndTheCalculatedFlag) {
    TContinuousPath path;
    EXPECT_EQ(path.iGetFirstSection(), 0);
    EXPECT_EQ(path.iGetLastSection(), 0);
    path.vAddSection(7);
    path.vAddSection(3);
    path.vAddSection(7);
    EXPECT_EQ(path.GetSections().size(), 2u);
    EXPECT_EQ(path.iGetFirstSection(), 3);
    EXPECT_EQ(path.iGetLastSection(), 7);
    path.bCalculated = true;
    path.vAddSection(9);
    EXPECT_FALSE(path.bCalculated);
}

TEST(ContinuousPath, linkingGivesLaterSectionsTheFinalRestOfTheSectionBefore) {
    std::map<uint16_t, TContinuousSection> sections;
    int32_t t = 100;
    for (uint16_t index : {1, 2, 4, 5}) {
        for (double depth : {10.0, 20.0, 20.0})
            sections[index].vAddStation(contStation(t++, index, depth));
    }
    sections[5].vSetStartReference(555, crtNorthSeeking);

    TContinuousPath path;
    for (uint16_t index : {1, 2, 3, 4, 5})
        path.vAddSection(index);
    path.bCalculated = true;
    path.vLinkSections(sections);

    EXPECT_FALSE(path.bCalculated);
    EXPECT_FALSE(sections[1].bHasStartReference()); // the first section stays without
    EXPECT_EQ(sections[2].GetStartRefType(), crtContinuous);
    EXPECT_EQ(sections[2].iGetStartRefKey(), 101);  // section 1's start of final rest
    EXPECT_FALSE(sections[4].bHasStartReference()); // section 3 does not exist
    EXPECT_EQ(sections[5].iGetStartRefKey(), 555);  // an own reference stays
}
