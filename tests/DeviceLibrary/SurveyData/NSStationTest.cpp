// North-seeking station and its quality record: status texts from a packet
// and from a stored status word, labels, quality, JSON round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "StationCopyCheck.h"
#include "StationTestPackets.h"

using stationtest::GyroFields;
using stationtest::gyroModel;

namespace {

// Returns the object on the heap so its pointer can also be handed to the TNSStation constructor
// that reads JSON.
std::unique_ptr<plat::JsonObject> toJson(const TNSStation& s) {
    auto obj = std::make_unique<plat::JsonObject>();
    s.vWriteJSON(*obj);
    return obj;
}

/// Write, read back, write again: the two texts must be the same.
std::string roundTripText(const TNSStation& s, TNSStation* out = nullptr) {
    const std::string first = toJson(s)->toString();
    auto parsed = plat::parseJsonObject(first);
    EXPECT_NE(parsed, nullptr) << first;
    // Builds the station from the parsed object. Writing it again must give the first text, so
    // every key read must be written back in the same form.
    TNSStation back(parsed.get());
    EXPECT_EQ(toJson(back)->toString(), first);
    if (out)
        *out = back;
    return first;
}

// Builds a station without a packet, so its status comes only from the flags word, the maximum
// flip count and the measurement time. The defaults are 1000 flips and 120 seconds.
TNSStation storedStation(uint32_t flags, uint32_t maxFlips = 1000, int32_t seconds = 120) {
    TNSStation s;
    s.vSetNoPacket(true);
    s.vSetStationFlags(flags);
    s.vSetMaxFlipCount(maxFlips);
    s.vSetMeasurementTime(seconds);
    return s;
}

TEST(NSStation, construction) {
    TNSStation def;
    // A default station has no packet text but is not marked as having no packet, and its status
    // reads "TESTING".
    EXPECT_EQ(def.sGetRawPacketString(), "");
    EXPECT_FALSE(def.bIsNoPacket());
    EXPECT_EQ(def.GetRunType(), rtInRun);
    EXPECT_EQ(def.sGetMeasurementStatus(), "TESTING");

    GyroFields f;
    f.time = 1712345678;
    // The timestamp comes from the packet's time field. The run type becomes rtBottom, while
    // temperature, fit and raw accel stay zero because the packet does not set them.
    TNSStation s(gyroModel(f));
    EXPECT_EQ(s.iGetTimestamp(), 1712345678);
    EXPECT_EQ(s.GetRunType(), rtBottom);
    EXPECT_FALSE(s.sGetRawPacketString().empty());
    EXPECT_EQ(s.dGetTemperature(), 0);
    EXPECT_EQ(s.dGetResultFit(), 0);
    EXPECT_EQ(s.GetRawAccel(), (std::array<double, 3>{0, 0, 0}));
}

TEST(NSStation, quality) {
    TNSStation s;
    s.vSetTemperatureAndFit(40.5, 0.001);
    EXPECT_EQ(s.dGetTemperature(), 40.5);
    // A fit of 0.001 gives a quality of 3 with three decimals in its text, and a fit of zero or
    // below gives 0.
    EXPECT_NEAR(s.dGetQuality(), 3, 1e-12);
    EXPECT_EQ(s.sGetQuality(), "3.000");
    s.vSetTemperatureAndFit(40.5, 0);
    EXPECT_EQ(s.dGetQuality(), 0);
    s.vSetTemperatureAndFit(40.5, -1);
    EXPECT_EQ(s.dGetQuality(), 0);
}

// Lowercase 'n' gives UNFINISHED whatever the error bytes hold, while the failed and movement
// results still follow those bytes. In the failure text the non-fatal byte comes first: 0x08 and
// 0x24 give 0x0824.
TEST(NSStation, statusFromPacket_table) {
    const struct {
        char type;
        uint8_t fatal, nonFatal;
        const char* status;
        bool failed, movement;
    } cases[] = {
        {'N', 0, 0, "FINISHED", false, false},
        {'n', 0x24, 0x08, "UNFINISHED", true, true},
        {'N', 0x24, 0x08, "FAILED: Motor Failed - 0x0824", true, true},
        {'N', 0x81, 0, "FAILED: Voltage Too Low - 0x0081", true, false},
        {'N', 0, 0x09, "MOVEMENT ABORT", false, true},
        {'N', 0, 0x01, "FINISHED EARLY", false, false},
    };
    // A failed status wins over the movement bit 0x08. With no fatal byte, 0x08 or 0x09 gives
    // MOVEMENT ABORT, while 0x01 gives FINISHED EARLY.
    for (const auto& c : cases) {
        GyroFields f;
        f.type = c.type;
        f.fatal = c.fatal;
        f.nonFatal = c.nonFatal;
        TNSStation s(gyroModel(f));
        EXPECT_EQ(s.sGetMeasurementStatus(), c.status) << c.status;
        EXPECT_EQ(s.bIsFailed(), c.failed) << c.status;
        EXPECT_EQ(s.bIsMovementAbort(), c.movement) << c.status;
    }
}

TEST(NSStation, statusFromStoredWord_table) {
    const struct {
        uint32_t code;
        const char* text;
        bool failed, movement;
    } cases[] = {
        {101, "ABORTED - High Current", true, false},
        {102, "MOTOR FAILED - 0x02", true, false},
        {103, "MOTOR FAILED - 0x20", true, false},
        {104, "MOTOR FAILED - 0x04", true, false},
        {105, "FINISHED EARLY", false, false},
        {106, "ABORTED - NS Sensor Timeout", true, false},
        {107, "ABORTED - Memory Allocation", true, false},
        {108, "MOTOR FAILED - 0x08", true, false},
        {109, "MOVEMENT ABORT", false, true},
        {110, "ABORTED - Low Motor Voltage", true, false},
        {111, "FINISHED", false, false},
        {100, "FINISHED", false, false},
    };
    for (const auto& c : cases) {
        // The abort code sits from bit 16 up: codes 101 to 110 have their own texts, and both 100
        // and 111 read as FINISHED. With no low bits set, even a failed code leaves the data
        // valid.
        TNSStation s = storedStation(c.code << 16);
        EXPECT_EQ(s.sGetMeasurementStatus(), c.text) << c.code;
        EXPECT_EQ(s.bIsFailed(), c.failed) << c.code;
        EXPECT_EQ(s.bIsMovementAbort(), c.movement) << c.code;
        EXPECT_TRUE(s.bIsDataValid()) << c.code;
    }
    // Bit 0 makes the data invalid. sGetStatus of a failed code shows no duration label, unlike
    // the "2 Minute - FINISHED" form below.
    TNSStation motor = storedStation((103u << 16) | 1);
    EXPECT_FALSE(motor.bIsDataValid());
    EXPECT_EQ(motor.sGetStatus(), "MOTOR FAILED - 0x20");

    // Bit 1 alone gives the abort text "PROCESSING FAILURE" and invalid data.
    EXPECT_EQ(storedStation(0x2).sGetAbortText(), "PROCESSING FAILURE");
    EXPECT_FALSE(storedStation(0x2).bIsDataValid());
    // With no abort code, 985 flips read as MOVEMENT ABORT and 990 as FINISHED, so the limit lies
    // between them. The percentage follows the flips: 990 gives "99" and 500 gives "50".
    EXPECT_EQ(storedStation(0, 985).sGetMeasurementStatus(), "MOVEMENT ABORT");
    EXPECT_EQ(storedStation(0, 990).sGetMeasurementStatus(), "FINISHED");
    EXPECT_EQ(storedStation(0, 990, 120).sGetStatus(), "2 Minute - FINISHED");
    EXPECT_EQ(storedStation(0, 990).sGetPercentComplete(), "99");
    EXPECT_EQ(storedStation(0, 500).sGetPercentComplete(), "50");
}

// Each row sits at or next to a boundary: 450 is still 4 Minute while 451 is 8 Minute, 115 is 90
// Second while 116 is 2 Minute, and 5 or less gives NO DATA.
TEST(NSStation, secondsDurationLabels) {
    const struct {
        int32_t s;
        const char* label;
    } cases[] = {{451, "8 Minute"}, {450, "4 Minute"},  {201, "4 Minute"}, {151, "3 Minute"},
                 {116, "2 Minute"}, {115, "90 Second"}, {86, "90 Second"}, {46, "1 Minute"},
                 {31, "30 Second"}, {18, "15 Second"},  {6, "5 Second"},   {5, "NO DATA"},
                 {-1, "NO DATA"}};
    for (const auto& c : cases)
        EXPECT_EQ(TNSStation::sGetSecondsDurationLabel(c.s), c.label) << c.s;
}

// The label depends on mode, maximum flips and sample count. Its spelling, plural and capitals
// differ from mode to mode ("90 seconds", "90 Seconds", "2 Minute", "2 Minutes"), and the table
// fixes each one exactly.
TEST(NSStation, packetDurationLabels) {
    const struct {
        uint16_t mode;
        uint32_t maxFlips;
        uint16_t samples;
        const char* label;
    } cases[] = {
        {13, 0, 8, "5 Seconds"},  {23, 0, 8, "5 Seconds"},  {42, 24, 8, "4 Minutes"},
        {42, 0, 9, "90 seconds"}, {42, 11, 3, "2 Minutes"}, {42, 18, 3, "3 Minutes"},
        {42, 48, 3, "8 Minutes"}, {42, 5, 3, "1 Minute"},   {52, 0, 3, "30 seconds"},
        {93, 1, 3, "15 Seconds"}, {93, 0, 1, "15 Seconds"}, {93, 2, 3, "30 Seconds"},
        {64, 0, 0, "NO DATA"},    {64, 2, 0, "1 Minute"},   {64, 0, 3, "90 Seconds"},
        {64, 4, 0, "2 Minute"},   {64, 5, 0, "3 Minute"},   {64, 7, 0, "4 Minute"},
        {64, 8, 0, "8 Minute"},
    };
    for (const auto& c : cases) {
        GyroFields f;
        f.mode = c.mode;
        f.samples = c.samples;
        TNSStation s(gyroModel(f));
        s.vSetMaxFlipCount(c.maxFlips);
        EXPECT_EQ(s.sGetDurationLabel(), c.label) << c.mode << "/" << c.maxFlips << "/" << c.samples;
    }
    GyroFields f;
    f.mode = 42;
    TNSStation s(gyroModel(f));
    s.vSetMaxFlipCount(24);
    // sGetStatus joins the duration label and the measurement status with " - ".
    EXPECT_EQ(s.sGetStatus(), "4 Minutes - FINISHED");
}

TEST(NSStation, percentCompleteAndValidity) {
    GyroFields f;
    f.samples = 4;
    TNSStation s(gyroModel(f));
    // With no maximum flip count the station reports 100 percent. With a maximum of 10, 4 samples
    // give 40, and 12 samples are capped at 100.
    EXPECT_EQ(s.sGetPercentComplete(), "100");
    s.vSetMaxFlipCount(10);
    EXPECT_EQ(s.sGetPercentComplete(), "40");
    f.samples = 12;
    TNSStation t(gyroModel(f));
    t.vSetMaxFlipCount(10);
    EXPECT_EQ(t.sGetPercentComplete(), "100");
    EXPECT_TRUE(t.bIsDataValid());

    // Valid data needs both a non-zero sample count and non-zero sets, and a default station is
    // never valid.
    f.samples = 0;
    EXPECT_FALSE(TNSStation(gyroModel(f)).bIsDataValid());
    f.samples = 3;
    f.sets = 0;
    EXPECT_FALSE(TNSStation(gyroModel(f)).bIsDataValid());
    EXPECT_FALSE(TNSStation().bIsDataValid());
}

TEST(NSStation, aProcessingFailureIsNeverValidDataAndKeepsItsMark) {
    GyroFields f;
    f.samples = 12;
    TNSStation s(gyroModel(f));
    ASSERT_TRUE(s.bIsDataValid());
    // The processing-failure mark overrides a packet that would otherwise be valid. It is copied
    // with the station and kept through JSON.
    s.vSetProcessingFailed();
    EXPECT_FALSE(s.bIsDataValid()) << "whatever the packet says";
    EXPECT_FALSE(TNSStation(s).bIsDataValid()) << "copies keep the mark";

    plat::JsonObject obj;
    s.vWriteJSON(obj);
    const TNSStation back(&obj);
    EXPECT_TRUE(back.bIsProcessingFailed());
    EXPECT_FALSE(back.bIsDataValid());

    // A station with its packet takes nothing else from a stored status word.
    plat::JsonObject other;
    TNSStation(gyroModel(f)).vWriteJSON(other);
    other.removePair("StationFlags");
    other.addPair("StationFlags", "\"6815745\""); // abort code 104 and bit 0
    const TNSStation withPacket(&other);
    // Bit 0 in this word would make a stored station invalid, but with a packet present the flags
    // read as 0 and the data stays valid.
    EXPECT_TRUE(withPacket.bIsDataValid());
    EXPECT_EQ(withPacket.iGetStationFlags(), 0u);
}

TEST(NSQualityControl, gyroValidityAndTexts) {
    TNSStation s;
    const double accel[3] = {0.1, -0.2, 0.97};
    s.vSetRawAccel(accel);
    const double gyro[3] = {0.00003, 0.00004, 0.00001};
    s.vSetRawGyro(gyro);
    // The accel magnitude is the Euclidean length of the three components.
    EXPECT_NEAR(s.dGetAccelMagnitude(), std::sqrt(0.01 + 0.04 + 0.97 * 0.97), 1e-15);
    EXPECT_NEAR(s.dGetGyroMagnitude(), std::sqrt(26e-10), 1e-18);
    // Component indexes outside 0 to 2, such as 3 or -1, give "-".
    EXPECT_EQ(s.sGetRawAccelText(1, 3), "-0.200");
    EXPECT_EQ(s.sGetRawAccelText(3, 3), "-");
    EXPECT_EQ(s.sGetRawGyroText(0, 2), "6.19"); // 0.00003 rad/s in deg/h
    EXPECT_EQ(s.sGetRawGyroText(-1, 2), "-");
    // The magnitude sqrt(26e-10) ≈ 5.099e-5 rad/s is 10.5 deg/h. The error text is the reference
    // minus the magnitude: 15 - 10.5 = 4.5.
    EXPECT_EQ(s.sGetGyroMagnitudeText(1), "10.5");
    EXPECT_EQ(s.sGetGyroMagnitudeErrorText(15.0, 1), "4.5");
    EXPECT_EQ(s.sGetAccelMagnitudeErrorText(1.0, 4),
              plat::floatToStrFixed(1.0 - s.dGetAccelMagnitude(), 8, 4));

    const double bad[3] = {0.00015, 0.00001, std::nan("")};
    // 0.00015 rad/s is outside the gyro limit and NaN is not a number, so those components show
    // "-". 0.00001 rad/s still reads 2.06 deg/h.
    s.vSetRawGyro(bad);
    EXPECT_EQ(s.sGetRawGyroText(0, 2), "-");
    EXPECT_EQ(s.sGetRawGyroText(1, 2), "2.06");
    EXPECT_EQ(s.sGetRawGyroText(2, 2), "-");
    // One invalid component makes the magnitude 0, and its texts turn to "-".
    EXPECT_EQ(s.dGetGyroMagnitude(), 0);
    EXPECT_EQ(s.sGetGyroMagnitudeText(2), "-");
    EXPECT_EQ(s.sGetGyroMagnitudeErrorText(15, 2), "-");
    // Bounds included.
    EXPECT_TRUE(TNSQualityControl::bIsGyroComponentValid(TNSQualityControl::GYRO_LIMIT));
    EXPECT_TRUE(TNSQualityControl::bIsGyroComponentValid(-TNSQualityControl::GYRO_LIMIT));
}

// z is rebuilt as sqrt(total² - x² - y²). If the total is not above the xy length (5e-5 against
// 3e-5 and 4e-5), or is 0, all three components become zero. Otherwise 36e-10 - 25e-10 gives z ≈
// 3.317e-5.
TEST(NSQualityControl, rawGyroFromTotal) {
    const struct {
        double x, y, total, z;
    } cases[] = {
        {0.00003, 0.00004, 0.00005, -1}, // not below the total: all zero
        {0.00003, 0.00004, 0.00006, std::sqrt(36e-10 - 25e-10)},
        {0, 0, 0.00005, 0.00005},
        {0.00003, 0.00004, 0, -1},
    };
    for (const auto& c : cases) {
        TNSQualityControl q;
        q.vSetRawGyroFromTotal(c.x, c.y, c.total);
        if (c.z < 0) {
            EXPECT_EQ(q.GetRawGyro(), (std::array<double, 3>{0, 0, 0})) << c.total;
        } else {
            EXPECT_EQ(q.GetRawGyro()[0], c.x);
            EXPECT_NEAR(q.GetRawGyro()[2], c.z, 1e-18) << c.total;
        }
    }
}

TEST(NSStation, json_keysAndNumberForms) {
    // A comma separator is active, yet every number below is written with a point.
    plat::ScopedDecimalSeparator comma(',');
    GyroFields f;
    TNSStation s(gyroModel(f));
    s.vSetGyroAngles(1.5, 0.25);
    s.vSetAccelAngles(0.5, 2.5);
    s.vSetDepthAndCourseLength(100.5, 30);
    s.vSetStationNumber(7);
    s.vSetStationTimeOffset(0);
    s.vSetRawAccelXYZ(0.5, 0, 1);
    const double gyro[3] = {0.00003, 0.00004, 0};
    s.vSetRawGyro(gyro);
    s.vSetTemperatureAndFit(21.5, 0.0025);
    s.vSetMaxFlipCount(8);
    const std::string text = toJson(s)->toString();
    // Real values are written as quoted strings and raw vectors as bare numbers. Unset manual
    // angles appear as "9999". The third "Raw Gyro" entry is the vector's length, 0.00005 for
    // (0.00003, 0.00004, 0), not its z. The packet text comes last.
    const std::string expectedStart =
        R"({"Azimuth":"1.5","GyroTF":"0.25","Inclination":"0.5","GravTF":"2.5","AzimManual":"9999",)"
        R"("IncManual":"9999","Depth":"100.5","DepthOffset":"0","CourseLength":"30","Timestamp":"1700000000",)"
        R"("TimeOffset":"0","StationNumber":"7","Raw Accel":[0.5,0,1],"Raw Gyro":[0.00003,0.00004,0.00005],)"
        R"("Temperature":"21.5","Measurement Time":"0","Max Flip Count":"8","Result Fit":"0.0025",)"
        R"("StationFlags":"0","Raw Packet String":")";
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(text.substr(expectedStart.size()), s.sGetRawPacketString() + "\"}");
}

TEST(NSStation, json_roundTripWithPacket) {
    GyroFields f;
    f.nonFatal = 0x08;
    TNSStation s(gyroModel(f));
    s.vSetGyroAngles(6.1, 3.3);
    s.vSetAccelAngles(1.2345678901234567, 0.1);
    s.vSetIncManual(0.75);
    s.vSetDepthAndCourseLength(1234.56789, 12.5);
    s.vSetDepthOffset(1.5);
    s.vSetStationNumber(12);
    const double accel[3] = {0.123456789012345, -0.5, 0.86};
    s.vSetRawAccel(accel);
    const double gyro[3] = {-0.00001, 0.00005, 0.00002};
    s.vSetRawGyro(gyro);
    s.vSetTemperatureAndFit(-3.25, 1.5e-7);
    // 4000000000 lies above the 32-bit signed range and must come back whole.
    s.vSetMaxFlipCount(4000000000u);
    TNSStation back;
    roundTripText(s, &back);
    EXPECT_NEAR(back.dGetMeasuredAzimuth(), 6.1, 1e-14);
    EXPECT_EQ(back.dGetIncManual(), 0.75);
    EXPECT_EQ(back.dGetDepth(), 1234.56789);
    EXPECT_EQ(back.iGetStationNumber(), 12);
    EXPECT_EQ(back.iGetTimestamp(), 1700000000);
    EXPECT_EQ(back.GetRawAccel(), s.GetRawAccel());
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back.GetRawGyro()[i], s.GetRawGyro()[i], 1e-18) << i;
    EXPECT_EQ(back.dGetTemperature(), -3.25);
    EXPECT_EQ(back.dGetResultFit(), 1.5e-7);
    EXPECT_EQ(back.iGetMaxFlipCount(), 4000000000u);
    EXPECT_FALSE(back.bIsNoPacket());
    EXPECT_EQ(back.sGetRawPacketString(), s.sGetRawPacketString());
    // The status is rebuilt from the packet's non-fatal byte 0x08.
    EXPECT_EQ(back.sGetMeasurementStatus(), "MOVEMENT ABORT");
}

TEST(NSStation, json_roundTripWithoutPacket) {
    // Code 106 together with bit 1, 640 flips and 300 seconds. The whole flags word must survive
    // the round trip unchanged.
    TNSStation s = storedStation((106u << 16) | 2, 640, 300);
    s.vSetDepthAndCourseLength(TBaseStation::UNSET_DEPTH, TBaseStation::UNSET_DEPTH);
    s.vSetTimestamp(1690000000);
    TNSStation back;
    roundTripText(s, &back);
    EXPECT_TRUE(back.bIsNoPacket());
    EXPECT_EQ(back.iGetStationFlags(), (106u << 16) | 2);
    EXPECT_EQ(back.iGetMeasurementTime(), 300);
    EXPECT_EQ(back.iGetTimestamp(), 1690000000);
    EXPECT_FALSE(back.bIsDepthSet());
    EXPECT_EQ(back.sGetMeasurementStatus(), "ABORTED - NS Sensor Timeout");
}

// The older keys with spaces ("Gyro TF", "Grav TF", "Course Length", "Station Number") are still
// read.
TEST(NSStation, json_olderAndIncompleteObjects) {
    // Older keys.
    auto older = plat::parseJsonObject(
        R"({"Azimuth":"1","Inclination":"0.5","Gyro TF":"2","Grav TF":"3","Course Length":"30",)"
        R"("Station Number":"9","Timestamp":"1600000000"})");
    TNSStation o(older.get());
    EXPECT_EQ(o.dGetGyroTF(), 2);
    EXPECT_EQ(o.dGetGravTF(), 3);
    EXPECT_EQ(o.dGetCourseLength(), 30);
    EXPECT_EQ(o.iGetStationNumber(), 9);
    // No packet, no flags, no flip count.
    EXPECT_TRUE(o.bIsNoPacket());
    // With no flip count the status is MOVEMENT ABORT and the percentage "0". With no flags the
    // data still counts as valid.
    EXPECT_EQ(o.sGetMeasurementStatus(), "MOVEMENT ABORT");
    EXPECT_EQ(o.sGetPercentComplete(), "0");
    EXPECT_TRUE(o.bIsDataValid());
    EXPECT_EQ(o.GetRawAccel(), (std::array<double, 3>{0, 0, 0}));

    // An undecodable packet: empty model, not "no packet", the base time kept,
    // no stored status but the processing-failure mark.
    auto broken = plat::parseJsonObject(
        R"({"Timestamp":"1600000001","Raw Packet String":"4E0600","StationFlags":"1"})");
    TNSStation b(broken.get());
    EXPECT_FALSE(b.bIsNoPacket());
    EXPECT_EQ(b.sGetRawPacketString(), "");
    EXPECT_EQ(b.sGetMeasurementStatus(), "TESTING");
    EXPECT_EQ(b.iGetTimestamp(), 1600000001);
    EXPECT_EQ(b.iGetStationFlags(), 0u);

    // A gyro vector beyond the valid range reads back as zero.
    TNSStation g;
    const double gyro[3] = {0.00015, 0.00001, 0.00001};
    g.vSetRawGyro(gyro);
    auto obj = toJson(g);
    // An out-of-range vector writes its length entry as "0", and reading that back gives all three
    // components as zero.
    EXPECT_EQ(obj->getArray("Raw Gyro")->get(2)->value(), "0");
    TNSStation gb(obj.get());
    EXPECT_EQ(gb.GetRawGyro(), (std::array<double, 3>{0, 0, 0}));

    // Values that are no finite number keep the file readable.
    TNSStation n;
    n.vSetRawAccelXYZ(std::nan(""), INFINITY, 1);
    auto parsed = plat::parseJsonObject(toJson(n)->toString());
    ASSERT_NE(parsed, nullptr);
    // Each non-finite component reads back as 0, while finite ones, such as the 1 here, are kept.
    EXPECT_EQ(TNSStation(parsed.get()).GetRawAccel(), (std::array<double, 3>{0, 0, 1}));
}

/// A station with every value set from one seed, so two seeds give two
/// stations that differ in every value.
TNSStation filledStation(int seed) {
    GyroFields f;
    f.time = 1700000000u + static_cast<uint32_t>(seed);
    f.samples = static_cast<uint16_t>(10 + seed);
    TNSStation s(gyroModel(f));
    const double k = seed;
    s.vSetDepth(100 + k);
    s.vSetDepthOffset(0.5 + k);
    s.vSetCourseLength(3 + k);
    s.vSetTimestamp(1700000100 + seed);
    s.vSetStationTimeOffset(-3600 + seed);
    s.vSetStationNumber(40 + seed);
    // The run type and the no-packet flag below also differ between seeds 1 and 2, as every other
    // value does.
    s.vSetRunType(static_cast<int16_t>(seed % 3));
    s.vSetGyroAngles(0.1 * k, 0.2 + 0.1 * k);
    s.vSetAccelAngles(0.3 + 0.1 * k, 0.4 + 0.1 * k);
    s.vSetOffsets(0.01 * k, 0.02 * k, 0.03 * k);
    s.vSetAzimManual(1 + k);
    s.vSetIncManual(0.5 + 0.01 * k);
    s.vSetRawAccelXYZ(1 + k, 2 + k, 3 + k);
    const double gyro[3] = {4 + k, 5 + k, 6 + k};
    s.vSetRawGyro(gyro);
    s.vSetTemperature(25 + k);
    s.vSetMeasurementTime(100 + seed);
    s.vSetMaxFlipCount(static_cast<uint32_t>(20 + seed));
    s.vSetResultFit(0.001 * (1 + k));
    s.vSetStationFlags(0x00650000u + static_cast<uint32_t>(seed));
    s.vSetNoPacket(seed % 2 == 1);
    return s;
}

TEST(NSStation, copiesKeepEveryValue) {
    // The lambda lists the run type, the three offsets and the no-packet flag for the helper to
    // compare.
    stationtest::expectCopiesKeepEveryValue<TNSStation>(
        filledStation(1), filledStation(2), [](const TNSStation& s) {
            return stationtest::valuesText(s.GetRunType(), s.dGetAzimuthOffset(), s.dGetInclinationOffset(),
                                           s.dGetToolfaceOffset(), s.bIsNoPacket());
        });
}

TEST(NSStation, streamedTextIsTheTreesText) {
    // Seed 1 has no packet and seed 2 has one, so both forms of the object are checked.
    for (int seed : {1, 2}) {
        const TNSStation s = filledStation(seed);
        EXPECT_EQ(stationtest::streamedTextOf(s), stationtest::jsonTextOf(s)) << seed;
    }
}

TEST(NSStation, copiesOwnTheirPacket) {
    GyroFields f;
    TNSStation s(gyroModel(f));
    s.vSetTemperatureAndFit(30, 0.01);
    s.vSetNoPacket(false);
    // A copy owns its packet: giving it a new packet changes only the copy's status, and the
    // temperature set directly is kept.
    TNSStation copy(s);
    GyroFields g;
    g.type = 'n';
    copy.vSetPacket(gyroModel(g));
    EXPECT_EQ(copy.sGetMeasurementStatus(), "UNFINISHED");
    EXPECT_EQ(s.sGetMeasurementStatus(), "FINISHED");
    EXPECT_EQ(copy.dGetTemperature(), 30);

    TNSStation assigned;
    assigned = copy;
    EXPECT_EQ(assigned.sGetRawPacketString(), copy.sGetRawPacketString());
    // Replacing the packet of the assigned station leaves the copy it came from untouched. The
    // result fit is kept because it was not taken from the packet.
    assigned.vSetPacket(gyroModel(f));
    EXPECT_EQ(copy.sGetMeasurementStatus(), "UNFINISHED");
    EXPECT_EQ(assigned.dGetResultFit(), 0.01);
    const TNSStation& self = assigned;
    // Assigning a station to itself keeps its packet and status.
    assigned = self;
    EXPECT_EQ(assigned.sGetMeasurementStatus(), "FINISHED");
}

} // namespace
