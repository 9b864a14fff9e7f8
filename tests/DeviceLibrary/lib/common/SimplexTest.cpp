// The downhill simplex: convergence, pass limit, tie rules, trial moves.

#include <gtest/gtest.h>

#include <cmath>

#include "DeviceLibrary/lib/common/Utils.h"

namespace {

// Its only minimum is 0, at (1, -2, 0).
double bowl(const double* x) {
    return (x[0] - 1) * (x[0] - 1) + 2 * (x[1] + 2) * (x[1] + 2) + 3 * x[2] * x[2];
}
double flat(const double*) {
    return 5.0;
}
double notANumber(const double*) {
    return std::nan("");
}

// p's rows point into v, so moves the minimiser makes through p show up in v; y[i] starts as
// cost(v[i]).
struct Simplex {
    double v[4][3];
    double* p[4] = {v[0], v[1], v[2], v[3]};
    double y[4];
    explicit Simplex(double (*cost)(const double*)) {
        const double start[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 3; ++j)
                v[i][j] = start[i][j];
            y[i] = cost(v[i]);
        }
    }
};

} // namespace

TEST(SimplexTest, findsTheMinimumOfABowl) {
    Simplex s(bowl);
    int n = 0, ilo = -1;
    double yhi = 0, ylo = 0;
    // With a pass limit of 0, a return of 0 marks convergence, leaving ilo on the lowest vertex
    // and yhi as the highest cost.
    EXPECT_EQ(iSimplexMinimise(s.p, s.y, 1e-12, bowl, n, yhi, ylo, ilo, 3, 0, true), 0);
    EXPECT_LT(yhi, 1e-12);
    EXPECT_EQ(ylo, s.y[ilo]);
    EXPECT_NEAR(s.v[ilo][0], 1.0, 1e-5);
    EXPECT_NEAR(s.v[ilo][1], -2.0, 1e-5);
    EXPECT_NEAR(s.v[ilo][2], 0.0, 1e-5);
    EXPECT_GT(n, 10);
}

TEST(SimplexTest, passLimitCountsPassesNotEvaluations) {
    Simplex s(bowl);
    int n = 0, ilo = -1;
    double yhi = 0, ylo = 0;
    // A tolerance of 1e-30 cannot be met, so only the limit of 5 passes ends the run, which
    // returns 1.
    EXPECT_EQ(iSimplexMinimise(s.p, s.y, 1e-30, bowl, n, yhi, ylo, ilo, 3, 5, false), 1);
    // Four passes ran (the fifth count stops), each with one to three trials
    // or a shrink.
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 4 * 3 + 3);
}

TEST(SimplexTest, tiesMoveTheLowestToTheLaterVertex) {
    Simplex s(flat);
    // n starts at -1, so the expected 0 shows the count is reset; equal costs converge with no
    // evaluation, and ilo names the last of the tied vertices.
    int n = -1, ilo = -1;
    double yhi = 0, ylo = 0;
    EXPECT_EQ(iSimplexMinimise(s.p, s.y, 1e-8, flat, n, yhi, ylo, ilo, 3, 0, false), 0);
    EXPECT_EQ(ilo, 3);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(yhi, 5.0);
}

TEST(SimplexTest, allNaNStopsEvenWithoutAPassLimit) {
    Simplex s(notANumber);
    int n = 0, ilo = -1;
    double yhi = 0, ylo = 0;
    // With every cost NaN and no pass limit, the run must still end, returning 2.
    EXPECT_EQ(iSimplexMinimise(s.p, s.y, 1e-8, notANumber, n, yhi, ylo, ilo, 3, 0, true), 2);
}

TEST(SimplexTest, trialReplacesTheHighestOnlyWhenLower) {
    // Costs 9, 8, 19, 12: vertex 2 is the highest.
    Simplex s(bowl);
    // psum holds the column sums of the four start vertices.
    double psum[3] = {1, 1, 1};
    int n = 0;
    // Reflection: ptry = psum x 2/3 - p[2] x 5/3 = (2/3, -1, 2/3).
    const double ytry = dSimplexTry(s.p, s.y, psum, 3, bowl, 2, -1.0, n);
    EXPECT_EQ(n, 1);
    EXPECT_NEAR(ytry, 1.0 / 9 + 2 + 4.0 / 3, 1e-12);
    EXPECT_EQ(s.y[2], ytry);
    EXPECT_NEAR(s.v[2][0], 2.0 / 3, 1e-15);
    EXPECT_NEAR(s.v[2][1], -1.0, 1e-15);
    // psum gains the new point and loses the old one: 1 + 2/3 - 0 = 5/3 and 1 - 1 - 1 = -1.
    EXPECT_NEAR(psum[0], 5.0 / 3, 1e-15);
    EXPECT_NEAR(psum[1], -1.0, 1e-15);

    // fac 1 tries the vertex itself: not lower, nothing replaced.
    const double before[3] = {s.v[3][0], s.v[3][1], s.v[3][2]};
    const double y3 = s.y[3];
    // Both weights give back p[3] itself at equal cost, so nothing moves: only a strictly lower
    // cost replaces a vertex.
    dSimplexTry(s.p, s.y, psum, 3, bowl, 3, 1.0, n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(s.y[3], y3);
    EXPECT_EQ(s.v[3][2], before[2]);
    EXPECT_NEAR(psum[0], 5.0 / 3, 1e-15);
}
