// The depth collector thread: start and stop with their messages, reads at
// the encoder's period on the monotonic clock (across the 32-bit tick
// wrap), what a failed read shows and that it stops collecting, an encoder
// replaced under a read, and no deadlock when the GUI thread acts on the
// collector while it shows a message. Test clock throughout.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/ActiveEncoder.h"
#include "DeviceLibrary/DepthCollection/DataCollector.h"
#include "DeviceLibrary/DepthCollection/DepthViewPresenter.h"
#include "Platform/Testing/ControlFakes.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"

namespace {

using depthtest::ScriptedEncoder;
using Kind = ScriptedEncoder::Kind;

/// A collector over a scripted encoder, a keeping storage and a progress
/// view of lines, on the test clock. The collector goes first when the rig
/// is taken apart (joined on the GUI thread, which serves its hand-overs).
struct CollectorRig {
    explicit CollectorRig(int64_t clockStartMs = 1000000, int32_t periodMs = 100, bool start = true)
        : clock(clockStartMs), encoder(std::make_shared<ScriptedEncoder>(periodMs)) {
        active.vInstallEncoder(encoder);
        collector = std::make_unique<TDataCollector>(storage, progress.view);
        collector->vSetActiveEncoder(&active);
        collector->vSetDepthViewPresenter(&view);
        view.vAddDepthText(depthText);
        if (start)
            collector->Start();
    }
    ~CollectorRig() { collector.reset(); }

    bool serveUntil(const std::function<bool()>& condition) { return kvtest::serveUntil(condition); }

    plat::ManualClock clock;
    plat::ScopedClock scopedClock{clock};
    depthtest::FakeStorage storage;
    depthtest::ProgressLines progress;
    depthtest::FakeDisplay display;
    TDepthViewPresenter view{display};
    std::shared_ptr<plat::FakeTextControl> depthText = std::make_shared<plat::FakeTextControl>();
    TActiveEncoder active{""};
    std::shared_ptr<ScriptedEncoder> encoder;
    std::unique_ptr<TDataCollector> collector;
};

TEST(DataCollectorTest, startAndStop_showTheirMessageOnlyWhenTheStateChanges) {
    CollectorRig rig;
    rig.collector->vStopCollecting();
    EXPECT_TRUE(rig.progress.lines().empty()) << "stop while idle shows nothing";

    rig.collector->vStartCollecting();
    rig.collector->vStartCollecting();
    EXPECT_TRUE(rig.collector->bIsCollecting());
    EXPECT_EQ(rig.collector->iGetPeriod(), 100) << "the encoder's period";
    rig.collector->vStopCollecting();
    rig.collector->vStopCollecting();
    EXPECT_FALSE(rig.collector->bIsCollecting());

    const std::vector<std::string> expected = {"Started adding data to time/depth log.",
                                               "Stopped adding data to time/depth log."};
    EXPECT_EQ(rig.progress.lines(), expected);
}

TEST(DataCollectorTest, collecting_readsAtTheEncoderPeriod_storesAndShowsEachPoint) {
    CollectorRig rig;
    EXPECT_EQ(rig.collector->iGetPeriod(), TDataCollector::INITIAL_PERIOD_MS);
    rig.collector->vStartCollecting();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.storage.count() >= 6; }));
    rig.collector->vStopCollecting();
    const size_t stored = rig.storage.count();

    const auto times = rig.encoder->readTimes();
    for (size_t i = 2; i < times.size(); ++i) {
        const int64_t gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 100) << "read " << i;
        EXPECT_LE(gap, 100 + 2 * TDataCollector::POLL_MS) << "read " << i;
    }
    const auto points = rig.storage.points();
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_DOUBLE_EQ(points[i].depth, static_cast<double>(i + 1)) << "point " << i;
    EXPECT_DOUBLE_EQ(rig.storage.lastPoint().depth, points.back().depth);
    const std::string shown = plat::formatFloat("#####0.00 ", points.back().depth) + "m";
    // The view is refreshed on the GUI thread after the point is stored.
    EXPECT_TRUE(rig.serveUntil([&] { return rig.depthText->value == shown; }))
        << "the depth view shows the last point, not " << rig.depthText->value;

    const int64_t stoppedAt = rig.clock.nowMs();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.clock.nowMs() > stoppedAt + 1000; }));
    EXPECT_EQ(rig.storage.count(), stored) << "nothing stored after the stop";
}

TEST(DataCollectorTest, periodsHoldAcrossTheWrapOfThe32BitTick) {
    // The tick count as the tool stores it wraps 350 ms into the test. The
    // thread starts already collecting: idle rounds of a late-starting test
    // would otherwise move the test clock past the wrap before the first read.
    CollectorRig rig((int64_t{1} << 32) - 350, 100, false);
    rig.collector->vStartCollecting();
    rig.collector->Start();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.encoder->reads() >= 9; }));
    rig.collector->vStopCollecting();
    const auto times = rig.encoder->readTimes();
    ASSERT_GT(times.back(), int64_t{1} << 32) << "the run passed the wrap";
    for (size_t i = 2; i < times.size(); ++i) {
        const int64_t gap = times[i] - times[i - 1];
        EXPECT_GE(gap, 100) << "read " << i << " at " << times[i];
        EXPECT_LE(gap, 100 + 2 * TDataCollector::POLL_MS) << "read " << i << " at " << times[i];
    }
    const auto points = rig.storage.points();
    bool wrapped = false;
    for (size_t i = 1; i < points.size(); ++i)
        wrapped = wrapped || points[i].tick < points[i - 1].tick;
    EXPECT_TRUE(wrapped) << "the points' tick is the wrapping 32-bit count";
}

TEST(DataCollectorTest, failedRead_showsWhyThenStopsCollecting) {
    const struct {
        const char* name;
        ScriptedEncoder::Step step;
        std::vector<std::string> lines;
    } rows[] = {
        {"argument error",
         {Kind::ArgumentError, 0.0, "Unknown Unit Character: X"},
         {"Failed to convert encoder string.", "Unknown Unit Character: X"}},
        {"other error", {Kind::OtherError, 0.0, "Timeout"}, {"Failed to collect depth data.", "Timeout"}},
        {"false result", {Kind::False, 0.0, ""}, {}},
    };
    for (const auto& row : rows) {
        CollectorRig rig;
        rig.encoder->push({Kind::Point, 5.0, ""});
        rig.encoder->push(row.step);
        rig.collector->vStartCollecting();
        ASSERT_TRUE(rig.serveUntil([&] { return !rig.collector->bIsCollecting(); })) << row.name;
        ASSERT_TRUE(rig.serveUntil([&] { return rig.progress.has("Depth Collection Failed: SCRIPTED"); }))
            << row.name;

        std::vector<std::string> expected = {"Started adding data to time/depth log."};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        expected.push_back("Stopped adding data to time/depth log.");
        expected.push_back("Depth Collection Failed: SCRIPTED");
        EXPECT_EQ(rig.progress.lines(), expected) << row.name;
        EXPECT_EQ(rig.storage.count(), 1u) << row.name << ": the good point only";

        const int64_t failedAt = rig.clock.nowMs();
        ASSERT_TRUE(rig.serveUntil([&] { return rig.clock.nowMs() > failedAt + 1000; }));
        EXPECT_EQ(rig.encoder->reads(), 2u) << row.name << ": nothing is retried";
    }
}

TEST(DataCollectorTest, disconnectedEncoder_roundsPassWithoutReadsOrMessages) {
    CollectorRig rig;
    rig.encoder->bDisconnect();
    rig.collector->vStartCollecting();
    const int64_t startedAt = rig.clock.nowMs();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.clock.nowMs() > startedAt + 1000; }));
    EXPECT_EQ(rig.encoder->reads(), 0u);
    EXPECT_TRUE(rig.collector->bIsCollecting());
    EXPECT_EQ(rig.progress.lines(), std::vector<std::string>{"Started adding data to time/depth log."});
}

TEST(DataCollectorTest, stopDuringARead_thePointIsNotStored) {
    CollectorRig rig;
    rig.encoder->closeGate();
    rig.collector->vStartCollecting();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.encoder->waitingAtGate(); }));
    rig.collector->vStopCollecting();
    rig.encoder->release();
    const size_t reads = rig.encoder->reads();
    ASSERT_TRUE(rig.serveUntil([&] { return !rig.encoder->waitingAtGate(); }));
    const int64_t releasedAt = rig.clock.nowMs();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.clock.nowMs() > releasedAt + 500; }));
    EXPECT_EQ(rig.storage.count(), 0u);
    EXPECT_EQ(rig.encoder->reads(), reads);
}

TEST(DataCollectorTest, encoderReplacedUnderARead_theRoundIsSkippedAndCollectingGoesOnWithTheNewOne) {
    CollectorRig rig;
    std::weak_ptr<ScriptedEncoder> first = rig.encoder;
    rig.encoder->closeGate();
    rig.collector->vStartCollecting();
    ASSERT_TRUE(rig.serveUntil([&] { return rig.encoder->waitingAtGate(); }));

    auto second = std::make_shared<ScriptedEncoder>(100, "SECOND");
    second->push({Kind::Point, 42.0, ""});
    rig.encoder.reset(); // only the collector's round still holds the first
    rig.active.vInstallEncoder(second);
    ASSERT_TRUE(rig.serveUntil([&] { return rig.storage.count() >= 1; }));

    EXPECT_TRUE(rig.collector->bIsCollecting());
    EXPECT_DOUBLE_EQ(rig.storage.points().front().depth, 42.0);
    for (const auto& line : rig.progress.lines())
        EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
    EXPECT_TRUE(rig.serveUntil([&] { return first.expired(); })) << "freed once the round let go";
}

/// A storage whose first store fails, as a full disk or a broken record
/// would make it.
class StorageFailingOnce : public depthtest::FakeStorage {
public:
    void vAddDepthPoint(const TDepthPoint& point) override {
        if (!m_failed.exchange(true))
            throw plat::EInOutError("store failed");
        FakeStorage::vAddDepthPoint(point);
    }

private:
    std::atomic<bool> m_failed{false};
};

TEST(DataCollectorTest, storeThatFails_losesThatRoundOnly_theThreadGoesOn) {
    plat::ManualClock clock;
    plat::ScopedClock scoped(clock);
    StorageFailingOnce storage;
    depthtest::ProgressLines progress;
    TActiveEncoder active("");
    active.vInstallEncoder(std::make_shared<ScriptedEncoder>());
    TDataCollector collector(storage, progress.view);
    collector.vSetActiveEncoder(&active);
    collector.Start();
    collector.vStartCollecting();
    ASSERT_TRUE(kvtest::serveUntil([&] { return storage.count() >= 2; }));
    EXPECT_DOUBLE_EQ(storage.points().front().depth, 2.0) << "the first point was lost";
    EXPECT_TRUE(collector.bIsCollecting());
    collector.Terminate();
    collector.WaitFor();
}

TEST(DataCollectorTest, readPointNow_readsWithoutStoring_andSaysWhenNotConnected) {
    CollectorRig rig;
    EXPECT_TRUE(rig.collector->bReadPointNow());
    EXPECT_EQ(rig.encoder->reads(), 1u);
    EXPECT_EQ(rig.storage.count(), 0u);
    EXPECT_TRUE(rig.progress.lines().empty());

    rig.encoder->bDisconnect();
    EXPECT_FALSE(rig.collector->bReadPointNow());
    EXPECT_EQ(rig.progress.lines(), std::vector<std::string>{"Not connected."});
}

/// A status text whose showing makes the GUI thread start the collector
/// again, as an operator's click would while the first start's message is
/// on its way. The second start takes the collector's mutex; it runs on a
/// helper the GUI thread waits for (bounded by the tests' limit), so a collector
/// that held its mutex across the message fails the test instead of
/// hanging it.
class RestartingText : public plat::ITextControl {
public:
    explicit RestartingText(TDataCollector& collector) : m_collector(collector) {}
    void setText(const std::string& text) override {
        if (text != "Started adding data to time/depth log.")
            return;
        m_helper = std::thread([this] {
            m_collector.vStartCollecting();
            m_done.store(true);
        });
        blocked = !kvtest::waitUntil([&] { return m_done.load(); });
    }
    /// Joined once the first start has let go of the mutex.
    ~RestartingText() override {
        if (m_helper.joinable())
            m_helper.join();
    }
    std::string text() const override { return {}; }
    bool blocked = false;

private:
    TDataCollector& m_collector;
    std::thread m_helper;
    std::atomic<bool> m_done{false};
};

TEST(DataCollectorTest, guiThreadTakesTheCollectorWhileItsMessageIsShown_noDeadlock) {
    CollectorRig rig;
    auto restarting = std::make_shared<RestartingText>(*rig.collector);
    TProgressView::TUpdateView view;
    view.pTextControl = restarting;
    rig.progress.view.vAddView("restarter", view);

    // A thread other than the GUI thread starts collecting.
    ASSERT_TRUE(kvtest::runOnWorkerServing([&] { rig.collector->vStartCollecting(); }));
    EXPECT_FALSE(restarting->blocked) << "the start held the collector's mutex while its message waited";
    EXPECT_TRUE(rig.collector->bIsCollecting());
}

} // namespace
