// Timer settings: the poll ticks and the ini keys.
#include <gtest/gtest.h>

#include "DeviceLibrary/DeviceSettings/TimerSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "support/TestSupport.h"

// Checks how the timer settings turn the accelerometer period in milliseconds and the gyro period
// in seconds into poll-tick counts, when the system-info and accelerometer polls fall due, and how
// the ini load clamps what it reads. The tables show one tick per 100 ms: 1000 ms gives 10
// accelerometer ticks and 20 s gives 200 gyro ticks.
TEST(TimerSettings, setTimersDerivesTicks) {
    TTimerSettings t;
    const struct {
        int accelMs;
        bool accelOn;
        int gyroS;
        bool gyroOn, continuous;
        int storedMs, accelTicks, gyroTicks;
    } cases[] = {
        {150, true, 75, false, false, 300, 3, 0},     {25000, true, 75, false, false, 25000, 100, 0},
        {1000, true, 20, true, false, 1000, 10, 200}, {1000, false, 20, true, true, 1000, 0, 0},
        {299, false, 1, true, false, 300, 0, 10},
    };
    // Traced cases: 150 ms is raised to 300 ms, giving 3 ticks, while 25000 ms is stored as given
    // but yields only 100 ticks. A switched-off poll, or continuous mode, gives 0 ticks, and 299
    // ms with the accelerometer off is still stored as 300.
    for (const auto& c : cases) {
        t.vSetTimers(c.accelMs, c.accelOn, c.gyroS, c.gyroOn, c.continuous);
        TMXLock lock(t.GetMutex());
        EXPECT_EQ(t.AccelTimerMS, c.storedMs) << c.accelMs;
        EXPECT_EQ(t.AccelTicks, c.accelTicks) << c.accelMs;
        EXPECT_EQ(t.GyroTicks, c.gyroTicks) << c.accelMs;
    }
    t.vSetTimers(500, true, 30, true, false);
    // Stopping zeroes the accelerometer ticks and the AccelUpdates flag, but keeps the stored
    // period and the gyro ticks.
    t.vStopAccelUpdates();
    TMXLock lock(t.GetMutex());
    EXPECT_EQ(t.AccelTicks, 0);
    EXPECT_FALSE(t.AccelUpdates);
    EXPECT_EQ(t.AccelTimerMS, 500);
    EXPECT_EQ(t.GyroTicks, 300);
    EXPECT_EQ(t.iGetGyroTimerMs(), 30000);
}

TEST(TimerSettings, dueTicks) {
    TTimerSettings t;
    // System info is due on every multiple of 3000 ticks, 0 included.
    for (int tick : {0, 3000, 6000}) {
        t.TickCount = tick;
        EXPECT_TRUE(t.bSystemInfoDue()) << tick;
    }
    t.TickCount = 2999;
    EXPECT_FALSE(t.bSystemInfoDue());
    EXPECT_FALSE(t.bAccelUpdateDue()); // off
    // 500 ms gives 5 ticks, so tick 10 is due and tick 11 is not.
    t.vSetTimers(500, true, 75, false, false);
    t.TickCount = 10;
    EXPECT_TRUE(t.bAccelUpdateDue());
    t.TickCount = 11;
    EXPECT_FALSE(t.bAccelUpdateDue());
}

TEST(TimerSettings, iniLoadClampsAndForcesSystemInfoCount) {
    kvtest::TempDir dir;
    plat::IniFile ini(dir.file("t.ini"));
    TTimerSettings t;
    // With no Timers section the load leaves 300 ms and a SystemInfoCount of 3000.
    t.vLoadIni(ini); // no [Timers]
    EXPECT_EQ(t.AccelTimerMS, 300);
    EXPECT_EQ(t.SystemInfoCount, 3000);
    t.vSetTimers(700, false, 33, false, false);
    t.vSaveIni(ini);
    EXPECT_EQ(ini.readSection("Timers"),
              (std::vector<std::string>{"AccelTimerMS", "GyroTimer", "SystemInfoCount"}));
    TTimerSettings u;
    u.vLoadIni(ini);
    EXPECT_EQ(u.AccelTimerMS, 700);
    EXPECT_EQ(u.GyroTimer, 33);
    // Out-of-range values on load: SystemInfoCount is forced back to 3000, and 20000 ms is clamped
    // to 10000, unlike vSetTimers, which kept 25000.
    ini.writeInteger("Timers", "SystemInfoCount", 100);
    ini.writeInteger("Timers", "AccelTimerMS", 20000);
    u.vLoadIni(ini);
    EXPECT_EQ(u.SystemInfoCount, 3000);
    EXPECT_EQ(u.AccelTimerMS, 10000);
}
