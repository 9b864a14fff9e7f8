// North-seeking solution against the forward model: known azimuth,
// inclination and tool face at several latitudes come back within the
// accuracy the search's stopping rule allows.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "DeviceLibrary/lib/common/NS2DProcess.h"
#include "support/TestSupport.h"
#include "tools/sim/ForwardModel.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double D = kPi / 180;
using kvtest::angleDiff;

struct Case {
    double latitude, azimuth, inclination, toolFace; // degrees
    int32_t indexerSteps;
};

std::string describe(const Case& c) {
    std::ostringstream s;
    s << "lat " << c.latitude << " az " << c.azimuth << " inc " << c.inclination << " tf " << c.toolFace
      << " indexer " << c.indexerSteps;
    return s.str();
}

/// One measurement through the sensor maths and the solution, as the
/// north-seeking data processor runs it.
struct Solved {
    int result = -1;
    SAMPLE_DATA sample;
    kvsim::ExpectedSolution expected;
    int evaluations = 0;
};

Solved solve(const CALIBRATION_DATA& cal, const Case& c, bool bExpected = false, double expectedAz = 0,
             const kvsim::SensorNoise* noise = nullptr) {
    const kvsim::ToolOrientation o{c.azimuth * D, c.inclination * D, c.toolFace * D};
    kvsim::MeasurementScheme scheme;
    scheme.indexerSteps = c.indexerSteps;
    const kvsim::RawReadings raw = kvsim::simulate(cal, c.latitude * D, o, scheme, noise);
    const auto record = kvsim::makeGyroDataRecord(raw);
    Solved run;
    run.expected = kvsim::expectedSolution(c.latitude * D, o);
    for (int i = 0; i < 3; ++i)
        run.sample.inputs[i] = raw.accelCounts[i] / kvsim::kAccelCountsPerG;
    run.sample.inputs[6] = raw.temperatureCount * kvsim::kTempVoltsPerCount;
    vSetCurrentCalibration(&cal);
    vSetInclinationReference();
    if (iProcessSample(run.sample, false) != 0)
        return run;
    TNS2DProcess process;
    process.vSelectStartTable(4);
    process.vSetWeightRow(0);
    run.result = process.iRun(run.sample, cal, c.latitude * D, record.data(), 2, bExpected, expectedAz);
    run.evaluations = process.iGetEvaluations();
    vSetCurrentCalibration(nullptr);
    return run;
}

/// The search stops when every cost term is below 1e-8, i.e. the north
/// vector is known to about 1e-5. The azimuth of the tool axis magnifies
/// that by 1/sin(inclination) near vertical; near horizontal the along-axis
/// part of north follows only from the unit length, which magnifies it by
/// about 1/cos(inclination). Degrees.
double azimuthTolerance(double inclinationDeg) {
    return 0.01 + 0.001 / std::sin(inclinationDeg * D) + 0.002 / std::cos(inclinationDeg * D);
}

std::vector<Case> tableOfCases() {
    std::vector<Case> cases;
    const double latitudes[] = {0.0, 32.5, 52.0, -41.0, 70.0};
    const double azimuths[] = {-179.9, -135.0, -90.0, -30.0, -0.05, 0.0,
                               0.05,   30.0,   90.0,  135.0, 179.9, 180.0};
    const double inclinations[] = {3.0, 10.0, 45.0, 75.0, 88.0};
    const double toolFaces[] = {0.0, 73.0, -150.0};
    const int32_t indexers[] = {0, 2400, -9000};
    int n = 0;
    for (double lat : latitudes)
        for (double az : azimuths)
            for (double inc : inclinations)
                for (double tf : toolFaces)
                    cases.push_back({lat, az, inc, tf, indexers[n++ % 3]});
    return cases;
}

/// The solution of exact readings is the truth: an exact fit, and every
/// result within what the search's stopping rule allows.
void expectTheTruth(const Solved& r, const Case& c) {
    ASSERT_EQ(r.result, TNS2DProcess::NS_OK) << describe(c);
    const auto& e = r.expected;
    EXPECT_LT(r.sample.resultFit, 1e-8) << describe(c);
    EXPECT_LE(angleDiff(r.sample.azimuth, e.azimuth) / D, azimuthTolerance(c.inclination)) << describe(c);
    EXPECT_GT(r.sample.azimuth, -kPi) << describe(c);
    EXPECT_LE(r.sample.azimuth, kPi) << describe(c);
    EXPECT_NEAR(r.sample.inclination, e.inclination, 1e-6) << describe(c);
    EXPECT_LE(angleDiff(r.sample.gravityToolFace, e.gravityToolFace), 1e-5) << describe(c);
    // The gyro tool face is the heading of the tool's x axis: defined
    // while that axis has a horizontal part.
    const double horizontal =
        std::hypot(std::cos(c.toolFace * D) * std::cos(c.inclination * D), std::sin(c.toolFace * D));
    if (horizontal > 0.1) {
        EXPECT_LE(angleDiff(r.sample.gyroToolFace, e.gyroToolFace) / D,
                  azimuthTolerance(c.inclination) / horizontal)
            << describe(c);
    }
    // Earth rate of the tool frame (XP along x, YP along y): the x and y
    // parts come from the readings, the axial part from the north vector
    // and carries its error.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(r.sample.earthRate[i], e.earthRate[i], 1e-6 * TNS2DProcess::OMEGA)
            << describe(c) << " " << i;
    EXPECT_NEAR(r.sample.earthRate[2], e.earthRate[2],
                azimuthTolerance(c.inclination) * D * TNS2DProcess::OMEGA)
        << describe(c);
    EXPECT_EQ(r.sample.weightRow, 0);
}

} // namespace

TEST(NSSolutionTest, recoversAzimuthInclinationAndToolFacesOverTheTable) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    int checked = 0;
    for (const Case& c : tableOfCases()) {
        expectTheTruth(solve(cal, c), c);
        ++checked;
    }
    EXPECT_EQ(checked, 5 * 12 * 5 * 3);
}

TEST(NSSolutionTest, verticalToolKeepsItsGyroToolFace) {
    // Straight down the azimuth has no meaning; the gyro tool face is the
    // azimuth plus the gravity tool face.
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    for (double tf : {0.0, 45.0, -120.0})
        for (double lat : {10.0, 52.0}) {
            const Case c{lat, 30.0, 0.0, tf, 1200};
            const Solved r = solve(cal, c);
            ASSERT_EQ(r.result, 0) << describe(c);
            EXPECT_LE(angleDiff(r.sample.gyroToolFace, (30.0 + tf) * D) / D, 0.01) << describe(c);
        }
}

TEST(NSSolutionTest, horizontalToolIsAmbiguousWithoutTheExpectedAzimuth) {
    // Lying flat, the gyros see only the part of north across the tool; the
    // along-axis part is known only up to its sign. Both mirror solutions
    // (azimuth A and 180 - A) fit exactly; the expected azimuth decides.
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    for (double az : {-150.0, -20.0, 10.0, 160.0})
        for (double tf : {40.0, -100.0}) {
            const Case c{45.0, az, 90.0, tf, 0};
            const Solved unguided = solve(cal, c);
            ASSERT_EQ(unguided.result, 0) << describe(c);
            EXPECT_LT(unguided.sample.resultFit, 1e-8) << describe(c);
            const double mirror = kPi - az * D;
            const double toTruth = angleDiff(unguided.sample.azimuth, az * D);
            const double toMirror = angleDiff(unguided.sample.azimuth, mirror);
            EXPECT_LT(std::min(toTruth, toMirror) / D, 0.05) << describe(c);

            for (double offset : {-40.0, 0.0, 40.0}) {
                const Solved guided = solve(cal, c, true, (az + offset) * D);
                ASSERT_EQ(guided.result, 0) << describe(c);
                EXPECT_LT(angleDiff(guided.sample.azimuth, az * D) / D, 0.3)
                    << describe(c) << " offset " << offset;
            }
        }
}

TEST(NSSolutionTest, expectedAzimuthIsIgnoredWhenTheFlagIsOff) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    const Case c{52.0, 123.0, 35.0, 10.0, 300};
    const Solved a = solve(cal, c, false, 0.0);
    const Solved b = solve(cal, c, false, 2.5);
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.sample.azimuth, b.sample.azimuth);
    EXPECT_EQ(a.sample.resultFit, b.sample.resultFit);
    EXPECT_EQ(a.evaluations, b.evaluations);
}

TEST(NSSolutionTest, noisyReadingsStayCloseAndReportAFit) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    kvsim::SensorNoise noise;
    noise.accelG = 1e-4;
    noise.gyroRadPerSec = 1e-3 * TNS2DProcess::OMEGA;
    for (uint32_t seed = 1; seed <= 5; ++seed) {
        noise.seed = seed;
        const Case c{52.0, 70.0, 30.0, 25.0, 0};
        const Solved r = solve(cal, c, false, 0.0, &noise);
        ASSERT_EQ(r.result, 0);
        EXPECT_LT(angleDiff(r.sample.azimuth, 70.0 * D) / D, 0.3) << "seed " << seed;
    }
}

// Near horizontal the two cross-axis gyros see mostly the east-west part of
// north; the along-axis part enters only through the gravity term, so the
// cost has a second, shallow minimum near the mirror azimuth. For these
// orientations every start of the 7-entry table settles there (azimuth 46.9
// instead of 135 with a fit of 2.54 for the first), and the search must
// find its way out from the mirror point.
TEST(NSSolutionTest, orientationsWhoseStartsAllSettleInTheMirrorMinimumComeOutRight) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    const Case cases[] = {
        {30.0, 135.0, 80.0, -120.0, 0},  {22.0, 140.0, 80.0, -120.0, 0}, {22.0, 130.0, 82.0, -120.0, 0},
        {30.0, -45.0, 80.0, 60.0, 0},    // the twin of the first across the tool axis
        {10.0, 145.0, 72.0, -140.0, 0},  // fit 12.3
        {38.0, 120.0, 88.0, -120.0, 0},  // fit 0.047, the poorest fit of the pocket
        {38.0, 110.0, 84.0, -105.0, 0},  // the pocket's edge
        {-30.0, 135.0, 78.0, -120.0, 0}, // south of the equator
        {-30.0, -60.0, 84.0, 60.0, 0},   {0.0, -30.0, 66.0, 30.0, 0}, // at the equator, fit 23.8
        {0.0, 150.0, 66.0, -150.0, 0},
    };
    for (const Case& c : cases)
        expectTheTruth(solve(cal, c), c);
}

// The surroundings of that pocket (latitude 10 to 46, inclination 70 to 88,
// azimuth 110 to 150, tool face -140 to -100, indexer at 0) hold 32 such
// orientations on this grid; every case comes out right.
TEST(NSSolutionTest, everyOrientationAroundTheMirrorPocketComesOutRight) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    int checked = 0;
    for (double lat = 10.0; lat <= 46.0; lat += 4.0)
        for (double inc = 70.0; inc <= 88.0; inc += 2.0)
            for (double az = 110.0; az <= 150.0; az += 5.0)
                for (double tf = -140.0; tf <= -100.0; tf += 10.0) {
                    const Case c{lat, az, inc, tf, 0};
                    expectTheTruth(solve(cal, c), c);
                    ++checked;
                }
    EXPECT_EQ(checked, 10 * 10 * 9 * 5);
}

// A fit that is already good never starts the search again: the results
// and the number of cost evaluations are those of the table's starts
// alone. A poor fit that the mirror point does not better (noisy readings,
// the right minimum) keeps its result.
TEST(NSSolutionTest, aGoodFitNeverChanges) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    // clang-format off
    struct Row {
        Case c;
        double gyroNoise; // x Omega
        double azimuth, gyroToolFace, fit;
        int evaluations; // -1: not compared
    } rows[] = {
        {{30, 135, 70, -120, 0},     0,    2.3561996073355336, 0.59044605207062284,   1.8848098163487568e-09, 2319},
        {{30, 145, 80, -120, 0},     0,    2.5307216760712539, 0.86000412279291338,   2.1238176281492576e-09, 2070},
        {{22, 130, 88, -140, 0},     0,    2.2689318282493991, 0.65656452004091959,   1.0503875331692595e-09, 2164},
        {{52, 123, 35, 10, 300},     0,    2.1467628144155322, 2.3587745177559958,    1.1483364102317116e-09, 2447},
        {{-41, -90, 88, 73, 2400},   0,    -1.570578418595771, -0.010451604507009441, 1.7741873561529061e-09, 2546},
        {{0, 179.9, 3, -150, -9000}, 0,    3.1398485771702513, 0.52244793637338904,   4.5932212517733592e-10, 3126},
        {{52, 70, 30, 25, 0},        1e-2, 1.2202342507125954, 1.7116532975971843,    0.0098307710074995031,  -1},
    };
    // clang-format on
    for (const Row& row : rows) {
        kvsim::SensorNoise noise;
        noise.gyroRadPerSec = row.gyroNoise * TNS2DProcess::OMEGA;
        noise.seed = 3;
        const Solved r = solve(cal, row.c, false, 0.0, row.gyroNoise > 0 ? &noise : nullptr);
        ASSERT_EQ(r.result, TNS2DProcess::NS_OK) << describe(row.c);
        EXPECT_DOUBLE_EQ(r.sample.azimuth, row.azimuth) << describe(row.c);
        EXPECT_DOUBLE_EQ(r.sample.gyroToolFace, row.gyroToolFace) << describe(row.c);
        EXPECT_DOUBLE_EQ(r.sample.resultFit, row.fit) << describe(row.c);
        if (row.evaluations >= 0) {
            EXPECT_EQ(r.evaluations, row.evaluations) << describe(row.c);
        }
    }
}

TEST(NSSolutionTest, hm1CalibrationAndRotatedCosines) {
    // HM1 keeps XP and YP cosines at 2984 and 3008; sensors that are not
    // exactly on the block axes still give the truth.
    CALIBRATION_DATA cal = kvsim::makeTestCalibration("HM1-0007", 1700000000, TGyroLayout::HM1);
    const double t = 0.02;
    cal.vSetDouble(2984, std::cos(t));
    cal.vSetDouble(2984 + 8, std::sin(t));
    cal.vSetDouble(3008, -std::sin(t));
    cal.vSetDouble(3008 + 8, std::cos(t));
    cal.vSetGyroScale(1, 0.97e8);
    const Case c{-33.0, -60.0, 40.0, 15.0, 3000};
    const Solved r = solve(cal, c);
    ASSERT_EQ(r.result, 0);
    EXPECT_LT(angleDiff(r.sample.azimuth, -60.0 * D) / D, azimuthTolerance(40.0));
}

TEST(NSSolutionTest, resultCodes) {
    const CALIBRATION_DATA good = kvsim::makeTestCalibration();
    const kvsim::RawReadings raw = kvsim::simulate(good, 0.5, {1.0, 0.5, 0.2}, {});

    SAMPLE_DATA sample;
    sample.gravity[2] = 1.0;
    sample.azimuth = 1.25;
    TNS2DProcess process;

    // No data: N1 = 0, and also N2 = 0 (the mean would divide by zero).
    kvsim::RawReadings empty = raw;
    empty.setCount = 0;
    EXPECT_EQ(process.iRun(sample, good, 0.5, kvsim::makeGyroDataRecord(empty).data(), 2, false, 0),
              TNS2DProcess::NS_NO_DATA);
    empty = raw;
    empty.modeCode = 0;
    EXPECT_EQ(process.iRun(sample, good, 0.5, kvsim::makeGyroDataRecord(empty).data(), 2, false, 0),
              TNS2DProcess::NS_NO_DATA);
    EXPECT_EQ(sample.azimuth, 1.25);

    const auto record = kvsim::makeGyroDataRecord(raw);
    for (TGyroLayout layout :
         {TGyroLayout::K2, TGyroLayout::K5, TGyroLayout::K6, TGyroLayout::QZ3, TGyroLayout::HM3}) {
        const CALIBRATION_DATA cal = kvsim::makeTestCalibration("X", 1, layout);
        EXPECT_EQ(process.iRun(sample, cal, 0.5, record.data(), 2, false, 0), TNS2DProcess::NS_NO_GYRO_CAL)
            << GyroLayoutInfo(layout).name;
    }
    CALIBRATION_DATA noGyro = good;
    noGyro.vSetByte(CalOffset::GyroAbsent, 1);
    EXPECT_EQ(process.iRun(sample, noGyro, 0.5, record.data(), 2, false, 0), TNS2DProcess::NS_NO_GYRO_CAL);

    // A zero scale factor makes every cost infinite or NaN: no usable start.
    CALIBRATION_DATA zeroScale = good;
    zeroScale.vSetGyroScale(0, 0.0);
    EXPECT_EQ(process.iRun(sample, zeroScale, 0.5, record.data(), 2, false, 0), TNS2DProcess::NS_NO_SOLUTION);
    EXPECT_EQ(sample.azimuth, 1.25);
}

TEST(NSSolutionTest, startTablesWeightRowsAndRestartMode) {
    TNS2DProcess p;
    EXPECT_EQ(p.wGetStartCount(), 7);
    const std::pair<int16_t, uint16_t> tables[] = {{1, 16}, {2, 17}, {3, 12}, {4, 7}, {0, 7}, {-3, 7}};
    for (auto [type, count] : tables) {
        p.vSelectStartTable(type);
        EXPECT_EQ(p.wGetStartCount(), count) << type;
    }

    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    const Case c{40.0, 20.0, 30.0, 50.0, 0};
    const kvsim::ToolOrientation o{c.azimuth * D, c.inclination * D, c.toolFace * D};
    const auto raw = kvsim::simulate(cal, c.latitude * D, o, {});
    const auto record = kvsim::makeGyroDataRecord(raw);
    SAMPLE_DATA base;
    for (int i = 0; i < 3; ++i)
        base.inputs[i] = raw.accelCounts[i] / kvsim::kAccelCountsPerG;
    vSetCurrentCalibration(&cal);
    ASSERT_EQ(iProcessSample(base, false), 0);
    vSetCurrentCalibration(nullptr);

    for (int16_t table : {1, 2, 3, 4})
        for (uint16_t row : {0, 1, 2, 3})
            for (uint16_t restart : {0, 1}) {
                TNS2DProcess q;
                q.vSelectStartTable(table);
                q.vSetWeightRow(row);
                q.vSetRestartMode(restart);
                SAMPLE_DATA s = base;
                ASSERT_EQ(q.iRun(s, cal, c.latitude * D, record.data(), 2, false, 0), 0);
                EXPECT_EQ(s.weightRow, row);
                EXPECT_LT(angleDiff(s.azimuth, c.azimuth * D) / D, 0.05)
                    << "table " << table << " row " << row << " restart " << restart;
            }
}

TEST(NSSolutionTest, costMatchesItsTerms) {
    // Points built to fit exactly cost nothing; the length term is
    // ((L - 1) x 10)^2.
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    const auto raw = kvsim::simulate(cal, 0.7, {0.4, 0.6, 0.1}, {});
    const auto record = kvsim::makeGyroDataRecord(raw);
    SAMPLE_DATA s;
    for (int i = 0; i < 3; ++i)
        s.inputs[i] = raw.accelCounts[i] / kvsim::kAccelCountsPerG;
    vSetCurrentCalibration(&cal);
    ASSERT_EQ(iProcessSample(s, false), 0);
    vSetCurrentCalibration(nullptr);
    TNS2DProcess p;
    ASSERT_EQ(p.iRun(s, cal, 0.7, record.data(), 2, false, 0), 0);
    const kvsim::ExpectedSolution e = kvsim::expectedSolution(0.7, {0.4, 0.6, 0.1});
    // North in the solution frame (indexer at 0): (z, y, -x) of the tool frame.
    const double n[3] = {e.north[2], e.north[1], -e.north[0]};
    EXPECT_LT(p.dCost(n), 1e-9);
    const double longer[3] = {2 * n[0], 2 * n[1], 2 * n[2]};
    EXPECT_NEAR(p.dCost(longer), 900.0, 1e-6);

    double out[3];
    const double zero[3] = {0, 0, 0};
    EXPECT_EQ(TNS2DProcess::dNormalise(zero, out), 1e-20);
    double cross[3];
    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    TNS2DProcess::vCross(x, y, cross);
    EXPECT_EQ(cross[2], 1.0);
}
