// One wireline measurement on the program's side, from the gyro data packet
// received on the link to the survey data file written: the read action's
// packet read, the north-seeking processing with the tool's calibration, the
// measurement's end, the station stored with its depth, the compass and the
// well path brought up to date, the file saved and the measurement finished.
// Against the time the packet itself takes to arrive at 9600 baud (8N1: ten
// bits a byte), in surveys that already hold 0, 100 and 1,000 stations.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "DeviceLibrary/Actions/SurveyActions/ReadNSMeasurementAction.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/QZCommunicators/QZThreadPresenter.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/ToolInfo/CalTestSupport.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Paths.h"
#include "Platform/Testing/FakeDeviceMonitor.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/TestSupport.h"
#include "tools/sim/ForwardModel.h"
#include "tools/sim/MemoryLink.h"
#include "tools/sim/SimPackets.h"
#include "tools/sim/ToolSim.h"

namespace {

constexpr double DEG = 3.141592653589793 / 180.0;
constexpr uint32_t STATION_TIME = 1700100000;

/// A controller whose views nobody watches.
class BenchController : public IGyroToolPresenter {
public:
    BenchController(const std::string& folder, TToolThreadParts parts)
        : IGyroToolPresenter(folder, std::move(parts), std::make_unique<plat::FakeDeviceMonitor>()) {}
    ~BenchController() override { vShutdown(); }
    void vHandleInvalidSettings() override {}
    void vUpdateViews() override {}
};

std::unique_ptr<BenchController> makeController(const std::string& folder) {
    TToolThreadParts parts;
    parts.actions = std::make_unique<TToolActionFactory>();
    parts.connection = std::make_unique<TActiveConnection>(nullptr, std::make_shared<plat::FakeFtdiApi>());
    parts.deviceMonitor = std::make_unique<plat::FakeDeviceMonitor>();
    auto controller = std::make_unique<BenchController>(folder, std::move(parts));
    controller->Start();
    return controller;
}

void BM_MeasurementReceivedToSurveyFileWritten(benchmark::State& state) {
    kvtest::TempDir dir;
    auto controller = makeController(dir.path());
    TSettingsManager& settings = controller->settingsManager();
    const kvsim::ToolOrientation orientation{30 * DEG, 45 * DEG, 20 * DEG};
    const double latitude = 52 * DEG;
    settings.OptionSettings->vSetSurveyDataDirectory(dir.path());
    settings.OptionSettings->bSetSurveyName("Bench Survey");
    settings.SurveySettings->bSetLatitude(latitude);
    TQZTool& tool = controller->tool();
    const CALIBRATION_DATA record = kvsim::makeTestCalibration();
    TCalItem item;
    if (!item.bLoadFromToolResponse(caltooltest::toolResponse(record), caltooltest::kSerial)) {
        state.SkipWithError("calibration not loaded");
        return;
    }
    tool.GetCalibration().vSetCurrent(item);
    tool.vStartSurvey(true);

    // The survey so far: stations an hour apart, before the new one.
    TCollectedData& data = controller->collectedData();
    for (int64_t i = 0; i < state.range(0); ++i) {
        TNSStation earlier;
        earlier.vSetTimestamp(static_cast<int32_t>(STATION_TIME - 3600 * (i + 1)));
        data.vAddTimeDepth(earlier.iGetTimestamp(), 10.0 * static_cast<double>(i));
        data.iAddNSStation(earlier);
    }

    kvsim::MeasurementScheme scheme;
    scheme.indexerSteps = 1800;
    const auto readings = kvsim::simulate(record, latitude, orientation, scheme);
    const auto packet = kvsim::gyroPacket(readings, 5, 'N', 1, STATION_TIME);
    const std::string bytes(packet.begin(), packet.end());

    TConnectionState linkState;
    linkState.vSetDirect();
    auto link = std::make_shared<kvsim::MemoryLink>(nullptr, &linkState);
    link->bOpen();
    link->vPrefixModeOn();
    link->vTerminalModeOff();
    TReadNSMeasurementAction action(link, &controller->progressView(), *controller->pGetToolThread(),
                                    *controller, &tool);
    for (auto _ : state) {
        state.PauseTiming();
        tool.vStartWirelineMeasurement(30);
        link->feed(bytes); // received: waiting in the link's buffer
        state.ResumeTiming();
        action.vExecute();
    }
    if (!plat::fileExists(settings.OptionSettings->sGetSurveyFilePath()) ||
        data.iGetNSStationCount() != static_cast<size_t>(state.range(0)) + 1)
        state.SkipWithError("no station or no survey file");
    // Arrival of the packet itself at 9600 baud, for comparison.
    state.counters["packet_bytes"] = static_cast<double>(packet.size());
    state.counters["arrival_ms_9600"] = static_cast<double>(packet.size()) * 10.0 / 9600.0 * 1000.0;
    tool.vStopSurvey();
}
BENCHMARK(BM_MeasurementReceivedToSurveyFileWritten)
    ->Arg(0)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
