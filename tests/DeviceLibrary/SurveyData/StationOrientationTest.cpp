// Station orientation: normalising setters, effective and corrected angles,
// JSON with manual overrides and older keys; the compass station's updates.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "DeviceLibrary/SurveyData/StationOrientation.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

// Tests the orientation type's angle setters and getters, and the compass station built on it and
// shared as a single instance. A setter folds its angle into range on the way in. A getter prefers
// a manual value over the measured one, and a corrected getter then applies the offsets. The JSON
// tests write with a comma decimal separator in scope, and read manual fields given as booleans,
// numbers or texts, and tool faces under older spaced keys. The compass tests check that each
// update keeps the offsets set by the other kinds of update, and that a reader holding the
// station's mutex sees whole updates.
constexpr double PI = 3.141592653589793;

TEST(StationOrientation, setters_normalise) {
    const struct {
        double in;
        double azimuth;     // vSetAzimuth / tool-face setters: [0, 2 pi)
        double inclination; // vSetInclination: [0, pi)
    } cases[] = {
        {0, 0, 0},
        {2 * PI, 0, 0},
        {-PI / 2, 3 * PI / 2, PI / 2},
        {PI, PI, 0},
        {-0.1, 2 * PI - 0.1, PI - 0.1},
        {7.0, 7.0 - 2 * PI, 7.0 - 2 * PI},
        {-13, -13 + 4 * PI, -13 + 4 * PI}, // below -4 pi the result stays negative
    };
    // Each input goes through all four setters, so one row checks the azimuth and tool-face
    // wrapping and the inclination folding together: -0.1 gives 2 pi - 0.1 for the angles and pi -
    // 0.1 for the inclination.
    for (const auto& c : cases) {
        TStationOrientation o;
        o.vSetAzimuth(c.in);
        o.vSetGyroTF(c.in);
        o.vSetGravTF(c.in);
        o.vSetInclination(c.in);
        EXPECT_NEAR(o.dGetMeasuredAzimuth(), c.azimuth, 1e-12) << c.in;
        EXPECT_NEAR(o.dGetGyroTF(), c.azimuth, 1e-12) << c.in;
        EXPECT_NEAR(o.dGetGravTF(), c.azimuth, 1e-12) << c.in;
        EXPECT_NEAR(o.dGetMeasuredInclination(), c.inclination, 1e-12) << c.in;
    }
    TStationOrientation o;
    o.vSetAzimuth(-13);
    // With no manual azimuth set, the effective azimuth is the measured one, so the -13 + 4 pi
    // that the setter leaves negative shows through.
    EXPECT_NEAR(o.dGetAzimuth(), -0.4336293856408271, 1e-12);
}

TEST(StationOrientation, manualOverridesAndCorrections) {
    TStationOrientation o;
    o.vSetGyroAngles(1.0, 0.5);
    o.vSetAccelAngles(0.3, 0.25);
    EXPECT_NEAR(o.dGetAzimuth(), 1.0, 1e-12);
    EXPECT_NEAR(o.dGetInclination(), 0.3, 1e-12);
    // Zero counts as a manual value; only 9999 marks an unset override.
    o.vSetAzimManual(0);
    o.vSetIncManual(0.7);
    EXPECT_EQ(o.dGetAzimuth(), 0);
    EXPECT_EQ(o.dGetInclination(), 0.7);

    // Worked: the manual azimuth 0 minus 0.5 wraps to 2 pi - 0.5; the manual inclination 0.7 plus
    // 0.1 gives 0.8; the gyro tool face 0.5 minus 0.75 and the gravity tool face 0.25 minus 0.75
    // both wrap.
    o.vSetOffsets(0.5, 0.1, 0.75);
    EXPECT_NEAR(o.dGetCorrectedAzimuth(), 2 * PI - 0.5, 1e-12);
    EXPECT_NEAR(o.dGetCorrectedInclination(), 0.8, 1e-12);
    EXPECT_NEAR(o.dGetCorrectedGyroTF(), 2 * PI - 0.25, 1e-12); // manual values do not touch tool faces
    EXPECT_NEAR(o.dGetCorrectedGravTF(), 2 * PI - 0.5, 1e-12);
}

TEST(StationOrientation, correctedInclination_mirrorsAtZeroAndPi) {
    const struct {
        double inclination, offset, expected;
    } cases[] = {
        {0.05, -0.1, 0.05},
        {3.1, 0.1, 2 * PI - 3.2},
        {1.0, 0.2, 1.2},
        {0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        TStationOrientation o;
        o.vSetIncManual(c.inclination);
        o.vSetOffsets(0, c.offset, 0);
        // A sum below zero is mirrored to its magnitude, so 0.05 - 0.1 gives 0.05. A sum above pi
        // is mirrored about pi, so 3.1 + 0.1 = 3.2 gives 2 pi - 3.2.
        EXPECT_NEAR(o.dGetCorrectedInclination(), c.expected, 1e-12) << c.inclination << " " << c.offset;
    }
}

TEST(StationOrientation, offsetPresenceThreshold) {
    TStationOrientation o;
    EXPECT_FALSE(o.bHasAzimuthOffset());
    // The threshold is on the magnitude and is strict: 1e-5 either way does not count, while
    // 1.01e-5 does.
    o.vSetOffsets(0.00001, -0.00001, 0);
    EXPECT_FALSE(o.bHasAzimuthOffset());
    EXPECT_FALSE(o.bHasInclinationOffset());
    o.vSetOffsets(0.0000101, -0.0000101, 0);
    EXPECT_TRUE(o.bHasAzimuthOffset());
    EXPECT_TRUE(o.bHasInclinationOffset());
}

TEST(StationOrientation, json_roundTripKeepsAnglesAndManualValues) {
    TStationOrientation o;
    o.vSetGyroAngles(5.123456789012345, 0.25);
    o.vSetAccelAngles(1.5, 3.0);
    o.vSetAzimManual(0.125);
    o.vSetOffsets(0.1, 0.2, 0.3); // not written
    // The output still uses a dot, so the writer ignores the separator in scope. The azimuth keeps
    // 15 significant digits, which is why the read-back check allows 1e-14.
    plat::ScopedDecimalSeparator comma(',');
    plat::JsonObject obj;
    o.vWriteJSON(obj);
    EXPECT_EQ(obj.toString(),
              R"({"Azimuth":"5.12345678901234","GyroTF":"0.25","Inclination":"1.5","GravTF":"3",)"
              R"("AzimManual":"0.125","IncManual":"9999"})");
    auto back = plat::parseJsonObject(obj.toString());
    TStationOrientation r;
    r.vReadJSON(back.get());
    EXPECT_NEAR(r.dGetMeasuredAzimuth(), 5.123456789012345, 1e-14);
    EXPECT_EQ(r.dGetGyroTF(), 0.25);
    EXPECT_EQ(r.dGetMeasuredInclination(), 1.5);
    EXPECT_EQ(r.dGetGravTF(), 3.0);
    EXPECT_EQ(r.dGetAzimManual(), 0.125);
    EXPECT_FALSE(r.bHasIncManual());
    EXPECT_EQ(r.dGetAzimuthOffset(), 0);
}

TEST(StationOrientation, json_manualTextsAndOlderKeys) {
    const struct {
        const char* manual;
        double expected;
    } cases[] = {
        {R"("true")", 2.5}, {R"(true)", 2.5},    {R"("false")", 9999}, {R"(false)", 9999},
        {R"("")", 9999},    {R"("9999")", 9999}, {R"("1.25")", 1.25},  {R"(1.25)", 1.25},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"Azimuth":"2.5","Inclination":"2.5","AzimManual":)") +
                                 c.manual + R"(,"IncManual":)" + c.manual + "}";
        auto obj = plat::parseJsonObject(json);
        TStationOrientation o;
        o.vReadJSON(obj.get());
        EXPECT_EQ(o.dGetAzimManual(), c.expected) << json;
        EXPECT_EQ(o.dGetIncManual(), c.expected) << json;
    }
    auto missing = plat::parseJsonObject(R"({"Azimuth":"2.5"})");
    TStationOrientation m;
    m.vReadJSON(missing.get());
    EXPECT_FALSE(m.bHasAzimManual());

    auto older = plat::parseJsonObject(R"({"Gyro TF":"1.5","Grav TF":"2.5"})");
    auto newer = plat::parseJsonObject(R"({"GyroTF":"1.5","GravTF":"2.5","Gyro TF":"9","Grav TF":"9"})");
    auto comma = plat::parseJsonObject(R"({"GyroTF":"1,5","GravTF":"2,5"})");
    // The spaced keys are read only when the unspaced ones are missing, and a comma decimal is
    // accepted on reading.
    for (auto* obj : {older.get(), newer.get(), comma.get()}) {
        TStationOrientation o;
        o.vReadJSON(obj);
        EXPECT_EQ(o.dGetGyroTF(), 1.5) << obj->toString();
        EXPECT_EQ(o.dGetGravTF(), 2.5) << obj->toString();
    }
}

TEST(CompassStation, updatesKeepTheOtherKindsOffsets) {
    TCompassStation c;
    EXPECT_FALSE(c.bIsValid());
    c.vUpdateInclinationAndTemperature(0.5, 0.01, 1.0, 0.02, 35.5);
    EXPECT_TRUE(c.bIsValid());
    EXPECT_FALSE(c.bIsGyroUpdated());
    EXPECT_EQ(c.dGetTemperature(), 35.5);
    c.vUpdateAzimuth(-0.5, 0.03, 7.0);
    EXPECT_TRUE(c.bIsValid());
    EXPECT_TRUE(c.bIsGyroUpdated());
    EXPECT_NEAR(c.dGetAzimuth(), 2 * PI - 0.5, 1e-12);
    EXPECT_NEAR(c.dGetGyroTF(), 7.0 - 2 * PI, 1e-12);
    EXPECT_EQ(c.dGetInclinationOffset(), 0.01);
    EXPECT_EQ(c.dGetToolfaceOffset(), 0.02);
    EXPECT_EQ(c.dGetAzimuthOffset(), 0.03);
    // An inclination-only update clears the gyro flag but keeps the azimuth offset and the
    // temperature from the earlier updates.
    c.vUpdateInclination(0.6, 0.04, 1.1, 0.05);
    EXPECT_FALSE(c.bIsGyroUpdated());
    EXPECT_TRUE(c.bIsValid());
    EXPECT_EQ(c.dGetAzimuthOffset(), 0.03);
    EXPECT_EQ(c.dGetInclinationOffset(), 0.04);
    EXPECT_EQ(c.dGetTemperature(), 35.5);
    c.vSetDepth(123.4);
    EXPECT_EQ(c.dGetDepth(), 123.4);
}

TEST(CompassStation, instanceIsSharedAndReadersSeeWholeUpdates) {
    TCompassStation* a = TCompassStation::pGetInstance();
    EXPECT_EQ(a, TCompassStation::pGetInstance());
    // A writer and a reader: the reader only ever sees an inclination and
    // gravity tool face written together.
    TStationOrientation p[2];
    p[0].vSetAccelAngles(1.0, 1.0);
    p[1].vSetAccelAngles(0.5, 0.5);
    a->vUpdateInclination(1.0, 0, 1.0, 0);
    std::thread writer([a] {
        for (int i = 0; i < 20000; ++i) {
            const double v = (i % 2) ? 0.5 : 1.0;
            a->vUpdateInclination(v, 0, v, 0);
        }
    });
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        // The qualified calls read the base orientation values directly while this lock is held,
        // which excludes the writer's update for the duration of both reads.
        TMXLock lock(a->GetMutex());
        const double inc = a->TStationOrientation::dGetInclination();
        const double tf = a->TStationOrientation::dGetGravTF();
        // The expected pairs come from reference orientations given the same values, so any
        // conversion the setters apply matches.
        const bool whole = (inc == p[0].dGetInclination() && tf == p[0].dGetGravTF()) ||
                           (inc == p[1].dGetInclination() && tf == p[1].dGetGravTF());
        if (!whole)
            ++mismatches;
    }
    writer.join();
    EXPECT_EQ(mismatches, 0);
    TCompassStation::vDestroyInstance();
    // Once destroyed, the next call to the getter builds a fresh station, which is not yet valid.
    EXPECT_FALSE(TCompassStation::pGetInstance()->bIsValid());
}

} // namespace
