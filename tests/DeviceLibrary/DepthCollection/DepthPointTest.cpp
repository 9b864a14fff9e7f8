// A depth point's construction and direction rule, and the storage's last
// point shared between a writer and readers on other threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "DeviceLibrary/DepthCollection/DepthStorage.h"
#include "Platform/Clock.h"

namespace {

// The constructor takes time, tick, depth and speed. The speed must exceed 1e-6 in size to set a
// direction, so ±1e-6 still counts as stopped; positive means Up and negative means Down.
TEST(DepthPointTest, directionFollowsTheSpeedSign_withADeadBandOfOneMillionth) {
    const struct {
        double speed;
        TDepthPoint::TDirection direction;
    } rows[] = {
        {0.0, TDepthPoint::Stopped},  {5e-7, TDepthPoint::Stopped},  {-5e-7, TDepthPoint::Stopped},
        {1e-6, TDepthPoint::Stopped}, {-1e-6, TDepthPoint::Stopped}, {2e-6, TDepthPoint::Up},
        {-2e-6, TDepthPoint::Down},   {-1.0, TDepthPoint::Down},     {30.0, TDepthPoint::Up},
    };
    for (const auto& row : rows) {
        const TDepthPoint p(1700000000, 42, 12.5, row.speed);
        EXPECT_EQ(p.direction, row.direction) << "speed " << row.speed;
        // A constructed point gets the text NONE and a tension of -1, whatever its speed.
        EXPECT_EQ(p.text, "NONE");
        EXPECT_EQ(p.tension, -1.0);
        EXPECT_EQ(p.iGetTime(), 1700000000);
        EXPECT_EQ(p.tick, 42u);
    }
}

TEST(DepthPointTest, defaultPoint_isStampedByTheClock_stoppedAtZero) {
    // The default point reads the installed clock: tick 5000, and a time in seconds, where
    // 1700000123456 / 1000 truncates to 1700000123.
    plat::ManualClock clock(5000, 1700000123456LL);
    plat::ScopedClock scoped(clock);
    const TDepthPoint p;
    EXPECT_EQ(p.time, 1700000123);
    EXPECT_EQ(p.tick, 5000u);
    EXPECT_EQ(p.direction, TDepthPoint::Stopped);
    EXPECT_TRUE(p.text.empty());
    EXPECT_EQ(p.depth, 0.0);
    EXPECT_EQ(p.tension, 0.0);
}

// Keeps each depth handed to vAddDepthPoint, to show that recording a point also passes it on to
// be stored.
class RecordingStorage : public IDepthStorage {
public:
    void vAddDepthPoint(const TDepthPoint& point) override { added.push_back(point.depth); }
    TDepthPoint GetDepthPoint(int32_t) override { return {}; }
    std::vector<double> added;
};

TEST(DepthStorageTest, recordKeepsTheLastPoint_andStoresIt_whileReadersCopyItSafely) {
    RecordingStorage storage;
    // Before any record the storage already holds a point, of depth 0.
    EXPECT_EQ(storage.lastPoint().depth, 0.0);
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    // Readers on other threads see whole points only (depth and speed are
    // written together: speed = 2 x depth).
    std::thread reader([&] {
        while (!stop) {
            const TDepthPoint p = storage.lastPoint();
            // Every point written has a speed twice its depth, so a copy that breaks this mixes
            // the fields of two different points.
            if (p.speed != 2 * p.depth)
                ++torn;
        }
    });
    for (int i = 1; i <= 2000; ++i) {
        TDepthPoint p(0, 0, i, 2.0 * i);
        storage.vRecordDepthPoint(p);
    }
    // The reader is stopped only after all 2000 records, so its copies can overlap any of the
    // writes.
    stop = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // The last point is the last one recorded, and each of the 2000 records reached
    // vAddDepthPoint, the last one last.
    EXPECT_EQ(storage.lastPoint().depth, 2000.0);
    ASSERT_EQ(storage.added.size(), 2000u);
    EXPECT_EQ(storage.added.back(), 2000.0);
}

} // namespace
