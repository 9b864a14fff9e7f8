// Trajectory methods: every method against positions worked out here by
// other means (closed forms of holds, circular arcs and helices, rotation of
// the tangent), the published ISCWSA example well #1, crossing north and
// vertical courses, and the position-derived values.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "DeviceLibrary/SurveyData/StationDistance.h"
#include "DeviceLibrary/SurveyData/SurveyLogStation.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double DEG = PI / 180.0;

using Vec = std::array<double, 3>; // north, east, down

Vec operator+(const Vec& a, const Vec& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec operator-(const Vec& a, const Vec& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec operator*(double k, const Vec& a) {
    return {k * a[0], k * a[1], k * a[2]};
}
double dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const Vec& a) {
    return std::sqrt(dot(a, a));
}

/// Unit tangent of the hole at an inclination and azimuth (radians).
Vec tangent(double inc, double azi) {
    return {std::sin(inc) * std::cos(azi), std::sin(inc) * std::sin(azi), std::cos(inc)};
}

TSurveyLogStation station(double md, double incDeg, double aziDeg) {
    TSurveyLogStation s;
    s.vSetDepth(md);
    s.vSetInclination(incDeg * DEG);
    s.vSetAzimuth(aziDeg * DEG);
    return s;
}

Vec position(const TStationPosition& s) {
    return {s.dGetNorth(), s.dGetEast(), s.dGetTVD()};
}

const char* methodName(int m) {
    static const char* names[] = {"minimum curvature", "radius of curvature", "balanced tangential",
                                  "average angle"};
    return names[m];
}

/// Step of the circular arc that leaves along t1 and arrives along t2, by
/// turning t1 about the arc's axis (not by the ratio-factor formula).
Vec circularArcStep(const Vec& t1, const Vec& t2, double dMD) {
    const double dl = 2 * std::asin(std::min(1.0, norm(t2 - t1) / 2));
    if (dl == 0)
        return dMD * t1;
    const double r = dMD / dl;
    Vec axis = cross(t1, t2);
    axis = (1 / norm(axis)) * axis;
    const Vec towardCentre = cross(axis, t1);
    return r * std::sin(dl) * t1 + r * (1 - std::cos(dl)) * towardCentre;
}

/// Simpson's rule over [0, length] with n (even) intervals.
template <class F> double simpson(F f, double length, int n = 2000) {
    double sum = 0;
    for (int k = 0; k <= n; ++k) {
        const double w = (k == 0 || k == n) ? 1 : (k % 2 ? 4 : 2);
        sum += w * f(length * k / n);
    }
    return length / (3.0 * n) * sum;
}

/// Step of the radius-of-curvature model, integrated numerically: in the
/// vertical plane a curve whose inclination changes linearly with measured
/// depth, in plan a curve whose azimuth changes linearly with the horizontal
/// length.
Vec curvatureModelStep(double i1, double a1, double i2, double a2, double dMD) {
    auto inc = [&](double s) { return i1 + (i2 - i1) * s / dMD; };
    const double h = simpson([&](double s) { return std::sin(inc(s)); }, dMD);
    const double v = simpson([&](double s) { return std::cos(inc(s)); }, dMD);
    if (h == 0)
        return {0, 0, v};
    auto azi = [&](double x) { return a1 + (a2 - a1) * x / h; };
    return {simpson([&](double x) { return std::cos(azi(x)); }, h),
            simpson([&](double x) { return std::sin(azi(x)); }, h), v};
}

/// The expected step of each method, worked out without the class.
Vec expectedStep(int method, double md1, double i1, double a1, double md2, double i2, double a2) {
    const double dMD = md2 - md1;
    double dA = a2 - a1; // the short way round
    while (dA > PI)
        dA -= 2 * PI;
    while (dA <= -PI)
        dA += 2 * PI;
    switch (method) {
    case 0:
        return circularArcStep(tangent(i1, a1), tangent(i2, a2), dMD);
    case 1:
        return curvatureModelStep(i1, a1, i2, a1 + dA, dMD);
    case 2:
        return (dMD / 2) * (tangent(i1, a1) + tangent(i2, a2));
    default:
        return dMD * tangent((i1 + i2) / 2, a1 + dA / 2);
    }
}

bool calculate(TSurveyLogStation& s, const TSurveyLogStation& previous, int method) {
    return s.bCalculate(0.0, previous, static_cast<int16_t>(method));
}

struct Row {
    double md, inc, azi;
};

/// A test well with a vertical part, a build, a hold, a turn at constant
/// inclination, a drop-and-turn and a final hold.
const std::vector<Row> kTestWell = {
    {0, 0, 40},     {100, 0, 40},   {130, 3, 40},   {160, 6, 40},           {190, 9, 40},  {250, 9, 40},
    {310, 9, 40},   {340, 9, 50},   {370, 9, 60},   {430, 9, 80},           {460, 12, 95}, {520, 20, 110},
    {580, 18, 105}, {700, 18, 105}, {701, 18, 105}, {701.00005, 18.5, 106},
};

TEST(Trajectory, testWell_everyMethodAgainstIndependentPositions) {
    for (int method = 0; method < 4; ++method) {
        std::vector<TSurveyLogStation> well;
        for (const Row& r : kTestWell)
            well.push_back(station(r.md, r.inc, r.azi));
        Vec expected{0, 0, 0};
        for (size_t k = 1; k < well.size(); ++k) {
            ASSERT_TRUE(calculate(well[k], well[k - 1], method));
            const Row& p = kTestWell[k - 1];
            const Row& c = kTestWell[k];
            expected = expected +
                       expectedStep(method, p.md, p.inc * DEG, p.azi * DEG, c.md, c.inc * DEG, c.azi * DEG);
            const Vec got = position(well[k]);
            const double tol = method == 1 ? 1e-6 : 1e-9;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(got[axis], expected[axis], tol * std::max(1.0, std::fabs(c.md)))
                    << methodName(method) << " at MD " << c.md << " axis " << axis;
            EXPECT_DOUBLE_EQ(well[k].dGetCourseLength(), c.md - p.md);
        }
    }
}

TEST(Trajectory, holdsAndArcs_closedForms) {
    // A hold: a straight line along the common direction, by every method.
    for (int method = 0; method < 4; ++method) {
        TSurveyLogStation a = station(1000, 35, 200), b = station(1250, 35, 200);
        a.vSetPosition(10, -20, 900, 0, 0);
        calculate(b, a, method);
        const Vec d = position(b) - Vec{10, -20, 900};
        const Vec t = tangent(35 * DEG, 200 * DEG);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(d[axis], 250 * t[axis], 1e-9) << methodName(method);
    }
    // A build at constant azimuth is a circular arc of radius R = dMD / dI:
    // dH = R (cos I1 - cos I2), dTVD = R (sin I2 - sin I1). Minimum and radius
    // of curvature both follow it exactly.
    for (int method : {0, 1}) {
        TSurveyLogStation a = station(500, 10, 60), b = station(590, 25, 60);
        calculate(b, a, method);
        const double r = 90 / (15 * DEG);
        const double dh = r * (std::cos(10 * DEG) - std::cos(25 * DEG));
        EXPECT_NEAR(b.dGetNorth(), dh * std::cos(60 * DEG), 1e-9) << methodName(method);
        EXPECT_NEAR(b.dGetEast(), dh * std::sin(60 * DEG), 1e-9) << methodName(method);
        EXPECT_NEAR(b.dGetTVD(), r * (std::sin(25 * DEG) - std::sin(10 * DEG)), 1e-9) << methodName(method);
    }
}

TEST(Trajectory, radiusOfCurvature_equalInclinationFollowsTheHelix) {
    // Inclination 30 held while the azimuth turns 10 -> 40 over 60 m:
    // dTVD = dMD cos I, and in plan a circle of radius dMD sin I / dA.
    TSurveyLogStation a = station(1000, 30, 10), b = station(1060, 30, 40);
    a.vSetPosition(5, 5, 950, 0, 0);
    calculate(b, a, 1);
    const double dA = 30 * DEG, rp = 60 * std::sin(30 * DEG) / dA;
    EXPECT_NEAR(b.dGetTVD(), 950 + 60 * std::cos(30 * DEG), 1e-9);
    EXPECT_NEAR(b.dGetNorth(), 5 + rp * (std::sin(40 * DEG) - std::sin(10 * DEG)), 1e-9);
    EXPECT_NEAR(b.dGetEast(), 5 + rp * (std::cos(10 * DEG) - std::cos(40 * DEG)), 1e-9);
    EXPECT_GT(norm(position(b) - Vec{5, 5, 950}), 59); // it moved along the hole
}

TEST(Trajectory, radiusOfCurvature_equalAzimuthFollowsTheArc) {
    TSurveyLogStation a = station(0, 0, 75), b = station(30, 2, 75);
    calculate(b, a, 1);
    const double r = 30 / (2 * DEG);
    EXPECT_NEAR(b.dGetTVD(), r * std::sin(2 * DEG), 1e-9);
    EXPECT_NEAR(std::hypot(b.dGetNorth(), b.dGetEast()), r * (1 - std::cos(2 * DEG)), 1e-9);
}

TEST(Trajectory, crossingNorth_sameAsTheCourseTurnedToEast) {
    // 350 -> 10 degrees is the course 80 -> 100 turned by 90 degrees: the
    // same shape, in particular no easting for a course symmetric about north.
    for (int method = 0; method < 4; ++method) {
        TSurveyLogStation a = station(100, 40, 350), b = station(160, 44, 10);
        TSurveyLogStation c = station(100, 40, 80), d = station(160, 44, 100);
        calculate(b, a, method);
        calculate(d, c, method);
        EXPECT_NEAR(b.dGetNorth(), d.dGetEast(), 1e-9) << methodName(method);
        EXPECT_NEAR(b.dGetEast(), -d.dGetNorth(), 1e-9) << methodName(method);
        EXPECT_NEAR(b.dGetTVD(), d.dGetTVD(), 1e-9) << methodName(method);
        EXPECT_NEAR(b.dGetDogleg(), d.dGetDogleg(), 1e-12) << methodName(method);
        // At equal inclinations the course is symmetric about north.
        TSurveyLogStation e = station(100, 40, 350), f = station(160, 40, 10);
        calculate(f, e, method);
        EXPECT_NEAR(f.dGetEast(), 0, 1e-9) << methodName(method);
        EXPECT_GT(f.dGetNorth(), 35) << methodName(method);
    }
    // Average angle: 350 and 10 average to north, the course runs north.
    TSurveyLogStation a = station(0, 90, 350), b = station(10, 90, 10);
    calculate(b, a, 3);
    EXPECT_NEAR(b.dGetNorth(), 10, 1e-9);
    EXPECT_NEAR(b.dGetEast(), 0, 1e-9);
    // 0.1 rad and 2 pi - 0.1 rad likewise.
    TSurveyLogStation e, f;
    e.vSetDepth(0);
    e.vSetInclination(PI / 2);
    e.vSetAzimuth(0.1);
    f.vSetDepth(10);
    f.vSetInclination(PI / 2);
    f.vSetAzimuth(2 * PI - 0.1);
    calculate(f, e, 3);
    EXPECT_NEAR(f.dGetNorth(), 10, 1e-9);
}

TEST(Trajectory, verticalCourses_moveOnlyInTVD) {
    for (int method = 0; method < 4; ++method) {
        for (double azi2 : {0.0, 0.0000001, 90.0, 180.0}) {
            TSurveyLogStation a = station(200, 0, 0), b = station(230, 0, azi2);
            a.vSetPosition(1, 2, 199, 0, 0);
            calculate(b, a, method);
            EXPECT_NEAR(b.dGetNorth(), 1, 1e-12) << methodName(method) << " " << azi2;
            EXPECT_NEAR(b.dGetEast(), 2, 1e-12) << methodName(method) << " " << azi2;
            EXPECT_NEAR(b.dGetTVD(), 229, 1e-12) << methodName(method) << " " << azi2;
        }
    }
}

struct PublishedPoint {
    double md, north, east, tvd;
};

/// ISCWSA example well #1: vertical to 1200 m, build 2 deg/30 m at azimuth
/// 75 to 60 deg at 2100 m, hold to 5100 m, build 3 deg/30 m to 90 deg at
/// 5400 m, hold to 8000 m; stations every 30 m.
std::vector<TSurveyLogStation> iscwsaWell1() {
    std::vector<double> mds;
    for (double md = 0; md < 8000; md += 30)
        mds.push_back(md);
    mds.push_back(8000);
    std::vector<TSurveyLogStation> well;
    for (double md : mds) {
        double inc = 0;
        if (md <= 1200)
            inc = 0;
        else if (md <= 2100)
            inc = (md - 1200) / 30 * 2;
        else if (md <= 5100)
            inc = 60;
        else if (md <= 5400)
            inc = 60 + (md - 5100) / 30 * 3;
        else
            inc = 90;
        well.push_back(station(md, inc, 75));
    }
    return well;
}

TEST(Trajectory, iscwsaWell1_minimumCurvature) {
    std::vector<TSurveyLogStation> well = iscwsaWell1();
    for (size_t k = 1; k < well.size(); ++k)
        calculate(well[k], well[k - 1], 0);

    const PublishedPoint published[] = {
        {1500, 13.415, 50.064, 1493.945},
        {2100, 111.219, 415.076, 1944.294},
        {8000, 1530.727, 5712.749, 3521.056},
    };
    for (const auto& p : published) {
        const auto it =
            std::find_if(well.begin(), well.end(), [&](const auto& s) { return s.dGetDepth() == p.md; });
        ASSERT_NE(it, well.end()) << p.md;
        EXPECT_NEAR(it->dGetNorth(), p.north, 0.01) << "MD " << p.md;
        EXPECT_NEAR(it->dGetEast(), p.east, 0.01) << "MD " << p.md;
        EXPECT_NEAR(it->dGetTVD(), p.tvd, 0.01) << "MD " << p.md;
    }

    // Every station against the well's closed form (arcs and holds).
    const double r1 = 30 / (2 * DEG), r2 = 30 / (3 * DEG);
    for (const auto& s : well) {
        const double md = s.dGetDepth();
        double h = 0, tvd = 0;
        if (md <= 1200) {
            tvd = md;
        } else if (md <= 2100) {
            const double i = (md - 1200) / r1;
            h = r1 * (1 - std::cos(i));
            tvd = 1200 + r1 * std::sin(i);
        } else {
            h = r1 * (1 - std::cos(60 * DEG));
            tvd = 1200 + r1 * std::sin(60 * DEG);
            const double hold1 = std::min(md, 5100.0) - 2100;
            h += hold1 * std::sin(60 * DEG);
            tvd += hold1 * std::cos(60 * DEG);
            if (md > 5100) {
                const double i = 60 * DEG + (std::min(md, 5400.0) - 5100) / r2;
                h += r2 * (std::cos(60 * DEG) - std::cos(i));
                tvd += r2 * (std::sin(i) - std::sin(60 * DEG));
            }
            if (md > 5400)
                h += md - 5400;
        }
        EXPECT_NEAR(s.dGetNorth(), h * std::cos(75 * DEG), 1e-6) << "MD " << md;
        EXPECT_NEAR(s.dGetEast(), h * std::sin(75 * DEG), 1e-6) << "MD " << md;
        EXPECT_NEAR(s.dGetTVD(), tvd, 1e-6) << "MD " << md;
    }

    // The hold from 5400 m to 8000 m as one course lands on the same point.
    const auto at5400 =
        std::find_if(well.begin(), well.end(), [](const auto& s) { return s.dGetDepth() == 5400; });
    TSurveyLogStation last = station(8000, 90, 75);
    calculate(last, *at5400, 0);
    EXPECT_NEAR(last.dGetNorth(), well.back().dGetNorth(), 1e-6);
    EXPECT_NEAR(last.dGetEast(), well.back().dGetEast(), 1e-6);
    EXPECT_NEAR(last.dGetTVD(), well.back().dGetTVD(), 1e-6);
}

TEST(Trajectory, minimumCurvature_doglegValues) {
    // 2 deg per 30 m as a severity in radians per 30 m.
    TSurveyLogStation a = station(1200, 0, 75), b = station(1230, 2, 75);
    calculate(b, a, 0);
    EXPECT_NEAR(b.dGetDogleg(), 2 * DEG, 1e-12);
    // A course shorter than 0.0001 m stores 0.0001.
    TSurveyLogStation c = station(1230.00005, 3, 76);
    calculate(c, b, 0);
    EXPECT_EQ(c.dGetDogleg(), 0.0001);
    // The other methods store the dogleg angle itself.
    TSurveyLogStation d = station(1290, 4, 75);
    calculate(d, b, 2);
    EXPECT_NEAR(d.dGetDogleg(), 2 * DEG, 1e-12);
    // A hold by minimum curvature is the balanced tangential step.
    TSurveyLogStation e = station(1260, 2, 75);
    calculate(e, b, 0);
    EXPECT_NEAR(e.dGetDogleg(), 0, 1e-12);
}

TEST(Trajectory, doglegAngle_smallAndLarge) {
    EXPECT_NEAR(TStationPosition::dDoglegAngle(0.5, 1, 0.5, 1), 0, 1e-15);
    EXPECT_NEAR(TStationPosition::dDoglegAngle(0.5, 1, 0.5 + 1e-7, 1), 1e-7, 1e-15);
    EXPECT_NEAR(TStationPosition::dDoglegAngle(0, 0, PI, 0), PI, 1e-12);
    EXPECT_NEAR(TStationPosition::dDoglegAngle(PI / 2, 0, PI / 2, PI / 2), PI / 2, 1e-12);
    // The textbook form, away from its rounding trouble.
    const double i1 = 0.3, a1 = 0.2, i2 = 0.9, a2 = 2.5;
    EXPECT_NEAR(TStationPosition::dDoglegAngle(i1, a1, i2, a2),
                std::acos(std::cos(i2 - i1) - std::sin(i1) * std::sin(i2) * (1 - std::cos(a2 - a1))), 1e-12);
}

TEST(Trajectory, unsetDepthAndOffsets) {
    // An unset depth counts as measured depth 0; the depth offset is taken off.
    TSurveyLogStation a;
    a.vSetInclination(0);
    TSurveyLogStation b = station(110, 0, 0);
    b.vSetDepthOffset(10);
    calculate(b, a, 0);
    EXPECT_NEAR(b.dGetTVD(), 100, 1e-12);
    EXPECT_DOUBLE_EQ(b.dGetCourseLength(), 110); // course length ignores the offset

    // Offsets change the directions the methods use.
    TSurveyLogStation c = station(0, 90, 10), d = station(10, 90, 10);
    c.vSetOffsets(10 * DEG, 0, 0);
    d.vSetOffsets(10 * DEG, 0, 0);
    EXPECT_NEAR(d.dGetCalcAzimuth(), 0, 1e-12);
    calculate(d, c, 2);
    EXPECT_NEAR(d.dGetNorth(), 10, 1e-9);
    EXPECT_NEAR(d.dGetEast(), 0, 1e-9);
    d.vSetOffsets(0, -0.1, 0);
    EXPECT_NEAR(d.dGetCalcInclination(), PI / 2 - 0.1, 1e-12);
    d.vSetOffsets(0, 0.00001, 0); // below the threshold: ignored
    EXPECT_EQ(d.dGetCalcInclination(), d.dGetInclination());
}

TEST(Trajectory, bCalculate_unknownMethodIsMinimumCurvature) {
    TSurveyLogStation a = station(0, 10, 20), b = station(30, 14, 25), c = b;
    EXPECT_TRUE(b.bCalculate(0, a, 7));
    EXPECT_TRUE(c.bCalculate(0, a, 0));
    EXPECT_EQ(position(b), position(c));
}

TEST(StationPosition, closureAndVerticalSection) {
    TStationPosition s;
    s.vSetPosition(0, 0, 5, 0.1, 0);
    EXPECT_DOUBLE_EQ(s.dGetClosureDistance(), 0.00001);
    EXPECT_DOUBLE_EQ(s.dGetClosureDirection(), 0);
    EXPECT_DOUBLE_EQ(s.dGetVerticalSection(), 0.00001);
    EXPECT_EQ(s.dGetNorth(), 0); // the stored north stays 0
    EXPECT_EQ(s.dGetDogleg(), 0.1);

    s.vSetPosition(-30, -40, 100, 0, 90 * DEG);
    EXPECT_NEAR(s.dGetClosureDistance(), 50, 1e-12);
    EXPECT_NEAR(s.dGetClosureDirection(), PI + std::atan2(4, 3), 1e-12);
    EXPECT_NEAR(s.dGetVerticalSection(), -40, 1e-9); // east component
    EXPECT_NEAR(s.dGetRightLeft(), 30, 1e-9);        // south of an eastward section lies to its right
    s.vClearPosition();
    EXPECT_EQ(s.dGetClosureDistance(), 0);
    EXPECT_EQ(s.dGetTVD(), 0);
}

TEST(StationDistance, magnitude) {
    TStationDistance d(3, 4, 0);
    EXPECT_EQ(d.Magnitude, 5);
    TStationDistance z;
    EXPECT_EQ(z.Magnitude, 0);
}

TEST(SurveyLogStation, sourcesCopiesAndDepthKeys) {
    TStationOrientation o;
    o.vSetAzimuth(1);
    TBaseStation b(1700000000);
    TSurveyLogStation s(o, b);
    EXPECT_EQ(s.GetSourceType(), slsNone);
    EXPECT_EQ(s.iGetSourceIndex(), -1);
    s.vSetSourceContinuous(1700000000);
    EXPECT_EQ(s.GetSourceType(), slsContinuous);
    EXPECT_EQ(s.iGetSourceIndex(), 1700000000);
    s.vSetSourceManual(4);
    s.vSetComment("tie-in");
    s.vSetPosition(1, 2, 3, 0, 0);
    TSurveyLogStation copy(s);
    EXPECT_EQ(copy.GetSourceType(), slsManual);
    EXPECT_EQ(copy.iGetSourceIndex(), 4);
    EXPECT_EQ(copy.sGetComment(), "tie-in");
    EXPECT_EQ(copy.dGetTVD(), 3);
    EXPECT_EQ(copy.dGetAzimuth(), 1);
    TSurveyLogStation assigned;
    assigned = s;
    EXPECT_EQ(assigned.iGetSourceIndex(), 4);
    s.vSetSourceNSStation(77);
    EXPECT_EQ(s.GetSourceType(), slsNSStation);
    s.vSetSourceImported(2);
    EXPECT_EQ(s.GetSourceType(), slsImported);
    s.vClearSource();
    EXPECT_EQ(s.iGetSourceIndex(), -1);

    const struct {
        double depth;
        int32_t key;
    } keys[] = {{12.3456, 12346},    {0, 0},     {-1.5, -1500},    {2.0625, 2062}, {-2.0625, -2063},
                {1234.567, 1234567}, {0.001, 1}, {4000.1, 4000100}};
    for (const auto& k : keys)
        EXPECT_EQ(TSurveyLogStation::iGetDepthKey(k.depth), k.key) << k.depth;
}

} // namespace
