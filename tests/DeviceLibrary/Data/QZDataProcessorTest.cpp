// North-seeking data processor: count conversions, the failure paths, and a
// gyro data packet of the forward model turned into a station with the
// tool's angles and quality figures.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "DeviceLibrary/Data/QZDataProcessor.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "DeviceLibrary/lib/common/KR5Proc.h"
#include "DeviceLibrary/lib/common/SampleData.h"
#include "Platform/Exceptions.h"
#include "tools/sim/ForwardModel.h"
#include "DeviceLibrary/Data/GyroModelTestSupport.h"
#include "support/TestSupport.h"

namespace {

using gyrotest::modelOf;
using kvtest::angleDiff;

constexpr double PI = 3.141592653589793;
constexpr double DEG = PI / 180;

/// The station the survey makes of a processed measurement.
TNSStation stationOf(const TGyroDataModel& model, const TResultType& r) {
    TNSStation s(model);
    s.vSetAccelAngles(r.dGetInclination(), r.dGetGravityToolFace());
    s.vSetGyroAngles(r.dGetAzimuth(), r.dGetGyroToolFace());
    s.vSetTemperatureAndFit(r.dGetTemperature(), r.dGetResultFit());
    r.vGetGravityVector(s);
    double earthRate[3];
    r.vGetEarthRateVector(earthRate);
    s.vSetRawGyro(earthRate);
    return s;
}

class QZDataProcessorTest : public ::testing::Test {
protected:
    // Clears the current calibration after each test, so none set during one test carries into the
    // next.
    void TearDown() override { vSetCurrentCalibration(nullptr); }

    // The simulator produces readings from this calibration and the processor solves with it, so a
    // correct solve recovers the orientation.
    const CALIBRATION_DATA m_cal = kvsim::makeTestCalibration();
};

TEST(QZDataProcessorConversions, temperatureLine) {
    double volts = -1;
    // Count 0 is 0 V, which gives the line's intercept, 164.34.
    EXPECT_DOUBLE_EQ(dRawToTemperatureAndVolts(0, volts), 164.34);
    EXPECT_EQ(volts, 0);
    EXPECT_DOUBLE_EQ(dRawToTemperature(0), 164.34);
    dRawToTemperatureAndVolts(4095, volts);
    // 4095 counts at 0.0008056640625 V each give 3.2991943359375 V, and the test compares that
    // exactly.
    EXPECT_EQ(volts, 3.2991943359375);
    EXPECT_DOUBLE_EQ(dRawToTemperature(4095), 3.2991943359375 * -89.05 + 164.34);
}

TEST_F(QZDataProcessorTest, accelCountsAreUnsigned) {
    TQZDataProcessor processor(&m_cal);
    TResultType r;
    // Counts are unsigned: 0xFFFFFFFF gives a large positive input rather than -1, and 2^31 stays
    // positive. 4095 is the temperature count.
    EXPECT_TRUE(processor.bProcessAccelData(0, 0xFFFFFFFFu, 2147483648u, 4095, r));
    EXPECT_EQ(r.GetSample().inputs[0], 0);
    // Each accel count is divided by 5084004.8, so 4294967295 gives 844.80000786 and 2^31 gives
    // about half of that.
    EXPECT_DOUBLE_EQ(r.GetSample().inputs[1], 844.8000078599454);
    EXPECT_DOUBLE_EQ(r.GetSample().inputs[2], 2147483648.0 / 5084004.8);
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(r.GetSample().inputs[i], 0) << i;
    EXPECT_EQ(r.GetSample().inputs[6], 3.2991943359375);
    EXPECT_THROW(r.vSetInput(7, 1.0), plat::EArgumentOutOfRangeException);
    EXPECT_EQ(TResultType().dGetResultFit(), 0);
}

TEST_F(QZDataProcessorTest, forwardModelPacketBecomesTheRightStation) {
    const struct {
        double latitude, azimuth, inclination, toolFace; // degrees
        // expectedFlag is passed together with the true azimuth as the expected one, and it is
        // true only in the 90 and 75 degree inclination cases.
        bool expectedFlag;
    } cases[] = {
        {52.0, 30.0, 45.0, 20.0, false},    {52.0, 200.0, 60.0, 300.0, false},
        {-33.0, 350.0, 10.0, 120.0, false}, {10.0, 95.0, 30.0, 180.0, false},
        {40.0, 250.0, 90.0, 45.0, true},    {65.0, 5.0, 75.0, 200.0, true},
    };
    for (const auto& c : cases) {
        std::ostringstream what;
        what << "lat " << c.latitude << " az " << c.azimuth << " inc " << c.inclination << " tf "
             << c.toolFace;
        const double lat = c.latitude * DEG;
        const kvsim::ToolOrientation o{c.azimuth * DEG, c.inclination * DEG, c.toolFace * DEG};
        kvsim::MeasurementScheme scheme;
        // 1800 indexer steps are set, and the scheme's default temperature count is used.
        scheme.indexerSteps = 1800;
        const kvsim::RawReadings raw = kvsim::simulate(m_cal, lat, o, scheme);
        const kvsim::ExpectedSolution e = kvsim::expectedSolution(lat, o);
        // A version 5 image whose CRC is added by modelOf.
        const TGyroDataModel model = modelOf(kvsim::makeGyroPacketImage(raw, 5, 'N', 7, 1700001234));

        TQZDataProcessor processor(&m_cal);
        TResultType result;
        ASSERT_TRUE(processor.bProcessGyroData(model, result, lat, c.expectedFlag, o.azimuth)) << what.str();
        EXPECT_EQ(result.GetSample().timeStamp, 1700001234);
        const TNSStation s = stationOf(model, result);

        EXPECT_EQ(s.iGetTimestamp(), 1700001234) << what.str();
        EXPECT_LT(angleDiff(s.dGetAzimuth(), o.azimuth) / DEG, 0.02) << what.str();
        EXPECT_NEAR(s.dGetInclination(), o.inclination, 1e-5) << what.str();
        EXPECT_LT(angleDiff(s.dGetGravTF(), e.gravityToolFace), 1e-5) << what.str();
        EXPECT_LT(angleDiff(s.dGetGyroTF(), e.gyroToolFace) / DEG, 0.05) << what.str();
        // Temperature of the calibration's own line at the count's voltage.
        EXPECT_NEAR(s.dGetTemperature(), scheme.temperatureCount * 0.0008056640625 * -89.05 + 164.34, 1e-9)
            << what.str();
        // Quality figures: a close fit, a unit gravity vector and the
        // horizontal Earth rate of the latitude.
        EXPECT_LT(s.dGetResultFit(), 1e-8) << what.str();
        EXPECT_GT(s.dGetQuality(), 8) << what.str();
        EXPECT_NEAR(s.dGetAccelMagnitude(), 1, 1e-9) << what.str();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.GetRawAccel()[i], e.down[i], 1e-6) << what.str() << " accel " << i;
            // Near horizontal the along-axis part comes from the unit length
            // alone and is the least precise.
            EXPECT_NEAR(s.GetRawGyro()[i], e.earthRate[i], 1e-4 * 7.292115146706979e-05)
                << what.str() << " gyro " << i;
        }
        // 15.041067178670318 deg/h is the Earth's rotation rate. Its horizontal part is that times
        // cos(lat), for example about 9.26 at 52 degrees.
        const double expectedHER = 15.041067178670318 * std::cos(lat); // deg/h
        EXPECT_NEAR(s.dGetGyroMagnitudeError(expectedHER), 0, 0.01) << what.str();
        EXPECT_TRUE(s.bIsDataValid()) << what.str();
        // A good solve reports FINISHED.
        EXPECT_EQ(s.sGetMeasurementStatus(), "FINISHED") << what.str();
    }
}

TEST_F(QZDataProcessorTest, threeAxisDataIsRefusedBeforeAnythingIsComputed) {
    const kvsim::RawReadings raw = kvsim::simulate(m_cal, 0.9, {1.0, 0.5, 0.2}, {});
    // A version 6 image carries three-axis data, which the processor refuses with ENotImplemented
    // before filling anything, as the zero results below show.
    const TGyroDataModel model = modelOf(kvsim::makeGyroPacketImage(raw, 6));
    TQZDataProcessor processor(&m_cal);
    TResultType result;
    try {
        processor.bProcessGyroData(model, result, 0.9, false, 0);
        FAIL() << "no exception";
    } catch (const plat::ENotImplemented& e) {
        EXPECT_STREQ(e.what(), "3D Processing Not Implemented!");
    }
    EXPECT_EQ(result.dGetInclination(), 0);
    EXPECT_EQ(result.dGetTemperature(), 0);
    EXPECT_EQ(result.GetSample().timeStamp, 0);
}

TEST_F(QZDataProcessorTest, noSetsFailsAfterTheAccelerometerResults) {
    const kvsim::ToolOrientation o{1.0, 0.5, 0.2};
    const kvsim::RawReadings raw = kvsim::simulate(m_cal, 0.9, o, {});
    std::vector<uint8_t> image = kvsim::makeGyroPacketImage(raw, 5);
    image[20] = image[21] = 0; // set count N1 of version 5
    const TGyroDataModel model = modelOf(image);
    TQZDataProcessor processor(&m_cal);
    TResultType result;
    // Without sets the gyro solve fails, but inclination 0.5, gravity toolface and temperature are
    // already filled. Azimuth and fit stay zero.
    EXPECT_FALSE(processor.bProcessGyroData(model, result, 0.9, false, 0));
    EXPECT_NEAR(result.dGetInclination(), 0.5, 1e-5);
    EXPECT_LT(angleDiff(result.dGetGravityToolFace(), kvsim::expectedSolution(0.9, o).gravityToolFace), 1e-5);
    EXPECT_NE(result.dGetTemperature(), 0);
    EXPECT_EQ(result.dGetAzimuth(), 0);
    EXPECT_EQ(result.dGetResultFit(), 0);
}

TEST_F(QZDataProcessorTest, noCalibrationIsAFailureNotASuccess) {
    const kvsim::RawReadings raw = kvsim::simulate(m_cal, 0.9, {1.0, 0.5, 0.2}, {});
    const TGyroDataModel model = modelOf(kvsim::makeGyroPacketImage(raw, 5));
    // Without a calibration, both calls return false rather than throwing.
    TQZDataProcessor processor(nullptr);
    TResultType result;
    EXPECT_FALSE(processor.bProcessAccelData(raw.accelCounts[0], raw.accelCounts[1], raw.accelCounts[2],
                                             raw.temperatureCount, result));
    EXPECT_FALSE(processor.bProcessGyroData(model, result, 0.9, false, 0));
}

} // namespace
