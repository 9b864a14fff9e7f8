#pragma once
// TNS2DProcess: the north-seeking solution of one gyro data packet. Finds
// the unit vector towards true north, in a solution frame tied to the tool,
// that best explains the summed XP and YP gyro readings together with the
// gravity vector, the latitude and optionally an expected azimuth, by a
// multi-start downhill simplex (and, when the best fit is poor, one more
// start from the mirror point of its solution). Writes azimuth, gyro tool
// face, Earth-rate vector and result fit into the sample.
//
// One object serves one run on the tool thread; the minimiser reaches the
// cost through the (per-thread) active process, which iRun sets to itself
// for the length of the run.

#include <cstddef>
#include <cstdint>

#include "DeviceLibrary/lib/common/SampleData.h"

class CALIBRATION_DATA;

/// Size of the decoded gyro data record that the solution reads.
inline constexpr size_t kGyroDataRecordSize = 138;

/// Byte offsets of the fields of the gyro data record that the solution reads.
namespace NSRecordOffset {
inline constexpr size_t IndexerAngle = 14; // signed 32-bit, steps of pi/7200 rad
inline constexpr size_t SetCount = 20;     // unsigned 16-bit, N1 (0 = no data)
inline constexpr size_t ModeCode = 22;     // unsigned 16-bit, N2
inline constexpr size_t SumXP = 24;        // signed 32-bit
inline constexpr size_t SumYP = 28;        // signed 32-bit
} // namespace NSRecordOffset

class TNS2DProcess {
public:
    /// Earth rotation rate, rad/s.
    static constexpr double OMEGA = 7.292115146706979e-05;

    /// Result codes of iRun.
    enum : int {
        NS_OK = 0,
        NS_NO_DATA = 1,     // N1 x N2 = 0
        NS_NO_MEMORY = 2,   // the simplex vertices could not be had
        NS_NO_SOLUTION = 3, // no start gave a usable (finite) cost
        NS_NO_GYRO_CAL = 4, // the calibration has no gyro type 1 or 2
    };

    /// Start table type 4 (7 entries), weight row 0.
    TNS2DProcess();

    /// 1, 2, 3 select those tables; any other value the 7-entry table.
    void vSelectStartTable(int16_t type);
    void vSetWeightRow(uint16_t row);
    /// 1: restarts reload the negated second entry; other values cycle
    /// through the table (the default, 0).
    void vSetRestartMode(uint16_t mode) { m_restartMode = mode; }
    uint16_t wGetStartCount() const { return m_startCount; }

    /// Solves one measurement. gyroRecord points at the 138-byte gyro data
    /// record. option is not read. Returns one of the NS_* codes; on a
    /// failure the sample's gyro results are left untouched.
    int iRun(SAMPLE_DATA& sample, const CALIBRATION_DATA& cal, double latitude, const uint8_t* gyroRecord,
             int16_t option, bool bExpectedAzimuth, double expectedAzimuth);

    /// The cost of a point (3 doubles).
    double dCost(const double x[3]) const;

    static double dGyroTerm(double meanReading, double latitude, double scale, const double a[3],
                            const double r[3]);
    static double dDot(const double u[3], const double v[3]);
    static void vCross(const double u[3], const double v[3], double out[3]);
    /// out = in / max(|in|, 1e-20); returns that length.
    static double dNormalise(const double in[3], double out[3]);

    /// Process whose cost the minimiser evaluates (this thread).
    static void vSetActiveProcess(TNS2DProcess* process);
    static TNS2DProcess* pGetActiveProcess();
    /// The active process's cost, as a plain function for the minimiser.
    static double dActiveCost(const double* x);

    // Read access for tests and diagnostics (values of the last run).
    double dGetG1() const { return m_G1; }
    double dGetG2() const { return m_G2; }
    const double* pGetA() const { return m_a; }
    const double* pGetR1() const { return m_r1; }
    const double* pGetR2() const { return m_r2; }
    int iGetEvaluations() const { return m_evaluations; }

private:
    double m_G1 = 0, m_G2 = 0;
    double m_cosLatitude = 1;
    double m_a[3] = {};
    double m_r1[3] = {}, m_r2[3] = {};
    double m_k1 = 0, m_k2 = 0;
    bool m_bExpectedAzimuth = false;
    double m_expectedAzimuth = 0;
    uint16_t m_restartMode = 0;
    uint16_t m_startCount = 0;
    uint16_t m_weightRow = 0;
    const double (*m_pStartTable)[4][3] = nullptr;
    int m_evaluations = 0;
};
