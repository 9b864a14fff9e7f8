// The forward model's own contract: packet images, field ranges, physics.

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "DeviceLibrary/lib/common/NS2DProcess.h"
#include "tools/sim/ForwardModel.h"

namespace {

// Little-endian reads: byte 0 is the lowest. For example, bytes 34 12 give 0x1234 from get16.
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

TEST(ForwardModelTest, packetImagesPlaceTheFieldsOfTheirVersion) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    kvsim::MeasurementScheme scheme;
    scheme.indexerSteps = -1234;
    const kvsim::RawReadings r = kvsim::simulate(cal, 0.8, {1.0, 0.6, 0.3}, scheme);

    struct Layout {
        int version;
        size_t size, accel, temperature;
    };
    // Fields that both versions share sit at the same offsets in each. Only the size and the
    // places of the accelerometer and temperature fields move, for example the accelerometer from
    // 82 in version 5 to 110 in version 6.
    for (const Layout& l : {Layout{5, 106, 82, 94}, Layout{6, 138, 110, 122}}) {
        const auto image = kvsim::makeGyroPacketImage(r, l.version, 'N', 7, 1700000000);
        ASSERT_EQ(image.size(), l.size);
        EXPECT_EQ(image[0], 'N');
        EXPECT_EQ(image[1], l.version);
        EXPECT_EQ(get16(&image[2]), l.size);
        EXPECT_EQ(get16(&image[4]), 7);
        EXPECT_EQ(get32(&image[6]), 1700000000u);
        // Offsets 14 and 24 to 31 are read back as signed, so the negative indexer count and the
        // sums must come back with their sign.
        EXPECT_EQ(static_cast<int32_t>(get32(&image[14])), -1234);
        EXPECT_EQ(get16(&image[20]), r.setCount);
        EXPECT_EQ(get16(&image[22]), r.modeCode);
        EXPECT_EQ(static_cast<int32_t>(get32(&image[24])), r.sumXP);
        EXPECT_EQ(static_cast<int32_t>(get32(&image[28])), r.sumYP);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(get32(&image[l.accel + 4 * i]), r.accelCounts[i]) << l.version;
        EXPECT_EQ(get16(&image[l.temperature]), r.temperatureCount);
        // The last two bytes stay zero.
        EXPECT_EQ(get16(&image[l.size - 2]), 0) << "the CRC is the packet layer's";
    }
    const auto record = kvsim::makeGyroDataRecord(r);
    // The data record reports version 5, but its first accelerometer count sits at 110, not at the
    // packet's 82.
    EXPECT_EQ(record[1], 5);
    EXPECT_EQ(get32(&record[110]), r.accelCounts[0]);
    // Version 4 has no layout here and is refused with invalid_argument.
    EXPECT_THROW(kvsim::makeGyroPacketImage(r, 4), std::invalid_argument);
}

TEST(ForwardModelTest, readingsFollowTheEarthRateAndGravity) {
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    // Vertical tool, x axis to the north, at 60 degrees: XP sees
    // Omega cos(60), YP nothing; the accelerometer z reads 1 g above mid-scale.
    const double lat = 60.0 * 3.141592653589793 / 180;
    const kvsim::RawReadings r = kvsim::simulate(cal, lat, {0.0, 0.0, 0.0}, {});
    // At 60 degrees cos is 0.5, so the expected mean is the gyro scale x OMEGA x 0.5. The sum is
    // that mean x 2 x setCount x modeCode, rounded.
    EXPECT_NEAR(r.meanXP, kvsim::kTestGyroScale * TNS2DProcess::OMEGA * 0.5, 1e-6);
    EXPECT_NEAR(r.meanYP, 0.0, 1e-6);
    EXPECT_EQ(r.sumXP, std::lround(r.meanXP * 2 * r.setCount * r.modeCode));
    // 2147483648 = 2^31 is mid-scale: x reads zero g, and z reads one kAccelCountsPerG above
    // mid-scale.
    EXPECT_EQ(r.accelCounts[0], 2147483648u);
    EXPECT_EQ(r.accelCounts[2], static_cast<uint32_t>(std::lround(2147483648.0 + kvsim::kAccelCountsPerG)));

    // Turning the indexer by 90 degrees hands the reading from XP to YP.
    kvsim::MeasurementScheme turned;
    // 3600 indexer steps turn the tool by 90 degrees, and the XP reading reappears on YP with its
    // sign flipped.
    turned.indexerSteps = 3600;
    const kvsim::RawReadings t = kvsim::simulate(cal, lat, {0.0, 0.0, 0.0}, turned);
    EXPECT_NEAR(t.meanXP, 0.0, 1e-6);
    EXPECT_NEAR(t.meanYP, -r.meanXP, 1e-6);
}

TEST(ForwardModelTest, refusesWhatItCannotModel) {
    const CALIBRATION_DATA k2 = kvsim::makeTestCalibration("X", 1, TGyroLayout::K2);
    // A K2 calibration cannot be simulated and throws invalid_argument. The largest 16-bit set
    // count and mode code together throw out_of_range.
    EXPECT_THROW(kvsim::simulate(k2, 0.5, {}, {}), std::invalid_argument);
    const CALIBRATION_DATA cal = kvsim::makeTestCalibration();
    kvsim::MeasurementScheme huge;
    huge.setCount = 65535;
    huge.modeCode = 65535;
    EXPECT_THROW(kvsim::simulate(cal, 0.0, {0.0, 0.0, 0.0}, huge), std::out_of_range);
}
