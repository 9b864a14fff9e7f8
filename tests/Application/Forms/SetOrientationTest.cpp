// The set-orientation window over the controller of the tool operations
// tests: the target and current angles in each inclination convention, the
// timer since the window was made, the accelerometer request of every beep
// tick, and the results of its two buttons. Offscreen; the test thread is
// the GUI thread.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "Application/CalRig/CalRigCommand.h"
#include "Application/Forms/SetOrientation.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadTestSupport.h"
#include "DeviceLibrary/SurveyData/CompassStation.h"
#include "Platform/Clock.h"
#include "Platform/Controls.h"

namespace setorientationtest {

constexpr double DEG = 3.14159265358979323846 / 180;

/// Time that moves only when the test moves it; sleeps are real (short), so
/// the tool thread's idle loop does not push the time on.
class StillClock : public plat::IClock {
public:
    int64_t nowMs() override { return m_ms.load(); }
    int64_t nowUnixMs() override { return 1700000000000LL + m_ms.load(); }
    void sleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 2u)));
    }
    void advance(int64_t ms) { m_ms += ms; }

private:
    std::atomic<int64_t> m_ms{5000};
};

std::string text(const QLineEdit* edit) {
    return edit->text().toStdString();
}

TEST(SetOrientationTest, targetsAndCurrentValuesFollowTheInclinationConvention) {
    struct Case {
        const char* name;
        bool oilGas;
        bool reverse;
        const char* label;
        const char* target;  ///< of inclination 60
        const char* current; ///< of the tool's inclination 30
    };
    const Case cases[] = {
        {"oil and gas: inclination", true, false, "Inclin", "60.0", "30.0"},
        {"mining: dip from the horizontal", false, false, "Dip", "-30.0", "-60.0"},
        {"reverse: dip positive down", false, true, "Dip", "30.0", "60.0"},
    };
    toolthreadtest::Rig rig;
    TCompassStation::pGetInstance()->vUpdateInclination(30 * DEG, 0, 123.44 * DEG, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.controller->settingsManager().DisplaySettings->vSetDisplayOptions(2, c.oilGas, c.reverse, true);
        TCalRigCommand command(10, 271.26, 60, 44.96);
        TSetOrientation form(nullptr, *rig.controller, command);
        form.vSetTitle("West");
        form.FormShow();

        EXPECT_EQ(form.windowTitle().toStdString(), "Set Orientation");
        EXPECT_EQ(form.OrientationTitle->text().toStdString(), "West");
        EXPECT_EQ(form.DipLabel->text().toStdString(), c.label);
        EXPECT_EQ(form.CurrentDipLabel->text().toStdString(), c.label);
        EXPECT_EQ(text(form.AzEdit), "271.3");
        EXPECT_EQ(text(form.TFEdit), "45.0");
        EXPECT_EQ(text(form.DipEdit), c.target);
        EXPECT_EQ(text(form.CurrentDipEdit), c.current);
        EXPECT_EQ(text(form.CurrentTFEdit), "123.4");
        EXPECT_EQ(text(form.TimerEdit), "00:00:00");
        for (const QLineEdit* edit : {form.AzEdit, form.DipEdit, form.TFEdit, form.CurrentDipEdit,
                                      form.CurrentTFEdit, form.TimerEdit})
            EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    }
}

TEST(SetOrientationTest, everyTickAsksForTheAccelerometerAndShowsTheTimeSinceTheWindowWasMade) {
    StillClock still; // outlives the rig's threads, which wait on it
    toolthreadtest::Rig rig;
    plat::ScopedClock scoped(still);
    TCalRigCommand command(10, 0, 45, 0);
    TSetOrientation form(nullptr, *rig.controller, command);
    std::atomic<int> beeps{0};
    plat::setBeepHook([&beeps](uint32_t hz, uint32_t ms) {
        if (hz == TSetOrientation::BEEP_HZ && ms == TSetOrientation::BEEP_MS)
            ++beeps;
    });
    still.advance(65000);
    form.BeepTimerTimer();
    plat::setBeepHook({});
    EXPECT_EQ(beeps.load(), 1) << "one beep a tick";
    EXPECT_EQ(text(form.TimerEdit), "00:01:05");
    ASSERT_TRUE(rig.until([&] { return rig.ran("AccelData"); }));

    // The current values follow the compass station at every tick.
    TCompassStation::pGetInstance()->vUpdateInclination(12.5 * DEG, 0, 200.04 * DEG, 0);
    still.advance(3600000 + 1000);
    form.BeepTimerTimer();
    EXPECT_EQ(text(form.TimerEdit), "01:01:06");
    EXPECT_EQ(text(form.CurrentTFEdit), "200.0");
}

TEST(SetOrientationTest, buttonsCloseWithTheirResults_andTheBeepsStopWithTheWindow) {
    struct Case {
        const char* name;
        bool done;
        int result;
    };
    const Case cases[] = {
        {"done moving the tool", true, TSetOrientation::RESULT_DONE},
        {"cancel", false, TSetOrientation::RESULT_CANCEL},
    };
    toolthreadtest::Rig rig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCalRigCommand command(10, 0, 45, 0);
        TSetOrientation form(nullptr, *rig.controller, command);
        bool beepingWhileShown = false;
        QTimer::singleShot(50, &form, [&] {
            beepingWhileShown = form.BeepTimer->isActive();
            (c.done ? form.DoneButton : form.CancelButton)->click();
        });
        EXPECT_EQ(form.exec(), c.result);
        EXPECT_TRUE(beepingWhileShown);
        EXPECT_FALSE(form.BeepTimer->isActive());
        EXPECT_EQ(form.BeepTimer->interval(), TSetOrientation::BEEP_INTERVAL_MS);
    }
}

} // namespace setorientationtest
