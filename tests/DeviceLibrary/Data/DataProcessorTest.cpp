// The data processor: a gyro data packet becomes a station with the tool's
// current calibration and the survey settings; the refusals without a
// calibration or a latitude, the expected azimuth the settings ask for, and
// a measurement the solution cannot solve.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "../Connections/LinkTestSupport.h"
#include "../ToolInfo/CalTestSupport.h"
#include "DeviceLibrary/Data/DataProcessor.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Models/GyroDataModel.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/QZCalibration.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "support/TestSupport.h"
#include "DeviceLibrary/Data/GyroModelTestSupport.h"

namespace {

using gyrotest::modelOf;
using kvtest::angleDiff;

using namespace caltooltest;

constexpr double PI = 3.141592653589793;
constexpr double DEG = PI / 180;
// The timestamp written into every simulated packet and expected back on the station.
constexpr uint32_t STATION_TIME = 1700001234;

class DataProcessorTest : public ::testing::Test {
protected:
    // m_dir is declared before the settings and calibration, so its folder exists when they take
    // its path. The software log is fetched so tests can watch for its error lines.
    DataProcessorTest()
        : m_log(linktest::softwareLog()), m_settings(m_dir.path()), m_calibration(m_dir.path()) {}

    /// Installs the test calibration of the given gyro layout as the current one.
    void install(TGyroLayout layout = TGyroLayout::QZ1) {
        // The load is parsed as a tool response for kSerial. A failed ASSERT returns only from
        // install, leaving no current calibration.
        TCalItem item;
        ASSERT_TRUE(item.bLoadFromToolResponse(
            toolResponse(kvsim::makeTestCalibration(kSerial, 1700000000, layout)), kSerial));
        m_calibration.vSetCurrent(item);
    }
    /// The packet the tool sends at that orientation.
    TGyroDataModel packetAt(double latitude, const kvsim::ToolOrientation& o) {
        kvsim::MeasurementScheme scheme;
        scheme.indexerSteps = 1800;
        const auto raw = kvsim::simulate(kvsim::makeTestCalibration(), latitude, o, scheme);
        // modelOf adds the CRC before decoding, and STATION_TIME is stamped into the image.
        return modelOf(kvsim::makeGyroPacketImage(raw, 5, 'N', 7, STATION_TIME));
    }

    kvtest::TempDir m_dir;
    TLogFile* m_log;
    TSettingsManager m_settings;
    TQZCalibration m_calibration;
};

TEST_F(DataProcessorTest, aPacketAtAKnownOrientationBecomesItsStation) {
    install();
    const struct {
        double latitude, azimuth, inclination, toolFace; // degrees
        bool horizontal;
    } cases[] = {
        {52.0, 30.0, 45.0, 20.0, false},
        {-33.0, 350.0, 10.0, 120.0, false},
        {40.0, 250.0, 90.0, 45.0, true},
    };
    for (const auto& c : cases) {
        std::ostringstream what;
        what << "lat " << c.latitude << " az " << c.azimuth << " inc " << c.inclination << " tf "
             << c.toolFace;
        const kvsim::ToolOrientation o{c.azimuth * DEG, c.inclination * DEG, c.toolFace * DEG};
        // Latitude, orientation and starting azimuth change per case, so the processor is rebuilt
        // from the settings each time.
        ASSERT_TRUE(m_settings.SurveySettings->bSetLatitude(c.latitude * DEG));
        m_settings.SurveySettings->vSetHorizontal(c.horizontal);
        // The starting azimuth is 3 degrees from the truth. The 0.02 degree azimuth check shows
        // the result is solved, not copied, even in the horizontal case where that azimuth is
        // preferred.
        ASSERT_TRUE(m_settings.SurveySettings->bSetStartingAzimuth((c.azimuth + 3) * DEG));

        TDataProcessor processor(m_settings, m_calibration);
        const TNSStation s = processor.ProcessGyroData(packetAt(c.latitude * DEG, o));
        const kvsim::ExpectedSolution e = kvsim::expectedSolution(c.latitude * DEG, o);
        EXPECT_EQ(s.iGetTimestamp(), static_cast<int32_t>(STATION_TIME)) << what.str();
        EXPECT_LT(angleDiff(s.dGetAzimuth(), o.azimuth) / DEG, 0.02) << what.str();
        EXPECT_NEAR(s.dGetInclination(), o.inclination, 1e-5) << what.str();
        EXPECT_LT(angleDiff(s.dGetGravTF(), e.gravityToolFace), 1e-5) << what.str();
        EXPECT_LT(angleDiff(s.dGetGyroTF(), e.gyroToolFace) / DEG, 0.05) << what.str();
        // Count 2048 times 0.0008056640625 V is 1.65 V. Times -89.05 plus 164.34, that gives about
        // 17.41.
        EXPECT_NEAR(s.dGetTemperature(), 2048 * 0.0008056640625 * -89.05 + 164.34, 1e-9) << what.str();
        EXPECT_LT(s.dGetResultFit(), 1e-8) << what.str();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(s.GetRawAccel()[i], e.down[i], 1e-6) << what.str();
            // The gyro tolerance is 1e-4 of the Earth's rotation rate in rad/s.
            EXPECT_NEAR(s.GetRawGyro()[i], e.earthRate[i], 1e-4 * 7.292115146706979e-05) << what.str();
        }
        EXPECT_TRUE(s.bIsDataValid()) << what.str();
    }
}

TEST_F(DataProcessorTest, preferredAzimuth) {
    const struct {
        const char* name;
        bool horizontal, alwaysPreferred, startSet;
        bool result;
    } cases[] = {
        {"vertical", false, false, true, false},
        {"horizontal", true, false, true, true},
        {"vertical, always preferred", false, true, true, true},
        {"horizontal, no starting azimuth", true, false, false, false},
        {"always preferred, no starting azimuth", false, true, false, false},
    };
    for (const auto& c : cases) {
        kvtest::TempDir dir;
        TSettingsManager settings(dir.path());
        settings.SurveySettings->vSetHorizontal(c.horizontal);
        // Only the sixth flag varies, and it is the one this table calls always preferred.
        settings.TestingSettings->vSetExpertOptions(false, false, false, false, false, c.alwaysPreferred,
                                                    false, false, false, "0", false, "0", false, "");
        if (c.startSet) {
            ASSERT_TRUE(settings.SurveySettings->bSetStartingAzimuth(1.25));
        }
        // -7 is a sentinel, so the check below shows the output is written only when the call
        // returns true.
        double azimuth = -7;
        EXPECT_EQ(TDataProcessor(settings, m_calibration).bGetPreferredAzimuth(azimuth), c.result) << c.name;
        // A starting azimuth is required. With one, either horizontal or always preferred returns
        // it, here 1.25.
        EXPECT_EQ(azimuth, c.result ? 1.25 : -7) << c.name;
    }
}

TEST_F(DataProcessorTest, refusesWithoutCalibrationOrLatitude) {
    const kvsim::ToolOrientation o{1.0, 0.5, 0.2};
    ASSERT_TRUE(m_settings.SurveySettings->bSetLatitude(0.9));
    linktest::LogWatch watch(m_log);
    try {
        // No calibration has been installed yet, so processing raises a file-not-found error and
        // logs it.
        TDataProcessor(m_settings, m_calibration).ProcessGyroData(packetAt(0.9, o));
        ADD_FAILURE() << "no calibration: nothing raised";
    } catch (const plat::EFileNotFoundException& e) {
        EXPECT_STREQ(e.what(), "No Calibration Found For Processing!");
    }
    EXPECT_TRUE(watch.waitFor(":Erro:No Caibration Found"));

    install();
    // A second manager on the same folder, reset to defaults, has no latitude. Processing must
    // then raise instead of using the default value.
    TSettingsManager noLatitude(m_dir.path());
    noLatitude.SurveySettings->vSetDefaults();
    ASSERT_FALSE(noLatitude.SurveySettings->bIsLatitudeSet());
    EXPECT_THROW(TDataProcessor(noLatitude, m_calibration).ProcessGyroData(packetAt(0.9, o)),
                 plat::EArgumentException)
        << "the unset latitude is never taken for one";
}

TEST_F(DataProcessorTest, anUnsolvedMeasurementIsKeptButNotValid) {
    install(TGyroLayout::K2); // a calibration without the gyro the solution needs
    ASSERT_TRUE(m_settings.SurveySettings->bSetLatitude(0.9));
    linktest::LogWatch watch(m_log);
    // No exception here: the failure is logged and the station keeps the packet with zeroed
    // results.
    const TNSStation s =
        TDataProcessor(m_settings, m_calibration).ProcessGyroData(packetAt(0.9, {1.0, 0.5, 0.2}));
    EXPECT_TRUE(watch.waitFor(":Erro:Error Processing Data"));

    EXPECT_EQ(s.iGetTimestamp(), static_cast<int32_t>(STATION_TIME));
    EXPECT_EQ(s.dGetAzimuth(), 0);
    EXPECT_EQ(s.dGetInclination(), 0);
    EXPECT_EQ(s.dGetGravTF(), 0);
    EXPECT_EQ(s.dGetGyroTF(), 0);
    EXPECT_EQ(s.dGetTemperature(), 0);
    EXPECT_EQ(s.dGetResultFit(), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.GetRawAccel()[i], 0);
        EXPECT_EQ(s.GetRawGyro()[i], 0);
    }
    // The packet itself has sets, so the invalid mark comes from the failed solution, not from the
    // packet.
    EXPECT_TRUE(s.GetPacket().bHasSets()) << "a packet that would pass as good data";
    EXPECT_FALSE(s.bIsDataValid());

    plat::JsonObject obj;
    s.vWriteJSON(obj);
    // Rebuilding the station from its JSON must keep both the invalid mark and the raw packet
    // string.
    const TNSStation back(&obj);
    EXPECT_FALSE(back.bIsDataValid()) << "the mark survives the survey data file";
    EXPECT_EQ(back.sGetRawPacketString(), s.sGetRawPacketString());
}

} // namespace
