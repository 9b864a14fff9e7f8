#pragma once
// Downhill simplex minimiser of the calibration library. Deterministic:
// the tie rules of the vertex ranking are part of the results.

/// Cost of a point (n doubles).
using TSimplexCost = double (*)(const double* x);

/// One trial point: reflects/extends/contracts the highest vertex by fac
/// through the centroid of the others. Replaces the highest vertex when the
/// trial is lower. Counts one evaluation. Returns the trial's cost.
/// p: ndim + 1 vertex pointers of ndim doubles; y: their costs; psum: the
/// sum of the vertices (kept up to date).
double dSimplexTry(double** p, double* y, double* psum, int ndim, TSimplexCost cost, int ihi, double fac,
                   int& nEvaluations);

/// Runs the simplex until the relative spread of the costs drops below
/// ftol (or, with bAbsoluteTest, the highest cost drops below ftol), or the
/// pass count reaches iLimit (0 = no limit). Reports the highest and lowest
/// cost and the index of the lowest vertex. 0 converged, 1 pass limit
/// reached, 2 every cost is NaN or infinite (nothing to move towards).
int iSimplexMinimise(double** p, double* y, double ftol, TSimplexCost cost, int& nEvaluations, double& yHigh,
                     double& yLow, int& iLow, int ndim, int iLimit, bool bAbsoluteTest);
