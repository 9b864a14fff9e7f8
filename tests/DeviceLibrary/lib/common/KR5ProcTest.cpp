// Sensor processing: raw accelerometer readings and temperature voltage to
// the gravity unit vector, inclination, tool faces and temperature.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "Platform/Dialogs.h"
#include "tools/sim/ForwardModel.h"

namespace {

// Used for the expected inclination and tool-face angles, which are in radians.
constexpr double kPi = 3.141592653589793;

// SetUp installs m_cal as the current calibration and the scripted dialogs. TearDown clears both,
// so nothing keeps a pointer to the fixture's members after they are destroyed.
class SensorProcessingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Identity matrix, no offsets or temperature terms.
        m_cal = kvsim::makeTestCalibration();
        // With zero offsets and the identity matrix, the inputs given to process arrive unchanged
        // as accelerations in g.
        for (int i = 0; i < 3; ++i)
            m_cal.vSetAccelOffset(i, 0.0);
        vSetCurrentCalibration(&m_cal);
        plat::setDialogs(&m_dialogs);
    }
    void TearDown() override {
        vSetCurrentCalibration(nullptr);
        plat::setDialogs(nullptr);
    }
    // Each call starts from a fresh sample. Inputs 0 to 2 are the accelerometer axes in g and
    // input 6 is the temperature voltage. The inclination reference is set before every
    // iProcessSample, and the call returns 0 for a good sample and 1 for a failed one.
    int process(double x, double y, double z, double volts = 0.0) {
        m_sample = SAMPLE_DATA();
        m_sample.inputs[0] = x;
        m_sample.inputs[1] = y;
        m_sample.inputs[2] = z;
        m_sample.inputs[6] = volts;
        vSetInclinationReference();
        return iProcessSample(m_sample, false);
    }

    CALIBRATION_DATA m_cal;
    SAMPLE_DATA m_sample;
    plat::ScriptedDialogs m_dialogs;
};

} // namespace

// One g along z gives gravity straight down the z axis, so the inclination is 0 and no blending is
// needed (every ratio stays 1).
TEST_F(SensorProcessingTest, levelToolReadsStraightDown) {
    ASSERT_EQ(process(0, 0, 1), 0);
    EXPECT_DOUBLE_EQ(m_sample.gravity[0], 0.0);
    EXPECT_DOUBLE_EQ(m_sample.gravity[1], 0.0);
    EXPECT_DOUBLE_EQ(m_sample.gravity[2], 1.0);
    EXPECT_DOUBLE_EQ(m_sample.totalGravity, 1.0);
    EXPECT_DOUBLE_EQ(m_sample.inclination, 0.0);
    for (double r : m_sample.blendRatio)
        EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(m_sample.field[0], 1.0);
    EXPECT_DOUBLE_EQ(m_sample.axialReading, 1.0);
}

TEST_F(SensorProcessingTest, invertedOperationNegatesYAndZUnlessDisabled) {
    // With the Inverted flag, a reading of -1 on z comes out as +1, as though the tool were
    // upright.
    m_cal.vSetFlags(m_cal.wGetFlags() | CalFlag::Inverted);
    ASSERT_EQ(process(0, 0, -1), 0);
    EXPECT_DOUBLE_EQ(m_sample.gravity[2], 1.0);
    EXPECT_DOUBLE_EQ(m_sample.inclination, 0.0);
    EXPECT_DOUBLE_EQ(m_sample.axialReading, 1.0);

    // InversionDisabled overrides Inverted: z stays -1 and the inclination becomes pi.
    m_cal.vSetFlags(m_cal.wGetFlags() | CalFlag::InversionDisabled);
    ASSERT_EQ(process(0, 0, -1), 0);
    EXPECT_DOUBLE_EQ(m_sample.gravity[2], -1.0);
    EXPECT_DOUBLE_EQ(m_sample.inclination, kPi);
}

// A zero reading gives an all-zero gravity vector with total 0, and the sample still counts as
// good.
TEST_F(SensorProcessingTest, zeroReadingGivesZeroVector) {
    ASSERT_EQ(process(0, 0, 0), 0);
    for (double g : m_sample.gravity)
        EXPECT_EQ(g, 0.0);
    EXPECT_EQ(m_sample.totalGravity, 0.0);
}

TEST_F(SensorProcessingTest, toolOnItsSide) {
    // Gravity along x alone gives 90 degrees inclination and a tool face of -pi.
    ASSERT_EQ(process(1, 0, 0), 0);
    EXPECT_DOUBLE_EQ(m_sample.inclination, kPi / 2);
    EXPECT_DOUBLE_EQ(m_sample.gravityToolFace, -kPi);
}

TEST_F(SensorProcessingTest, blendingPullsAnOverlongAxisTowardsOneG) {
    ASSERT_EQ(process(0, 0, 1.1), 0);
    // Here 1.21 is 1.1 squared, so the blended length is (1 - 1.21) x 1.1 + 1.21 = 0.979. The z
    // ratio is 0.979 / 1.1, about 0.89, and the axes that read 0 keep a ratio of 1.
    const double g = (1 - 1.21) * 1.1 + 1.21 * 1.0;
    EXPECT_DOUBLE_EQ(m_sample.totalGravity, g);
    EXPECT_DOUBLE_EQ(m_sample.blendRatio[2], g / 1.1);
    EXPECT_DOUBLE_EQ(m_sample.blendRatio[0], 1.0);
}

TEST_F(SensorProcessingTest, nonLinearTermsOnlyWithoutFlagBit0) {
    m_cal.vSetAccelSecondOrder(2, 2, 0.5);
    m_cal.vSetAccelThirdOrder(2, 2, 0.25);
    double a[3], t = 0;
    const double inputs[7] = {0, 0, 0.5, 0, 0, 0, 0};
    vApplyCalibration(inputs, a, t);
    // The second-order term is 0.5 times 0.5 squared and the third-order term is 0.25 times 0.5
    // cubed, giving 0.5 + 0.125 + 0.03125.
    EXPECT_DOUBLE_EQ(a[2], 0.5 + 0.5 * 0.25 + 0.25 * 0.125);
    m_cal.vSetFlags(m_cal.wGetFlags() | CalFlag::NoAccelNonLinearity);
    vApplyCalibration(inputs, a, t);
    EXPECT_DOUBLE_EQ(a[2], 0.5);
}

TEST_F(SensorProcessingTest, temperatureIsLinearInVoltsAndThePolynomialUsesVolts) {
    ASSERT_EQ(process(0, 0, 1, 0.0), 0);
    EXPECT_DOUBLE_EQ(m_sample.temperature, 164.34);
    ASSERT_EQ(process(0, 0, 1, 1.0), 0);
    EXPECT_DOUBLE_EQ(m_sample.temperature, 164.34 - 89.05);

    // Constant 0.25 and linear 0.5 per volt on z, at 1.5 V: 1.0 g removed.
    m_cal.vSetAccelTempPoly(2, 3, 0.25);
    m_cal.vSetAccelTempPoly(2, 2, 0.5);
    double a[3], t = 0;
    const double inputs[7] = {0, 0, 2.0, 0, 0, 0, 1.5};
    vApplyCalibration(inputs, a, t);
    // The polynomial is subtracted from the reading: 2.0 - (0.25 + 0.5 x 1.5) = 1.0.
    EXPECT_DOUBLE_EQ(a[2], 1.0);
}

// The forward model builds raw counts for known inclinations and tool faces. Scaling them back to
// g and volts must return the same angles across both hemispheres and all tool-face quadrants.
TEST_F(SensorProcessingTest, forwardModelOrientationsComeBack) {
    CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    vSetCurrentCalibration(&cal);
    const double D = kPi / 180;
    for (double inc : {1.0, 10.0, 45.0, 89.0, 91.0, 135.0, 179.0})
        for (double tf : {-179.0, -90.0, -30.0, 0.0, 45.0, 120.0, 180.0}) {
            const kvsim::ToolOrientation o{0.3, inc * D, tf * D};
            const kvsim::RawReadings r = kvsim::simulate(cal, 0.9, o, {});
            SAMPLE_DATA s;
            for (int i = 0; i < 3; ++i)
                s.inputs[i] = r.accelCounts[i] / kvsim::kAccelCountsPerG;
            s.inputs[6] = r.temperatureCount * kvsim::kTempVoltsPerCount;
            ASSERT_EQ(iProcessSample(s, false), 0);
            EXPECT_NEAR(s.inclination, inc * D, 1e-6) << "inc " << inc << " tf " << tf;
            // std::remainder wraps the tool-face error into [-pi, pi], so 180 and -180 degrees
            // compare as equal.
            EXPECT_NEAR(std::remainder(s.gravityToolFace - tf * D, 2 * kPi), 0.0, 1e-5)
                << "inc " << inc << " tf " << tf;
            EXPECT_NEAR(s.totalGravity, 1.0, 1e-6);
        }
}

TEST_F(SensorProcessingTest, failuresAreReturnedNotSwallowed) {
    // NaN and infinity: without floating-point traps they must still fail
    // the sample, silently (no box: it is the data, not the program).
    EXPECT_EQ(process(std::numeric_limits<double>::quiet_NaN(), 0, 1), 1);
    EXPECT_EQ(process(std::numeric_limits<double>::infinity(), 0, 1), 1);
    m_cal.vSetTempSensorScale(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(process(0, 0, 1, 1.0), 1);
    m_cal.vSetTempSensorScale(-89.05);
    m_cal.vSetAccelMatrix(0, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(process(0, 0, 1), 1);
    EXPECT_TRUE(m_dialogs.shown().empty());

    // An unset magnetometer scale (filler bytes) touches only outputs that
    // nothing reads: still a good sample.
    m_cal.vSetAccelMatrix(0, 0, 1.0);
    // Both 32-bit words of the 8-byte magnetometer scale are filled with 0xFF bytes.
    m_cal.vSetUInt32(CalOffset::MagScale, 0xFFFFFFFF);
    m_cal.vSetUInt32(CalOffset::MagScale + 4, 0xFFFFFFFF);
    EXPECT_EQ(process(0, 0, 1), 0);

    // No current calibration: a program error, reported once.
    vSetCurrentCalibration(nullptr);
    EXPECT_EQ(process(0, 0, 1), 1);
    // Exactly one box proves the earlier data failures showed nothing and this error is reported
    // once.
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].caption, "Program Error");
    EXPECT_EQ(m_dialogs.shown()[0].text,
              "Exception caught: lib\\common\\KR5Proc:201; No current calibration");
}

// dNormalise scales the vector in place and returns its former length: (3,0,4) gives 5 and a first
// component of 0.6. A zero vector returns 0 and stays zero.
TEST(NormaliseTest, lengthAndZeroVector) {
    double v[3] = {3, 0, 4};
    EXPECT_DOUBLE_EQ(dNormalise(v), 5.0);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    double z[3] = {0, 0, 0};
    EXPECT_EQ(dNormalise(z), 0.0);
    EXPECT_EQ(z[2], 0.0);
}
