/*
 * Minimises a cost by the downhill simplex method over ndim + 1 vertices, for 1 to 16 dimensions.
 * Each pass of iSimplexMinimise ranks the vertices, tests for convergence, then asks dSimplexTry
 * to reflect, extend or contract the highest vertex, and shrinks every vertex towards the lowest
 * when contraction fails. Both functions share psum, the per-coordinate sum of the vertices. The
 * caller owns p and y and must fill y with the costs of p before the call.
 */
#include "DeviceLibrary/lib/common/Utils.h"

#include <cmath>

#include "Platform/Exceptions.h"

namespace {
constexpr int kMaxDimension = 16;
}

double dSimplexTry(double** p, double* y, double* psum, int ndim, TSimplexCost cost, int ihi, double fac,
                   int& nEvaluations) {
    if (ndim < 1 || ndim > kMaxDimension)
        throw plat::ERangeError("Simplex dimension out of range");
    // Fixed-size scratch, which is why ndim is bounded above.
    double ptry[kMaxDimension];
    // Example with ndim 3 and fac -1: f1 = 2/3 and f2 = 5/3, so ptry = 2c - p[ihi], where c is the
    // centroid of the other three vertices.
    const double f1 = (1.0 - fac) / ndim;
    const double f2 = f1 - fac;
    for (int j = 0; j < ndim; ++j)
        ptry[j] = psum[j] * f1 - p[ihi][j] * f2;
    const double ytry = cost(ptry);
    ++nEvaluations;
    if (ytry < y[ihi]) {
        y[ihi] = ytry;
        for (int j = 0; j < ndim; ++j) {
            // Updating psum by the difference keeps it equal to the vertex sum without re-summing.
            psum[j] += ptry[j] - p[ihi][j];
            p[ihi][j] = ptry[j];
        }
    }
    return ytry;
}

int iSimplexMinimise(double** p, double* y, double ftol, TSimplexCost cost, int& nEvaluations, double& yHigh,
                     double& yLow, int& iLow, int ndim, int iLimit, bool bAbsoluteTest) {
    if (ndim < 1 || ndim > kMaxDimension)
        throw plat::ERangeError("Simplex dimension out of range");
    const int mpts = ndim + 1;
    double psum[kMaxDimension];
    auto sumVertices = [&] {
        for (int j = 0; j < ndim; ++j) {
            double sum = 0.0;
            for (int i = 0; i < mpts; ++i)
                sum += p[i][j];
            psum[j] = sum;
        }
    };
    sumVertices();
    nEvaluations = 0;
    int passes = 0;
    int result = 0;
    int ilo = 0, ihi = 0;
    for (;;) {
        ilo = 0;
        int inhi;
        // With y[0] equal to y[1], vertex 1 starts as highest; ilo takes the last of equally low
        // vertices.
        if (y[0] > y[1]) {
            ihi = 0;
            inhi = 1;
        } else {
            ihi = 1;
            inhi = 0;
        }
        for (int i = 0; i < mpts; ++i) {
            if (y[i] <= y[ilo])
                ilo = i;
            if (y[i] > y[ihi]) {
                inhi = ihi;
                ihi = i;
            } else if (y[i] > y[inhi] && i != ihi) {
                inhi = i;
            }
        }
        // The 1e-20 keeps the division finite when both costs are 0, giving rtol 0.
        const double rtol =
            2.0 * std::fabs(y[ihi] - y[ilo]) / (std::fabs(y[ihi]) + std::fabs(y[ilo]) + 1e-20);
        if (rtol < ftol || (bAbsoluteTest && y[ihi] < ftol))
            break;
        // Costs that are all NaN or infinite give no direction to move in;
        // without a pass limit the search would never end.
        if (std::isnan(rtol) && !std::isfinite(y[ilo])) {
            result = 2;
            break;
        }
        if (iLimit != 0 && ++passes >= iLimit) {
            result = 1;
            break;
        }
        double ytry = dSimplexTry(p, y, psum, ndim, cost, ihi, -1.0, nEvaluations);
        // A reflection below the lowest cost is pushed twice as far along the same line.
        if (ytry <= y[ilo]) {
            dSimplexTry(p, y, psum, ndim, cost, ihi, 2.0, nEvaluations);
        } else if (ytry >= y[inhi]) {
            const double ysave = y[ihi];
            ytry = dSimplexTry(p, y, psum, ndim, cost, ihi, 0.5, nEvaluations);
            if (ytry >= ysave) {
                for (int i = 0; i < mpts; ++i) {
                    if (i == ilo)
                        continue;
                    for (int j = 0; j < ndim; ++j)
                        p[i][j] = 0.5 * (p[i][j] + p[ilo][j]);
                    y[i] = cost(p[i]);
                }
                // Every vertex except ilo was re-evaluated, which makes ndim calls.
                nEvaluations += ndim;
                sumVertices();
            }
        }
    }
    yHigh = y[ihi];
    yLow = y[ilo];
    iLow = ilo;
    return result;
}
