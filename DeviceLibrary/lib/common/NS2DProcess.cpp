#include "DeviceLibrary/lib/common/NS2DProcess.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <optional>

#include "DeviceLibrary/Codec/LittleEndian.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/Utils.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLargest = DBL_MAX;

// Cost weights W0..W4 and exponents E0..E4, one row each.
constexpr double kWeights[4][5] = {
    {10, 10, 10, 10, 1},
    {10, 10, 20, 20, 1},
    {10, 10, 50, 50, 1},
    {10, 20, 10, 10, 1},
};
constexpr double kExponents[4][5] = {
    {2, 2, 2, 2, 6},
    {2, 2, 2, 2, 6},
    {2, 2, 2, 2, 6},
    {2, 2, 2, 2, 6},
};

using TStartEntry = double[4][3];

// Regular tetrahedra of radius 1.5 centred on the origin: the table the
// system uses.
constexpr double kStartTable7[7][4][3] = {
    {{1.22474487, 0, -0.8660254},
     {-1.22474487, 0, -0.8660254},
     {0, 1.22474487, 0.8660254},
     {0, -1.22474487, 0.8660254}},
    {{-0.61237244, 1.06066017, -0.8660254},
     {0.61237244, -1.06066017, -0.8660254},
     {-1.06066017, -0.61237244, 0.8660254},
     {1.06066017, 0.61237244, 0.8660254}},
    {{-1.36237244, 0, -0.62764747},
     {-0.13762756, 0, 1.49367287},
     {0.75, 1.22474487, -0.4330127},
     {0.75, -1.22474487, -0.4330127}},
    {{1.22474487, 0.75, 0.4330127},
     {-1.22474487, 0.75, 0.4330127},
     {0, -1.36237244, 0.62764747},
     {0, -0.13762756, -1.49367287}},
    {{-0.61237244, -1.06066017, -0.8660254},
     {0.61237244, 1.06066017, -0.8660254},
     {1.06066017, -0.61237244, 0.8660254},
     {-1.06066017, 0.61237244, 0.8660254}},
    {{0.13762756, 0, 1.49367287},
     {1.36237244, 0, -0.62764747},
     {-0.75, 1.22474487, -0.4330127},
     {-0.75, -1.22474487, -0.4330127}},
    {{1.22474487, 0, 0.8660254},
     {-1.22474487, 0, 0.8660254},
     {0, -1.22474487, -0.8660254},
     {0, 1.22474487, -0.8660254}},
};

// The other tables (never selected by the system): the first entry turned
// about z in equal steps, every other entry also turned half a turn about x.
template <size_t N> struct TGeneratedTable { double entries[N][4][3]; };

template <size_t N> TGeneratedTable<N> makeTable(const double (&first)[4][3]) {
    TGeneratedTable<N> t{};
    for (size_t k = 0; k < N; ++k) {
        const double angle = 2.0 * kPi * static_cast<double>(k) / static_cast<double>(N);
        const double c = std::cos(angle), s = std::sin(angle);
        const bool flip = (k % 2) == 1;
        for (int v = 0; v < 4; ++v) {
            double x = first[v][0], y = first[v][1], z = first[v][2];
            if (flip) {
                y = -y;
                z = -z;
            }
            t.entries[k][v][0] = c * x - s * y;
            t.entries[k][v][1] = s * x + c * y;
            t.entries[k][v][2] = z;
        }
    }
    return t;
}

constexpr double kType1First[4][3] = {{0.81649658, 0, -0.57735027},
                                      {-0.81649658, 0, -0.57735027},
                                      {0, 0.81649658, 0.57735027},
                                      {0, -0.81649658, 0.57735027}};

const TGeneratedTable<16>& table1() {
    static const TGeneratedTable<16> t = makeTable<16>(kType1First);
    return t;
}
const TGeneratedTable<17>& table2() {
    static const TGeneratedTable<17> t = makeTable<17>(kStartTable7[0]);
    return t;
}
const TGeneratedTable<12>& table3() {
    static const TGeneratedTable<12> t = makeTable<12>(kStartTable7[0]);
    return t;
}

// The process whose cost the minimiser evaluates. Per thread: a run on one
// thread can never evaluate another thread's process.
thread_local TNS2DProcess* t_pActive = nullptr;

/// Makes a process the active one for a scope.
class TActiveScope {
public:
    explicit TActiveScope(TNS2DProcess* p) : m_previous(TNS2DProcess::pGetActiveProcess()) {
        TNS2DProcess::vSetActiveProcess(p);
    }
    ~TActiveScope() { TNS2DProcess::vSetActiveProcess(m_previous); }
    TActiveScope(const TActiveScope&) = delete;
    TActiveScope& operator=(const TActiveScope&) = delete;

private:
    TNS2DProcess* m_previous;
};

// Restarts of one start while the highest cost still improves by more than
// 0.1 %. Far more than any real run needs; it only bounds a pathological
// calibration.
constexpr int kMaxRestarts = 1000;

// A best fit above this after the table's starts makes the search try the
// mirror point of its solution (see iRun).
constexpr double kMirrorRetryFit = 1e-3;
// The start around the mirror point: the first table entry shrunk to a
// radius of 0.1, small beside the distance to the minimum it left.
constexpr double kMirrorStartScale = 0.1 / 1.5;

} // namespace

TNS2DProcess::TNS2DProcess() {
    vSelectStartTable(4);
    vSetWeightRow(0);
}

void TNS2DProcess::vSelectStartTable(int16_t type) {
    switch (type) {
    case 1:
        m_pStartTable = table1().entries;
        m_startCount = 16;
        break;
    case 2:
        m_pStartTable = table2().entries;
        m_startCount = 17;
        break;
    case 3:
        m_pStartTable = table3().entries;
        m_startCount = 12;
        break;
    default:
        m_pStartTable = kStartTable7;
        m_startCount = 7;
        break;
    }
}

void TNS2DProcess::vSetWeightRow(uint16_t row) {
    m_weightRow = row < 4 ? row : 0;
}

void TNS2DProcess::vSetActiveProcess(TNS2DProcess* process) {
    t_pActive = process;
}

TNS2DProcess* TNS2DProcess::pGetActiveProcess() {
    return t_pActive;
}

double TNS2DProcess::dActiveCost(const double* x) {
    return t_pActive ? t_pActive->dCost(x) : std::numeric_limits<double>::quiet_NaN();
}

double TNS2DProcess::dDot(const double u[3], const double v[3]) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
}

void TNS2DProcess::vCross(const double u[3], const double v[3], double out[3]) {
    const double x = u[1] * v[2] - u[2] * v[1];
    const double y = u[2] * v[0] - u[0] * v[2];
    const double z = u[0] * v[1] - u[1] * v[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

double TNS2DProcess::dNormalise(const double in[3], double out[3]) {
    const double len = std::max(std::sqrt(dDot(in, in)), 1e-20);
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] / len;
    return len;
}

double TNS2DProcess::dGyroTerm(double meanReading, double latitude, double scale, const double a[3],
                               const double r[3]) {
    return std::sin(latitude) * dDot(a, r) + meanReading / (scale * OMEGA);
}

double TNS2DProcess::dCost(const double x[3]) const {
    const double* W = kWeights[m_weightRow];
    const double* E = kExponents[m_weightRow];
    const double L = dDot(x, x);
    const double t0 = std::pow((L - 1.0) * W[0], E[0]);
    const double len = std::max(std::sqrt(L), 1e-20);
    const double xh[3] = {x[0] / len, x[1] / len, x[2] / len};
    const double t1 = std::pow(dDot(xh, m_a) * W[1], E[1]);
    const double t2 = std::pow(W[2] * (m_G1 - dDot(xh, m_r1) * m_cosLatitude), E[2]);
    const double t3 = std::pow(W[3] * (m_G2 - dDot(xh, m_r2) * m_cosLatitude), E[3]);
    double cost = t0 + t1 + t2 + t3;
    if (m_bExpectedAzimuth) {
        double c[3];
        vCross(m_a, xh, c);
        dNormalise(c, c);
        const double A = std::atan2(c[0], xh[0]);
        cost += std::pow(W[4] * std::sin((A - m_expectedAzimuth) / 2.0), E[4]);
    }
    return cost;
}

int TNS2DProcess::iRun(SAMPLE_DATA& sample, const CALIBRATION_DATA& cal, double latitude,
                       const uint8_t* gyroRecord, int16_t /*option*/, bool bExpectedAzimuth,
                       double expectedAzimuth) {
    using namespace NSRecordOffset;
    const uint16_t n1 = leGet<uint16_t>(gyroRecord + SetCount);
    const uint16_t n2 = leGet<uint16_t>(gyroRecord + ModeCode);
    // The mean divides by N1 x N2: either count being 0 means no data.
    if (n1 == 0 || n2 == 0)
        return NS_NO_DATA;

    const double alpha = leGet<int32_t>(gyroRecord + IndexerAngle) * kPi / 7200.0;
    {
        const double c = std::cos(-alpha), s = std::sin(-alpha);
        const double* g = sample.gravity;
        const double ux = c * g[0] - s * g[1];
        const double uy = c * g[1] + s * g[0];
        m_a[0] = g[2];
        m_a[1] = uy;
        m_a[2] = -ux;
    }

    if (!cal.bHasGyro())
        return NS_NO_GYRO_CAL;
    const std::optional<TNSGyroCosineRows> rows = NSGyroCosineRows(cal.iGetGyroType());
    if (!rows)
        return NS_NO_GYRO_CAL;
    double C1[3], C2[3];
    for (int i = 0; i < 3; ++i) {
        C1[i] = cal.dGetDouble(rows->xp + 8 * static_cast<size_t>(i));
        C2[i] = cal.dGetDouble(rows->yp + 8 * static_cast<size_t>(i));
    }
    m_r1[0] = C1[2];
    m_r1[1] = C1[1];
    m_r1[2] = -C1[0];
    m_r2[0] = C2[2];
    m_r2[1] = C2[1];
    m_r2[2] = -C2[0];
    m_k1 = cal.dGetGyroScale(0);
    m_k2 = cal.dGetGyroScale(1);

    m_cosLatitude = std::cos(latitude);
    m_bExpectedAzimuth = bExpectedAzimuth;
    m_expectedAzimuth = expectedAzimuth;

    const double count = static_cast<double>(n1) * static_cast<double>(n2);
    const double m1 = leGet<int32_t>(gyroRecord + SumXP) / count / 2.0;
    const double m2 = leGet<int32_t>(gyroRecord + SumYP) / count / 2.0;
    m_G1 = dGyroTerm(m1, latitude, m_k1, m_a, m_r1);
    m_G2 = dGyroTerm(m2, latitude, m_k2, m_a, m_r2);

    // The four vertices are obtained once and reused by every start.
    std::unique_ptr<double[]> storage(new (std::nothrow) double[12]);
    if (!storage)
        return NS_NO_MEMORY;
    double* p[4] = {&storage[0], &storage[3], &storage[6], &storage[9]};
    double y[4];

    TActiveScope active(this);
    m_evaluations = 0;

    double bestCost = kLargest;
    double best[3] = {};
    bool found = false;
    for (int t = 0; t < m_startCount; ++t) {
        for (int v = 0; v < 4; ++v) {
            for (int j = 0; j < 3; ++j)
                p[v][j] = m_pStartTable[t][v][j];
            y[v] = dCost(p[v]);
        }
        double prev = kLargest;
        int q = 1;
        int nEval = 0, iLow = 0;
        double yHigh = 0, yLow = 0;
        iSimplexMinimise(p, y, 1e-8, &TNS2DProcess::dActiveCost, nEval, yHigh, yLow, iLow, 3, 4000, true);
        m_evaluations += nEval;
        int restarts = 0;
        while (2.0 * (prev - yHigh) / (prev + yHigh) > 0.001 && restarts++ < kMaxRestarts) {
            prev = yHigh;
            for (int v = 0; v < 3; ++v) {
                for (int j = 0; j < 3; ++j) {
                    p[v][j] = m_restartMode == 1 ? -m_pStartTable[1][v][j]
                                                 : m_pStartTable[(q + t) % m_startCount][v][j];
                }
                y[v] = dCost(p[v]);
            }
            ++q;
            iSimplexMinimise(p, y, 1e-8, &TNS2DProcess::dActiveCost, nEval, yHigh, yLow, iLow, 3, 4000, true);
            m_evaluations += nEval;
        }
        // A tie keeps the earlier start; NaN never counts.
        if (yLow < bestCost) {
            bestCost = yLow;
            for (int j = 0; j < 3; ++j)
                best[j] = p[0][j];
            found = true;
        }
    }
    // Near horizontal the cost has a second, shallow minimum close to the
    // mirror of the true north vector (its along-axis part, which only the
    // gravity term sees, with the wrong sign), and for some orientations
    // every start of the table settles there. With exact readings a true
    // solution fits below 1e-8 and the mirror minimum far above 1e-3: a
    // poor fit gets one more start from the mirror point, and its result is
    // kept only when it fits strictly better. A good fit never changes.
    if (found && bestCost > kMirrorRetryFit) {
        const double mirror[3] = {-best[0], best[1], best[2]};
        for (int v = 0; v < 4; ++v) {
            for (int j = 0; j < 3; ++j)
                p[v][j] = mirror[j] + kMirrorStartScale * kStartTable7[0][v][j];
            y[v] = dCost(p[v]);
        }
        int nEval = 0, iLow = 0;
        double yHigh = 0, yLow = 0;
        iSimplexMinimise(p, y, 1e-8, &TNS2DProcess::dActiveCost, nEval, yHigh, yLow, iLow, 3, 4000, true);
        m_evaluations += nEval;
        if (yLow < bestCost) {
            bestCost = yLow;
            for (int j = 0; j < 3; ++j)
                best[j] = p[iLow][j];
        }
    }
    storage.reset();
    if (!found)
        return NS_NO_SOLUTION;

    double n[3], e[3];
    dNormalise(best, n);
    vCross(m_a, n, e);
    dNormalise(e, e);

    const double C = std::cos(alpha), S = std::sin(alpha);
    auto toTool = [&](const double v[3], double out[3]) {
        out[0] = C * (-v[2]) - S * v[1];
        out[1] = C * v[1] + S * (-v[2]);
        out[2] = v[0];
    };
    const double e1 = m_G1 * OMEGA / C1[0];
    const double e2 = m_G2 * OMEGA / C2[1];
    const double e3 = n[0] * m_cosLatitude * OMEGA;
    const double earthRate[3] = {C * e1 - S * e2, C * e2 + S * e1, e3};

    double te[3], tn[3];
    toTool(e, te);
    toTool(n, tn);
    double azimuth = std::atan2(e[0], n[0]);
    // atan2(-0, negative) is -pi; the azimuth is reported in (-pi, pi].
    if (azimuth <= -kPi)
        azimuth = kPi;
    const double gyroToolFace = std::atan2(te[0], tn[0]);

    // Without floating-point traps a degenerate calibration shows up as NaN
    // or infinity here: report it as no usable solution.
    if (!std::isfinite(azimuth) || !std::isfinite(gyroToolFace) || !std::isfinite(bestCost) ||
        !std::isfinite(earthRate[0]) || !std::isfinite(earthRate[1]) || !std::isfinite(earthRate[2]))
        return NS_NO_SOLUTION;

    sample.azimuth = azimuth;
    sample.gyroToolFace = gyroToolFace;
    sample.resultFit = bestCost;
    for (int i = 0; i < 3; ++i)
        sample.earthRate[i] = earthRate[i];
    sample.weightRow = m_weightRow;
    return NS_OK;
}
