// Section correction: synthetic quaternion streams with a known azimuth
// drift between two north-seeking references come out true after the back
// correction; references of every kind; the start azimuth of the station
// being recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/ContinuousPath.h"
#include "DeviceLibrary/SurveyData/ContinuousSectionCalculator.h"
#include "Platform/Exceptions.h"
#include "SurveyTestData.h"
#include "support/TestSupport.h"

using namespace surveytest;

namespace {

constexpr double INCLINATION = 30.0;

/// A section whose stations come once a second from `start`: two at rest at
/// `depth`, then moving 1 m a second, two at rest at the end (the end of the
/// initial rest is the second station, the final rest starts at the last
/// but one). The stream's
/// azimuth drifts by `rate` degrees a second from `driftFrom` on, relative
/// to `drift0` degrees at that time.
void vAddStream(TCollectedData& data, uint16_t section, int32_t start, int32_t count, double depth,
                double rate, int32_t driftFrom, double drift0 = 0) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t t = start + i;
        const double d = depth + std::clamp(i - 1, 0, count - 3);
        const double azimuth = drift0 + rate * std::max(0, t - driftFrom);
        data.vAddContinuousStation(contStation(t, section, d, rad(azimuth), rad(INCLINATION)));
    }
}

TContinuousSection::TStationMap stationsOf(const TCollectedData& data, uint16_t index) {
    return data.GetContinuousSection(index).GetStations();
}

void vCalculate(TCollectedData& data, const std::vector<uint16_t>& sections, bool backCorrection) {
    TContinuousPath path;
    for (uint16_t s : sections)
        path.vAddSection(s);
    TContinuousSectionCalculator calculator(data);
    calculator.vSetOptions(true, backCorrection, false);
    TMXLock lock(data.GetDataMutex());
    calculator.vCalculatePath(path);
    EXPECT_TRUE(path.bCalculated);
}

void vSetReferences(TCollectedData& data, uint16_t index, int32_t start, int32_t end) {
    TMXLock lock(data.GetDataMutex());
    TContinuousSection& s = data.pGetContinuousSection(index);
    s.vSetStartReference(start, crtNorthSeeking);
    s.vSetEndReference(end, crtNorthSeeking);
}

} // namespace

TEST(ContinuousSectionCalculator, backCorrectionRemovesALinearDrift) {
    const struct {
        const char* name;
        double rate, startAz, endAz;
        bool backCorrection;
        double expectMoving; // expected azimuth (degrees) at 1001 + k, as a function of k
        double expectPerSecond;
    } cases[] = {
        {"drift removed", 0.5, 40, 40, true, 40, 0},
        {"no back correction keeps the drift", 0.5, 40, 40, false, 40, 0.5},
        {"references 10 degrees apart across north", 0, 355, 5, true, 355, 10.0 / 18},
        {"end reference turned back by 10 degrees", 0, 40, 30, true, 40, -10.0 / 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCollectedData data;
        data.iAddNSStation(nsStation(900, 100, rad(c.startAz), rad(INCLINATION)));
        data.iAddNSStation(nsStation(1100, 117, rad(c.endAz), rad(INCLINATION)));
        // Times 1000..1020: rest at 1000-1001, moving to 1019, rest 1019-1020.
        vAddStream(data, 1, 1000, 21, 100, c.rate, 1001);
        vSetReferences(data, 1, 900, 1100);
        vCalculate(data, {1}, c.backCorrection);

        for (const auto& [t, station] : stationsOf(data, 1)) {
            if (t > 1019)
                continue;
            SCOPED_TRACE(t);
            const double expected = c.expectMoving + c.expectPerSecond * std::max(0, t - 1001);
            EXPECT_LE(kvtest::angleDiff(station.dGetAzimuth() * 180.0 / PI, expected, 360), 1e-4);
            EXPECT_NEAR(station.GetAttitude().Inclination, rad(INCLINATION), 1e-5);
            EXPECT_NEAR(station.dGetAbsoluteAz(), rad(c.startAz), 1e-12);
        }
    }
}

TEST(ContinuousSectionCalculator, onlyTheMovingStationsAreBackCorrected) {
    TCollectedData data;
    data.iAddNSStation(nsStation(900, 10, rad(40), rad(INCLINATION)));
    data.iAddNSStation(nsStation(1100, 20, rad(50), rad(INCLINATION)));
    const double depths[] = {10, 10, 20, 20};
    for (int32_t i = 0; i < 4; ++i)
        data.vAddContinuousStation(contStation(1000 + i, 1, depths[i], 0, rad(INCLINATION)));
    vSetReferences(data, 1, 900, 1100);
    vCalculate(data, {1}, true);
    const auto stations = stationsOf(data, 1);
    auto isIdentity = [](const TQuaternion& q) { return q.w == 1 && q.x == 0 && q.y == 0 && q.z == 0; };
    EXPECT_TRUE(isIdentity(stations.at(1000).GetDriftCorrection()));
    EXPECT_TRUE(isIdentity(stations.at(1003).GetDriftCorrection()));
    EXPECT_LE(kvtest::angleDiff(stations.at(1002).dGetAzimuth() * 180.0 / PI, 50, 360),
              1e-4); // the whole correction
    EXPECT_LE(kvtest::angleDiff(stations.at(1003).dGetAzimuth() * 180.0 / PI, 40, 360), 1e-4);
}

TEST(ContinuousSectionCalculator, aSectionThatNeverMovesIsResetAndAnchoredOnly) {
    TCollectedData data;
    data.iAddNSStation(nsStation(900, 50, rad(40), rad(INCLINATION)));
    data.iAddNSStation(nsStation(1100, 50, rad(60), rad(INCLINATION)));
    for (int32_t i = 0; i < 5; ++i)
        data.vAddContinuousStation(contStation(1000 + i, 1, 50.0, rad(i), rad(INCLINATION)));
    vSetReferences(data, 1, 900, 1100);
    {
        // Corrections of an earlier calculation are undone.
        TMXLock lock(data.GetDataMutex());
        data.pGetContinuousSection(1).GetStations().begin()->second.vSetDriftCorrection(
            TQuaternion(0, 0, 0, 1));
    }
    vCalculate(data, {1}, true);
    for (const auto& [t, station] : stationsOf(data, 1)) {
        SCOPED_TRACE(t);
        EXPECT_EQ(station.GetDriftCorrection().w, 1.0);
        EXPECT_LE(kvtest::angleDiff(station.dGetAzimuth() * 180.0 / PI, 40 + (t - 1000), 360), 1e-4);
    }
}

TEST(ContinuousSectionCalculator, aTwoSectionPathIsTiedAcrossItsSections) {
    TCollectedData data;
    data.iAddNSStation(nsStation(900, 100, rad(40), rad(INCLINATION)));
    data.iAddNSStation(nsStation(1100, 136, rad(40), rad(INCLINATION)));
    data.GetWellPath().vSelectNSStation(900, true);
    data.GetWellPath().vSelectNSStation(1100, false);
    // One drift of 0.5 degrees a second through both sections (100 to 118 m,
    // then 118 to 136 m); the second section's stream is relative to the
    // tool's frame at the first one's final rest (1019).
    vAddStream(data, 1, 1000, 21, 100, 0.5, 1001);
    vAddStream(data, 2, 1021, 21, 118, 0.5, 1019);

    // Only the first section starts near a reference and only the second
    // ends near one: they form one path, the second linked to the first.
    data.vAssignSectionReferences(true, true, 15.0);
    const auto paths = data.GetContinuousPaths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths.at(1).GetSections(), (TContinuousPath::TSectionSet{1, 2}));
    EXPECT_TRUE(paths.at(1).bCalculated);
    EXPECT_EQ(data.GetContinuousSection(2).GetStartRefType(), crtContinuous);
    EXPECT_EQ(data.GetContinuousSection(2).iGetStartRefKey(), 1019);

    // The second section ends on the reference, so its moving stations come
    // out true; the first keeps its drift (it has no end reference).
    for (const auto& [t, station] : stationsOf(data, 2)) {
        if (t < 1022 || t > 1040)
            continue;
        SCOPED_TRACE(t);
        EXPECT_LE(kvtest::angleDiff(station.dGetAzimuth() * 180.0 / PI, 40, 360), 1e-4);
    }
    EXPECT_LE(kvtest::angleDiff(stationsOf(data, 1).at(1010).dGetAzimuth() * 180.0 / PI, 40 + 0.5 * 9, 360),
              1e-4);
}

TEST(ContinuousSectionCalculator, referenceAttitudesOfEveryKind) {
    TCollectedData data;
    data.iAddNSStation(nsStation(900, 10, rad(40), rad(20)));
    TNSStation manual = nsStation(901, 10, rad(40), rad(20));
    manual.vSetAzimManual(rad(41));
    data.iAddNSStation(manual);
    data.vAddContinuousStation(contStation(1000, 1, 10, rad(70), rad(25), rad(5)));
    TContinuousSectionCalculator calculator(data);

    const TAttitude fromNS = calculator.GetReferenceAttitude(900, crtNorthSeeking);
    EXPECT_NEAR(fromNS.Azimuth, rad(40), 1e-12);
    EXPECT_NEAR(fromNS.Inclination, rad(20), 1e-12);
    EXPECT_EQ(fromNS.GyroToolface, 0.0);
    EXPECT_NEAR(calculator.GetReferenceAttitude(901, crtNorthSeeking).Azimuth, rad(41), 1e-12);

    // The operator's edit of the azimuth counts; an inclination of -9999 is no edit.
    data.GetWellPath().vSetStationEdit(900, rad(45), -9999);
    const TAttitude edited = calculator.GetReferenceAttitude(900, crtNorthSeeking);
    EXPECT_NEAR(edited.Azimuth, rad(45), 1e-12);
    EXPECT_NEAR(edited.Inclination, rad(20), 1e-12);

    const TAttitude fromCont = calculator.GetReferenceAttitude(1000, crtContinuous);
    EXPECT_NEAR(fromCont.Azimuth, rad(70), 1e-6);
    EXPECT_NEAR(fromCont.GravityToolface, rad(5), 1e-6);

    const TAttitude none = calculator.GetReferenceAttitude(-1, crtNone);
    EXPECT_EQ(none.Azimuth, 0.0);
    EXPECT_THROW(calculator.GetReferenceAttitude(1, crtManual), plat::EResNotFound);
    EXPECT_THROW(calculator.GetReferenceAttitude(902, crtNorthSeeking), plat::EResNotFound);
}

TEST(ContinuousSectionCalculator, startAzimuthOfTheStationBeingRecorded) {
    TCollectedData data;
    data.iAddNSStation(nsStation(900, 10, rad(40), rad(20)));
    TNSStation latest = nsStation(950, 10, rad(80), rad(20));
    latest.vSetOffsets(rad(10), 0, 0);
    data.iAddNSStation(latest);
    data.vAddContinuousStation(contStation(1000, 1, 10, rad(70), rad(25)));
    TContinuousSectionCalculator calculator(data);
    calculator.vSetOptions(false, false, false); // not consulted

    TContinuousSection s = data.GetContinuousSection(1);
    TContinuousStation station = s.GetStation(1000);
    calculator.vApplyStartAzimuth(s, station);
    // The latest north-seeking station's azimuth, its offset taken off.
    EXPECT_NEAR(station.dGetAbsoluteAz(), rad(70), 1e-12);

    s.vSetStartReference(900, crtNorthSeeking);
    calculator.vApplyStartAzimuth(s, station);
    EXPECT_NEAR(station.dGetAbsoluteAz(), rad(40), 1e-12);
}

TEST(ContinuousSectionCalculator, aMissingSectionEndsTheCalculation) {
    TCollectedData data;
    TContinuousPath path;
    path.vAddSection(4);
    TContinuousSectionCalculator calculator(data);
    EXPECT_THROW(calculator.vCalculatePath(path), plat::EResNotFound);
    EXPECT_FALSE(path.bCalculated);
}
