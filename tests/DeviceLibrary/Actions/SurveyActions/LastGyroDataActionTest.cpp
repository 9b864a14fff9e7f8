// The last-gyro-data request against the simulated tool: a measurement
// whose data never came is asked for again once its time is up and stored
// without a file save or a beep; a packet that arrives but cannot be read
// makes the request try the next number; without a number nothing is asked.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "DeviceLibrary/Actions/SurveyActions/LastGyroDataAction.h"
#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/Kernel/ToolServices.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Controls.h"
#include "Platform/Paths.h"

namespace {

using namespace surveytest;

/// The measurement numbers the tool was asked for with 'q'.
std::vector<std::string> requested(kvsim::ToolSim& tool) {
    std::vector<std::string> out;
    for (const auto& v : tool.terminalRecord().surveyValues)
        if (v.letter == 'q')
            out.push_back(v.value);
    return out;
}

TEST(LastGyroDataAction, timeUpWithoutData_theLastPacketIsAskedForAndStoredWithoutSave) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.toolKeepsMeasuring();
    std::atomic<int> beeps{0};
    plat::setBeepHook([&](uint32_t, uint32_t) { ++beeps; });
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring(); }));
    // The time limit passes; the tool thread ends the measurement and asks.
    ASSERT_TRUE(rig.until([&] { return rig.data().iGetNSStationCount() == 1; }));
    ASSERT_TRUE(rig.settled());
    plat::setBeepHook({});
    EXPECT_EQ(requested(rig.tool), std::vector<std::string>{"00001"});
    EXPECT_TRUE(rig.shown("Requesting last gyro data packet."));
    EXPECT_TRUE(rig.qzTool().bIsSurveyIdle());
    EXPECT_FALSE(plat::fileExists(rig.surveyFile())) << "a last-gyro read does not save";
    EXPECT_EQ(beeps.load(), 0);
    EXPECT_FALSE(rig.qzTool().bIsWaiting());
}

TEST(LastGyroDataAction, packetReadFails_theNextNumberIsTriedOnce) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    // Packet 12 comes back as another kind of packet, 13 as gyro data.
    std::mutex mutex;
    std::vector<std::string> asked;
    rig.tool.registerCommand(1, 'q', [&](kvsim::ToolSim& t) {
        kvsim::ToolSim::Input number;
        number.width = 5;
        number.bang = kvsim::ToolSim::Input::Bang::Cancel;
        number.done = [&](kvsim::ToolSim& t, const std::string& text) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                asked.push_back(text);
            }
            auto c = t.config();
            const char letter = c.gyroLetter;
            c.gyroLetter = text == "00012" ? 'M' : 'N';
            t.setConfig(c);
            t.sendPacket(t.gyroDataPacket(), false);
            c.gyroLetter = letter;
            t.setConfig(c);
        };
        t.expectInput(number);
    });
    rig.qzTool().vSetMeasurementNumber(12);
    rig.thread().vRequestLastGyroData();
    ASSERT_TRUE(rig.until([&] { return rig.data().iGetNSStationCount() == 1; }));
    ASSERT_TRUE(rig.settled());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(asked, (std::vector<std::string>{"00012", "00013"}));
}

TEST(LastGyroDataAction, noMeasurementYet_nothingIsAsked) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    rig.thread().vRequestLastGyroData();
    ASSERT_TRUE(
        rig.until([&] { return rig.shown("No gyro data to get. Start a measurement to get gyro data."); }));
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(requested(rig.tool).empty());
}

/// The services of an action as a plain struct, with no controller, tool
/// thread or link: a real tool model and progress view, the codes posted
/// recorded with the tool's waiting state at that moment, and every other
/// service a failure when the action reaches it.
struct PlainServices : IToolServices {
    PlainServices(TQZTool& t, TProgressView& v) : toolModel(t), view(v) {}

    TProgressView& progressView() const override { return view; }
    TSettingsManager& settingsManager() const override {
        return unused<TSettingsManager>("settings manager");
    }
    TCollectedData& collectedData() const override { return unused<TCollectedData>("collected data"); }
    TQZTool& tool() const override { return toolModel; }
    TDepthTracker& depthTracker() const override { return unused<TDepthTracker>("depth tracker"); }
    TQZPresenter& toolMenuPresenter() const override { return unused<TQZPresenter>("tool-menu presenter"); }
    TQZThreadPresenter* pGetToolThread() const override { return nullptr; }
    void vPostAction(TPRESENTER_ACTION code) override {
        posted.push_back(code);
        waitingWhenPosted.push_back(toolModel.bIsWaiting());
    }
    void vIgnoreDepthTracking() override { ADD_FAILURE() << "the action switched the depth check off"; }
    bool depthTrackingIgnored() const override { return false; }

    template <class T> T& unused(const char* what) const {
        ADD_FAILURE() << "the action reached the " << what;
        throw std::logic_error(what);
    }

    TQZTool& toolModel;
    TProgressView& view;
    std::vector<TPRESENTER_ACTION> posted;
    std::vector<bool> waitingWhenPosted;
};

TEST(LastGyroDataAction, plainServices_refreshWhileWaitingAndTellTheOperator_orRefuseOutsideASurvey) {
    const struct {
        const char* name;
        bool surveying;
        std::vector<TPRESENTER_ACTION> posted;
        const char* shown;
    } rows[] = {
        // clang-format off
        {"a survey without a measurement", true,  {PA_UPDATE_VIEWS}, "No gyro data to get. Start a measurement to get gyro data."},
        {"no survey",                      false, {},                "Can only request last gyro data during a survey."},
        // clang-format on
    };
    linktest::ensureLogsStarted();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        kvtest::TempDir dir;
        TQZTool tool(dir.path());
        if (row.surveying)
            tool.vStartSurvey(true);
        actiontest::ProgressLines progress;
        PlainServices services(tool, progress.view);
        TLastGyroDataAction action(nullptr, &tool, services, &progress.view);
        action.vRun();
        EXPECT_EQ(services.posted, row.posted);
        EXPECT_EQ(services.waitingWhenPosted, std::vector<bool>(row.posted.size(), true))
            << "the views are refreshed while the tool is marked waiting";
        EXPECT_EQ(progress.lines(), std::vector<std::string>{row.shown});
        EXPECT_FALSE(tool.bIsWaiting());
    }
}

} // namespace
