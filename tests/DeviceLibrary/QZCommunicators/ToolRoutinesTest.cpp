// The tool command routines against the simulated tool in virtual time: the
// measurement settings sent and read back (the tool reports what it took),
// the system information update and the reset of tool and state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Codec/LittleEndian.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/DeviceSettings/TestingSettings.h"
#include "DeviceLibrary/Models/SurveySettingsModel.h"
#include "DeviceLibrary/Public/DialogueTestSupport.h"
#include "DeviceLibrary/QZCommunicators/QZSystemUpdate.h"
#include "DeviceLibrary/QZCommunicators/SettingsUpdater.h"
#include "DeviceLibrary/QZCommunicators/ToolCommands.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolState/QZToolInfo.h"
#include "Platform/Text.h"
#include "support/TestSupport.h"
#include "tools/sim/SimPackets.h"

namespace {

using namespace dialoguetest;

/// The letters (with 'b' indexes) the tool took, in order: "s b0 b1 b2 b6 l c p X".
std::string taken(const kvsim::TerminalRecord& record) {
    // Gives, for example, "b6" for letter 'b' with index '6'; an index of zero adds nothing, so
    // "s" stands alone.
    std::string out;
    for (const auto& v : record.surveyValues) {
        if (!out.empty())
            out += ' ';
        out += v.letter;
        if (v.index)
            out += v.index;
    }
    return out;
}

/// Settings and the simulated tool, whose answer to 'e' reports the
/// measurement values it took (the last of each), changed by `reportChange`.
struct Rig {
    Rig() : settings(dir.path()) {
        // bench.tool.registerCommand makes the simulated tool answer 'e' with a settings packet
        // built from the values the terminal sent it.
        EXPECT_TRUE(settings.SurveySettings->bSetMeasurementTimePreset(5)); // bins 4 4 42 12, 8 flips
        bench.tool.registerCommand(1, 'e', [this](kvsim::ToolSim& t) {
            // A silent tool sends no packet, so the read-back waits and fails.
            if (silentOnRead)
                return;
            auto packet = kvsim::surveySettingsPacket();
            const auto put = [&](size_t at, uint16_t v) { lePut<uint16_t>(packet.data() + at, v); };
            // Values are taken in the order they were sent, so a letter sent twice leaves its last
            // value in the packet.
            for (const auto& v : t.terminalRecord().surveyValues) {
                // atoi gives 0 for text that is not a number.
                const auto value = static_cast<uint16_t>(std::atoi(v.value.c_str()));
                if (v.letter == 's')
                    put(TSurveySettingsRecord::OFS_FILTER_CODE, value);
                if (v.letter == 'c')
                    put(TSurveySettingsRecord::OFS_FLIP_COUNT, value);
                if (v.letter == 'b' && v.index == '6')
                    put(TSurveySettingsRecord::OFS_BIN6, value);
                if (v.letter == 'b' && v.index >= '0' && v.index <= '2')
                    put(TSurveySettingsRecord::OFS_BIN0 + 2 * static_cast<size_t>(v.index - '0'), value);
            }
            // The change is made before finishPacket, so the altered field is part of the finished
            // packet the tool sends.
            if (reportChange)
                reportChange(packet);
            kvsim::finishPacket(packet);
            t.sendPacket(packet, false);
        });
    }

    kvtest::TempDir dir;
    TSettingsManager settings;
    Bench bench;
    bool silentOnRead = false;
    std::function<void(std::vector<uint8_t>&)> reportChange;
};

using ToolRoutinesTest = DialogueTest;

TEST_F(ToolRoutinesTest, settingsUpdate) {
    // Builds a setup that makes the tool report `value` at `offset` instead of what it took; for
    // example, Bin6 13 while the settings hold 12.
    const auto reported = [](size_t offset, uint16_t value) {
        return [=](Rig& r) {
            r.reportChange = [=](std::vector<uint8_t>& p) { lePut<uint16_t>(p.data() + offset, value); };
        };
    };
    struct Case {
        const char* name;
        std::function<void(Rig&)> setup;
        bool result;
        const char* taken;
        bool parametersRecorded;
    } cases[] = {
        {"the tool takes every value", nullptr, true, "s b0 b1 b2 b6 l c p X", true},
        {"debug flags are sent as set",
         [](Rig& r) {
             // The testing settings are changed under their own mutex.
             TMXLock lock(r.settings.TestingSettings->GetMutex());
             r.settings.TestingSettings->GyroDebugData = true;
             r.settings.TestingSettings->MotionDetectionDebug = true;
         },
         true, "s b0 b1 b2 b6 l c d D", true},
        {"a bin count of 0 is skipped and the update goes on",
         [](Rig& r) { r.settings.SurveySettings->Measurement->bSetBins(4, 0, 42, 12); }, true,
         "s b0 b2 b6 l c p X", true},
        {"a bin count too large ends the update",
         [](Rig& r) { r.settings.SurveySettings->Measurement->bSetBins(4, 4, 10000, 12); }, false, "s b0 b1",
         false},
        {"the tool holds another bin count", reported(TSurveySettingsRecord::OFS_BIN6, 13), false,
         "s b0 b1 b2 b6 l c p X", true},
        {"a filter code the settings do not know", reported(TSurveySettingsRecord::OFS_FILTER_CODE, 77),
         false, "s b0 b1 b2 b6 l c p X", true},
        {"the read-back does not check", [](Rig& r) { r.bench.tool.setFault(kvsim::Fault::BadCrc); }, false,
         "s b0 b1 b2 b6 l c p X", false},
    };
    // Each case gets a new Rig, so settings, tool record and faults do not carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.setup)
            c.setup(rig);
        // Bin0, Bin2, Bin6 and FlipCount are compared before and after to see whether the tool's
        // reported values were stored. A mismatch still stores them (result false, recorded true),
        // while a bad CRC or a bin count too large stores nothing.
        const auto before = rig.settings.ToolParameters->GetValues();
        TSettingsUpdater updater;
        EXPECT_EQ(updater.bUpdate(rig.bench.comm(), rig.settings), c.result);
        EXPECT_EQ(taken(rig.bench.tool.terminalRecord()), c.taken);
        const auto after = rig.settings.ToolParameters->GetValues();
        const bool changed = after.Bin0 != before.Bin0 || after.Bin2 != before.Bin2 ||
                             after.Bin6 != before.Bin6 || after.FlipCount != before.FlipCount;
        EXPECT_EQ(changed, c.parametersRecorded);
        // Only a successful update is checked for marking the tool parameters current.
        if (c.result) {
            EXPECT_TRUE(rig.settings.bToolParametersCurrent());
        }
    }
}

TEST_F(ToolRoutinesTest, settingsUpdate_aSilentReadBackPassesTheLinkErrorOn) {
    Rig rig;
    // The simulated tool sends no answer to 'e', so ENoResponse must pass out of bUpdate, and the
    // stored Bin2 must stay as it was.
    rig.silentOnRead = true;
    const auto before = rig.settings.ToolParameters->GetValues();
    TSettingsUpdater updater;
    EXPECT_THROW(updater.bUpdate(rig.bench.comm(), rig.settings), ENoResponse);
    EXPECT_EQ(rig.settings.ToolParameters->GetValues().Bin2, before.Bin2);
}

TEST_F(ToolRoutinesTest, systemInfoUpdateStoresTheFourValues) {
    Bench bench;
    TQZToolInfo toolInfo;
    TQZSystemUpdate update;
    bench.configure([](kvsim::ToolSimConfig& c) {
        c.batteryCount = 2000;
        c.externalCount = 3000;
    });
    ASSERT_TRUE(update.bUpdate(bench.comm(), toolInfo, 3));
    // The stored text is the update's battery voltage with one decimal place and " V".
    EXPECT_EQ(toolInfo.sGetBatteryVoltage(1),
              plat::floatToStrFixed(update.dGetBatteryVoltage(), 15, 1) + " V");
    EXPECT_NE(toolInfo.sGetExternalVoltage(1), "-");

    // A fresh info object shows "-" for a value never stored, which lets the failure cases prove
    // that nothing was written.
    TQZToolInfo untouched;
    bench.tool.setFault(kvsim::Fault::BadCrc);
    EXPECT_FALSE(update.bUpdate(bench.comm(), untouched, 2));
    EXPECT_EQ(untouched.sGetExternalVoltage(1), "-") << "nothing stored without a good packet";
    bench.tool.setFault(kvsim::Fault::Silent);
    // A silent tool throws ERxConn instead of returning false.
    EXPECT_THROW(update.bUpdate(bench.comm(), untouched, 2), ERxConn);
    EXPECT_EQ(untouched.sGetExternalVoltage(1), "-");
}

TEST_F(ToolRoutinesTest, resetOfToolAndState) {
    Bench bench;
    actiontest::ProgressLines progress;
    TQZState state;
    state.vStartSurvey(true);
    vResetToolAndState(bench.comm(), state, &progress.view);
    EXPECT_TRUE(state.bIsNotSurveying());
    EXPECT_EQ(progress.lines(), (std::vector<std::string>{"Requesting reset and waiting for tool response.",
                                                          "Tool and software have been reset."}));

    state.vStartSurvey(true);
    bench.tool.setFault(kvsim::Fault::Silent);
    actiontest::ProgressLines silent;
    // The tool sends no reply, yet the reset still runs in the program, and the last progress line
    // says so.
    vResetToolAndState(bench.comm(), state, &silent.view);
    EXPECT_TRUE(state.bIsNotSurveying()) << "the program's state is reset whatever the tool answers";
    EXPECT_EQ(silent.lines().back(), "No reply from tool for reset request. Software has reset.");
}

} // namespace
