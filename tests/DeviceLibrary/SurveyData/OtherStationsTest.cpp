// Continuous, reference, memory and manual stations: attitude and
// corrections, JSON round trips and the readers' edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "DeviceLibrary/Models/ContGyroUpdateModel.h"
#include "DeviceLibrary/Models/NSProcessedData.h"
#include "DeviceLibrary/SurveyData/ContReferenceStation.h"
#include "DeviceLibrary/SurveyData/ContinuousStation.h"
#include "DeviceLibrary/SurveyData/ManualStation.h"
#include "DeviceLibrary/SurveyData/MemoryStation.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Text.h"
#include "StationCopyCheck.h"
#include "StationTestPackets.h"

using namespace stationtest;

namespace {

// The tests below compare against 2π - 0.1 with this value.
constexpr double PI = 3.141592653589793;

// Works for any station type that offers vWriteJSON.
template <class Station> std::string jsonText(const Station& s) {
    plat::JsonObject obj;
    s.vWriteJSON(obj);
    return obj.toString();
}

/// An update whose quaternion is Rz(phi) Ry(theta) Rz(psi).
TContGyroUpdateModel updateAt(double phi, double theta, double psi) {
    TQuaternion q;
    q.vSetFromAngles(phi, theta, psi);
    UpdateFields f;
    // The update keeps the quaternion as floats, which is why the attitude checks below allow
    // 1e-6.
    f.w = static_cast<float>(q.w);
    f.x = static_cast<float>(q.x);
    f.y = static_cast<float>(q.y);
    f.z = static_cast<float>(q.z);
    return updateModel(f);
}

TEST(ContinuousStation, freshStationHasTheUpdatesAttitude) {
    // The timestamp, section index 2, raw temperature 1234 and quality 0.25 come from the update's
    // default fields. Depth is unset and the offsets hold the not-set marker.
    TContinuousStation s(updateAt(1.0, 0.5, 0.2));
    EXPECT_EQ(s.iGetTimestamp(), 1700000100);
    EXPECT_EQ(s.GetRunType(), rtInRun);
    EXPECT_FALSE(s.bIsDepthSet());
    EXPECT_EQ(s.dGetAzOff(), TContinuousStation::OFFSET_NOT_SET);
    EXPECT_EQ(s.iGetSectionIndex(), 2);
    EXPECT_EQ(s.iGetRawTemperature(), 1234);
    EXPECT_EQ(s.dGetQualityValue(), 0.25);
    EXPECT_TRUE(s.bIsValid());
    const TAttitude a = s.GetAttitude();
    EXPECT_NEAR(a.Azimuth, 1.0, 1e-6);
    EXPECT_NEAR(a.Inclination, 0.5, 1e-6);
    EXPECT_NEAR(a.GravityToolface, 0.2, 1e-6);
    const TAttitude raw = s.GetRawAttitude();
    // With no offsets, the raw attitude equals the attitude.
    EXPECT_EQ(raw.Azimuth, a.Azimuth);
    EXPECT_EQ(raw.GravityToolface, a.GravityToolface);
}

TEST(ContinuousStation, offsetsAndCorrections) {
    TContinuousStation s(updateAt(1.0, 0.5, 0.2));
    const TAttitude base = s.GetAttitude();
    s.vSetOffsets(TContinuousStation::OFFSET_NOT_SET, 0, 0);
    EXPECT_NEAR(s.GetAttitude().Azimuth, base.Azimuth, 1e-12); // 99999 counts as 0
    // The azimuth offset adds 0.5, and the toolface offset takes 0.2 to 0.3.
    s.vSetOffsets(0.5, 0, 0.1);
    EXPECT_NEAR(s.dGetAzimuth(), base.Azimuth + 0.5, 1e-6);
    EXPECT_NEAR(s.GetAttitude().GravityToolface, 0.3, 1e-6);
    // The absolute azimuth adds on top of the azimuth offset: 0.5 + 0.25 gives +0.75.
    s.vSetAbsoluteAz(0.25);
    EXPECT_NEAR(s.dGetAzimuth(), base.Azimuth + 0.75, 1e-6);

    // Corrections turn the update before the offsets.
    TContinuousStation c(updateAt(1.0, 0.5, 0.2));
    TQuaternion turn;
    turn.vSetFromAngles(0.4, 0, 0);
    // A turn of 0.4 about z takes the azimuth from 1.0 to 1.4, and the drift correction adds
    // another 0.4 to reach 1.8.
    c.vSetStartAlignment(turn);
    EXPECT_NEAR(c.dGetAzimuth(), 1.4, 1e-6);
    c.vSetDriftCorrection(turn);
    EXPECT_NEAR(c.dGetAzimuth(), 1.8, 1e-6);
    TContinuousStation copy(c);
    EXPECT_NEAR(copy.dGetAzimuth(), c.dGetAzimuth(), 1e-15);
    // Reset removes both corrections and brings the azimuth back to 1.0.
    c.vResetCorrections();
    EXPECT_NEAR(c.dGetAzimuth(), 1.0, 1e-6);
    // An inclination offset tilts the tool: a vertical update becomes inclined.
    TContinuousStation v(updateAt(0, 0, 0));
    v.vSetOffsets(0, 0.2, 0);
    EXPECT_NEAR(v.GetAttitude().Inclination, 0.2, 1e-6);
}

TEST(ContinuousStation, jsonRoundTrip) {
    TContinuousStation s(updateAt(2.0, 1.0, 0.5));
    s.vSetDepthAndCourseLength(512.25, 0.5);
    // The toolface offset is given as the not-set marker 99999 and is written unchanged.
    s.vSetOffsets(0.01, -0.02, 99999);
    s.vSetAbsoluteAz(0.125);
    s.vSetComment(R"(slow "pull" \ note)");
    plat::ScopedDecimalSeparator comma(',');
    const std::string text = jsonText(s);
    // The comment's quotes and backslash are escaped, and the offsets, each written as a string
    // with a point, close the object with TFOff.
    EXPECT_NE(text.find(R"("AbsoluteAz":"0.125","Comment":"slow \"pull\" \\ note","AzOff":"0.01",)"
                        R"("IncOff":"-0.02","TFOff":"99999"})"),
              std::string::npos)
        << text;
    auto obj = plat::parseJsonObject(text);
    TContinuousStation back(obj.get());
    EXPECT_EQ(jsonText(back), text);
    EXPECT_EQ(back.sGetComment(), s.sGetComment());
    EXPECT_EQ(back.sGetPacketHex(), s.sGetPacketHex());
    EXPECT_NEAR(back.dGetAzimuth(), s.dGetAzimuth(), 1e-15);
    EXPECT_EQ(back.iGetTimestamp(), s.iGetTimestamp());
}

TEST(ContinuousStation, copiesKeepEveryValue) {
    const auto filled = [](int seed) {
        const double k = seed;
        TContinuousStation s(updateAt(0.5 + 0.1 * k, 0.2, 0.1));
        s.vSetDepthAndCourseLength(200 + k, 1 + k);
        s.vSetDepthOffset(0.25 * k);
        s.vSetTimestamp(1700000000 + seed);
        s.vSetStationTimeOffset(seed);
        s.vSetStationNumber(seed);
        s.vSetRunType(static_cast<int16_t>(seed % 3));
        s.vSetOffsets(0.01 * k, 0.02 * k, 0.03 * k);
        s.vSetAbsoluteAz(0.125 * k);
        s.vSetComment("note " + std::to_string(seed));
        TQuaternion drift, start;
        drift.vSetFromAngles(0.1 * k, 0, 0);
        start.vSetFromAngles(0, 0.05 * k, 0);
        s.vSetDriftCorrection(drift);
        s.vSetStartAlignment(start);
        return s;
    };
    // The lambda lists the run type and both correction quaternions for the helper to compare.
    expectCopiesKeepEveryValue<TContinuousStation>(filled(1), filled(2), [](const TContinuousStation& s) {
        const TQuaternion& d = s.GetDriftCorrection();
        const TQuaternion& a = s.GetStartAlignment();
        return valuesText(s.GetRunType(), d.w, d.x, d.y, d.z, a.w, a.x, a.y, a.z);
    });
}

TEST(ContinuousStation, jsonMissingOffsetsAndBrokenPacket) {
    // An undecodable packet leaves the hex text empty and the station invalid, but depth and
    // timestamp still come from their keys.
    auto obj = plat::parseJsonObject(R"({"Depth":"10","Timestamp":"1700000500","Packet":"75060000"})");
    TContinuousStation s(obj.get());
    EXPECT_EQ(s.dGetAzOff(), 0); // a missing key gives an applied 0, not the marker
    EXPECT_EQ(s.dGetIncOff(), 0);
    EXPECT_EQ(s.dGetDepth(), 10);
    EXPECT_EQ(s.iGetTimestamp(), 1700000500);
    EXPECT_EQ(s.sGetPacketHex(), "");
    EXPECT_FALSE(s.bIsValid());
}

TEST(ContReferenceStation, resultSetsAnglesAndType) {
    ProcessedFields f;
    f.azimuth = -0.1f;
    f.errorPercent = 5;
    // A negative azimuth of -0.1 is brought into range as 2π - 0.1. A non-zero error percent makes
    // the type crtManual and marks a processing error.
    TContReferenceStation r(42, processedModel(f));
    EXPECT_EQ(r.iGetStationNumber(), 42);
    EXPECT_EQ(r.iGetTimestamp(), 1700000200);
    EXPECT_EQ(r.GetRefType(), crtManual);
    EXPECT_TRUE(r.bHasProcessingError());
    EXPECT_NEAR(r.dGetAzimuth(), 2 * PI - 0.1, 1e-6);
    EXPECT_NEAR(r.dGetInclination(), 0.5, 1e-7);
    EXPECT_NEAR(r.dGetGravTF(), 2.0, 1e-7);
    EXPECT_NEAR(r.dGetGyroTF(), 3.0, 1e-7);
    f.errorPercent = 0;
    // A new result with errorPercent 0 changes the type to crtNorthSeeking.
    r.vSetResult(processedModel(f));
    EXPECT_EQ(r.GetRefType(), crtNorthSeeking);
    EXPECT_FALSE(TContReferenceStation().bHasProcessingError());
}

TEST(ContReferenceStation, jsonRoundTripAndArray) {
    TContReferenceStation r(3, processedModel(ProcessedFields{}));
    r.vSetManualRef("ref \"A\"");
    r.vSetComment("tie\\in");
    r.vSetDepthAndCourseLength(250.5, 30);
    // The position is not part of the JSON, so the read-back TVD is 0.
    r.vSetPosition(1, 2, 3, 0, 0); // not written
    plat::JsonArray array;
    // The array gets the same object that vWriteJSON writes on its own.
    r.vAddToJSONArray(array);
    ASSERT_EQ(array.count(), 1u);
    const std::string text = array.get(0)->toString();
    EXPECT_EQ(text, jsonText(r));
    // crtNorthSeeking is written as RefType "1".
    EXPECT_NE(text.find(R"("RefType":"1","ManualRef":"ref \"A\"","Packet":")"), std::string::npos) << text;
    auto obj = plat::parseJsonObject(text);
    TContReferenceStation back(obj.get());
    EXPECT_EQ(jsonText(back), text);
    EXPECT_EQ(back.sGetManualRef(), "ref \"A\"");
    EXPECT_EQ(back.sGetComment(), "tie\\in");
    EXPECT_EQ(back.GetRefType(), crtNorthSeeking);
    EXPECT_EQ(back.dGetTVD(), 0);
    ASSERT_NE(back.pGetPacket(), nullptr);
    TContReferenceStation copy(back);
    // A copy holds its own packet rather than sharing the original's.
    EXPECT_NE(copy.pGetPacket(), back.pGetPacket());
    EXPECT_EQ(copy.sGetPacketHex(), back.sGetPacketHex());
}

TEST(ContReferenceStation, copiesKeepEveryValue) {
    const auto filled = [](int seed) {
        ProcessedFields f;
        f.time = 1700000200u + static_cast<uint32_t>(seed);
        f.azimuth = 0.5f + 0.1f * static_cast<float>(seed);
        f.inclination = 0.2f * static_cast<float>(seed);
        f.gravTF = 1.0f + static_cast<float>(seed);
        f.gyroTF = 2.0f + static_cast<float>(seed);
        TContReferenceStation s(seed, processedModel(f));
        s.vSetDepthAndCourseLength(300 + seed, 2 + seed);
        s.vSetDepthOffset(0.5 * seed);
        s.vSetStationTimeOffset(seed);
        s.vSetRunType(static_cast<int16_t>(seed % 3));
        s.vSetOffsets(0.01 * seed, 0.02 * seed, 0.03 * seed);
        s.vSetAzimManual(1.0 + seed);
        s.vSetIncManual(0.1 * seed);
        s.vSetRefType(seed == 1 ? crtContinuous : crtNone);
        s.vSetManualRef("ref " + std::to_string(seed));
        s.vSetComment("comment " + std::to_string(seed));
        s.vSetPosition(10.0 * seed, 20.0 * seed, 30.0 * seed, 0.1 * seed, 0.2 * seed);
        return s;
    };
    expectCopiesKeepEveryValue<TContReferenceStation>(
        filled(1), filled(2), [](const TContReferenceStation& s) {
            return valuesText(s.GetRunType(), s.dGetAzimuthOffset(), s.dGetInclinationOffset(),
                              s.dGetToolfaceOffset(), s.dGetNorth(), s.dGetEast(), s.dGetTVD(),
                              s.dGetDogleg());
        });
    const TContReferenceStation original = filled(1);
    const TContReferenceStation copy(original);
    EXPECT_NE(copy.pGetPacket(), original.pGetPacket()) << "the result is copied, not shared";
}

TEST(ContReferenceStation, jsonPacketErrors) {
    // Angles and type come from the keys, not from the packet.
    auto kept = plat::parseJsonObject(R"({"Azimuth":"0.5","RefType":"0","Packet":""})");
    TContReferenceStation k(kept.get());
    EXPECT_EQ(k.dGetAzimuth(), 0.5);
    EXPECT_EQ(k.GetRefType(), crtManual);
    EXPECT_EQ(k.pGetPacket(), nullptr);
    // A text that does not decode raises to the reader of the file.
    auto broken = plat::parseJsonObject(R"({"Packet":"550300"})");
    // Unlike a continuous station, which keeps an empty packet, an undecodable reference packet
    // throws from the constructor.
    EXPECT_THROW(TContReferenceStation b(broken.get()), plat::EArgumentException);
}

TEST(MemoryStation, jsonRoundTripAndFound) {
    // The constructor takes a timestamp and a duration in seconds, and the run type becomes
    // rtBottom.
    TMemoryStation m(1700000300, 95);
    EXPECT_EQ(m.GetRunType(), rtBottom);
    m.vSetDepth(88.5);
    m.vSetType(2);
    m.vAddFound(7, true);
    m.vAddFound(3, false);
    const std::string text = jsonText(m);
    // The found entries are written in the order they were added, each with its index as a string
    // and its valid flag as a boolean.
    EXPECT_NE(text.find(R"("Duration":"95","Type":"2","Found":[{"Index":"7","Valid":true},)"
                        R"({"Index":"3","Valid":false}]})"),
              std::string::npos)
        << text;
    auto obj = plat::parseJsonObject(text);
    TMemoryStation back(obj.get());
    EXPECT_EQ(jsonText(back), text);
    EXPECT_EQ(back.GetFound(), (std::vector<TMemoryStation::TFound>{{7, true}, {3, false}}));
    TMemoryStation copy(back);
    // The copy keeps its own list of found entries: adding to back leaves it at 2, and assignment
    // then brings over all 3.
    back.vAddFound(9, true);
    EXPECT_EQ(copy.GetFound().size(), 2u);
    copy = back;
    EXPECT_EQ(copy.GetFound().size(), 3u);
}

TEST(MemoryStation, copiesKeepEveryValue) {
    const auto filled = [](int seed) {
        TMemoryStation s(1700000300 + seed, 90 + seed);
        s.vSetDepthAndCourseLength(400 + seed, 3 + seed);
        s.vSetDepthOffset(0.75 * seed);
        s.vSetStationTimeOffset(seed);
        s.vSetStationNumber(seed);
        s.vSetRunType(static_cast<int16_t>(seed % 3));
        s.vSetType(seed);
        s.vAddFound(seed, seed % 2 == 1);
        return s;
    };
    expectCopiesKeepEveryValue<TMemoryStation>(
        filled(1), filled(2), [](const TMemoryStation& s) { return valuesText(s.GetRunType()); });
}

TEST(MemoryStation, streamedTextIsTheTreesText) {
    TMemoryStation m(1700000300, 95);
    m.vAddFound(7, true);
    m.vAddFound(3, false); // "Found" is an array of objects
    EXPECT_EQ(streamedTextOf(m), jsonTextOf(m));
}

// The duration is cut toward zero: "12.9" gives 12 and "-3.5" gives -3. An unreadable Type gives
// 0, and a found entry without Valid is still accepted.
TEST(MemoryStation, jsonReaderEdgeCases) {
    const struct {
        const char* json;
        int32_t duration, type;
        size_t found;
    } cases[] = {
        {R"({"Duration":"12.9"})", 12, 0, 0},
        {R"({"Duration":"-3.5"})", -3, 0, 0},
        {R"({"Duration":"60","Type":"4","Found":[]})", 60, 4, 0},
        {R"({"Duration":"60","Type":"x","Found":[{"Index":"1"}]})", 60, 0, 1},
    };
    for (const auto& c : cases) {
        auto obj = plat::parseJsonObject(c.json);
        TMemoryStation m(obj.get());
        EXPECT_EQ(m.iGetDuration(), c.duration) << c.json;
        EXPECT_EQ(m.iGetType(), c.type) << c.json;
        EXPECT_EQ(m.GetFound().size(), c.found) << c.json;
    }
    auto noIndex = plat::parseJsonObject(R"({"Found":[{"Valid":true}]})");
    // A found entry without "Index" throws a conversion error.
    EXPECT_THROW(TMemoryStation m(noIndex.get()), plat::EConvertError);
}

// The station number set with vSetNumber is not written. Reading takes the number from the
// constructor argument, 9 here.
TEST(ManualStation, jsonRoundTripKeepsEverythingButTheNumber) {
    TManualStation m;
    m.vSetNumber(5);
    m.vSetAzimuth(1.25);
    m.vSetInclination(0.5);
    m.vSetAzimManual(1.5);
    m.vSetDepthAndCourseLength(300, 30);
    m.vSetDepthOffset(0.75);
    m.vSetTimestamp(1700000400);
    m.vSetStationNumber(4);
    const std::string text = jsonText(m);
    // rfind from position 0 tests that the text starts with the orientation keys.
    EXPECT_EQ(text.rfind(R"({"Azimuth":"1.25",)", 0), 0u) << text; // orientation keys first
    EXPECT_EQ(text.find("Number\":\"5"), std::string::npos);
    auto obj = plat::parseJsonObject(text);
    TManualStation back(9, obj.get());
    EXPECT_EQ(back.iGetNumber(), 9);
    EXPECT_EQ(jsonText(back), text);
    EXPECT_EQ(static_cast<const TStationOrientation&>(back), static_cast<const TStationOrientation&>(m));
    EXPECT_EQ(back.dGetDepthOffset(), 0.75);
    EXPECT_EQ(back.iGetStationNumber(), 4);
    TManualStation copy(back);
    EXPECT_EQ(copy.iGetNumber(), 9);
    // dGetAzimuth gives 1.5, the manual azimuth, not the 1.25 set with vSetAzimuth.
    EXPECT_EQ(copy.dGetAzimuth(), 1.5);
}

} // namespace
