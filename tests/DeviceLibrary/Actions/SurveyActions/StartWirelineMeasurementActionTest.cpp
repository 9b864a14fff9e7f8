// The start of a wireline measurement against the simulated tool: the
// command letter of each measurement type, the time limit of a direct and
// of a modem link, a status packet that cannot be read, the voltage checks
// with the operator's answers, and a cancel during the optimal-bin wait.
#include <gtest/gtest.h>

#include <algorithm>

#include "DeviceLibrary/Actions/SurveyActions/SurveyTestSupport.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/DeviceSettings/MeasurementSettings.h"
#include "DeviceLibrary/Public/ModemCommunicator.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "tools/sim/SimPackets.h"

namespace {

using namespace surveytest;

// Changes the measurement type that the next start reads, holding the settings' own mutex for the
// write so no other holder of that lock sees it half done.
void setMeasurementType(Rig& rig, uint16_t type) {
    TMeasurementSettings& m = *rig.settings().SurveySettings->Measurement;
    TMXLock lock(m.GetMutex());
    m.MeasurementType = type;
}

/// The survey command letters (kind 1) the tool received.
std::string surveyLetters(kvsim::ToolSim& tool) {
    std::string out;
    // Only two-character commands of kind '1' count, so "1n" adds 'n' while "0U" or "2!" add
    // nothing.
    for (const std::string& c : tool.commands())
        if (c.size() == 2 && c[0] == '1')
            out += c[1];
    return out;
}

// All rows run in one survey on one rig, so each row compares only the letters sent after its own
// start; types 1 and 7 both expect 'n'.
TEST(StartWirelineMeasurementAction, sendsTheLetterOfEachMeasurementType) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    const struct {
        uint16_t type;
        char letter;
    } rows[] = {{0, 'm'}, {1, 'n'}, {2, 'o'}, {3, 't'}, {7, 'n'}};
    for (const auto& row : rows) {
        SCOPED_TRACE("measurement type " + std::to_string(row.type));
        setMeasurementType(rig, row.type);
        const std::string before = surveyLetters(rig.tool);
        ASSERT_TRUE(rig.measure());
        // Drops the letters of the earlier rows: if before is "&m" and the tool now holds "&m&n",
        // sent is "&n".
        const std::string sent = surveyLetters(rig.tool).substr(before.size());
        // The system information ('&') is read first, then the command.
        EXPECT_EQ(sent, std::string("&") + row.letter);
    }
}

TEST(StartWirelineMeasurementAction, timeLimit_directLinkAndModemLinkWithItsLongTimeout) {
    // Each transport gets a fresh rig, so the modem setting of one pass cannot carry into the
    // other.
    for (const Transport transport : {Transport::Usb, Transport::UsbThroughModems}) {
        const bool modem = transport == Transport::UsbThroughModems;
        SCOPED_TRACE(modem ? "modem link" : "direct link");
        RigOptions o;
        o.transport = transport;
        Rig rig(o);
        ASSERT_TRUE(rig.open());
        // The modem status is updated from the tool thread, where communicator calls run, before
        // the survey starts; the modem pass's longer limit depends on it.
        if (modem)
            rig.onToolThread(
                [](ICommunicator* comm) { TModemCommunicator::bUpdateModemStatus(comm, nullptr); });
        ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
        rig.toolKeepsMeasuring();
        rig.controller->vStartWirelineMeasurement();
        // Waits for the queue to empty as well as for the measuring state, so the start action has
        // finished and released its flags before they are checked.
        ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring() && rig.thread().iCount() == 0; }));
        EXPECT_EQ(rig.qzTool().iGetMeasurementSeconds(),
                  rig.settings().iGetMeasurementTimeout() + (modem ? 20 : 0));
        EXPECT_EQ(rig.qzTool().iGetMeasurementNumber(), 1) << "the tool's count + 1";
        EXPECT_TRUE(rig.shown("Measurement has started."));
        EXPECT_FALSE(rig.qzTool().bIsWaiting()) << "the waiting flag goes with the action";
    }
}

TEST(StartWirelineMeasurementAction, unreadableStatus_numberKeptAndTheMeasurementStillStarts) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    // A number the tool's packet cannot produce, so a changed value would show the unchecked
    // packet was used.
    rig.qzTool().vSetMeasurementNumber(41);
    // This tool answers the command with a status packet that does not check.
    rig.tool.registerCommand(1, 'n', [](kvsim::ToolSim& t) {
        auto c = t.config();
        c.measurementCount++;
        t.setConfig(c);
        // Only the next packet is corrupted, and that is the status answer sent just after.
        t.setFault(kvsim::Fault::BadCrc, 1);
        t.sendPacket(kvsim::statusPacket(c.measurementCount, false, true, true), true);
    });
    linktest::LogWatch software(linktest::softwareLog());
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.qzTool().bIsMeasuring(); }));
    EXPECT_EQ(rig.qzTool().iGetMeasurementNumber(), 41);
    // The failed check is logged as an error in the software log, yet the measurement still
    // starts.
    EXPECT_TRUE(software.waitFor(":Erro:Unexpected Response From Tool"));
}

TEST(StartWirelineMeasurementAction, voltages_lowAskTheOperator_unreadableNeverStart) {
    const struct {
        const char* name;
        bool readable;
        int answer; // to the low-voltage question
        bool started;
        const char* shown;
    } rows[] = {
        {"low, the operator goes on", true, plat::IDYES, true, "Measurement has started."},
        {"low, the operator stops", true, plat::IDNO, false,
         "Measurement stopped. Tool voltages are too low."},
        {"not read", false, plat::IDYES, false, "Measurement not started. Unable to get tool voltages."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RigOptions o;
        // Both voltage counts are set to 50, which makes readable voltages too low, so every row
        // shows exactly one box.
        o.tool.batteryCount = o.tool.externalCount = 50;
        Rig rig(o);
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
        rig.toolKeepsMeasuring();
        if (!row.readable) {
            // Each packet arrives but does not check.
            rig.tool.registerCommand(1, '&', [](kvsim::ToolSim& t) {
                const auto c = t.config();
                t.setFault(kvsim::Fault::BadCrc, 1);
                t.sendPacket(kvsim::systemInfoPacket(c.currentCount, c.temperatureCount, c.batteryCount,
                                                     c.externalCount),
                             false);
            });
        }
        // Clears any earlier boxes and answers, then queues this row's single answer for the one
        // question asked.
        rig.dialogs.clear();
        rig.dialogs.pushAnswer(row.answer);
        rig.controller->vStartWirelineMeasurement();
        ASSERT_TRUE(rig.until([&] { return rig.shown(row.shown); }));
        ASSERT_TRUE(rig.until([&] { return rig.thread().iCount() == 0; }));
        EXPECT_EQ(rig.qzTool().bIsMeasuring(), row.started);
        EXPECT_FALSE(static_cast<TQZState&>(rig.qzTool()).bIsBusy()) << "the busy mark is cleared";
        const auto boxes = rig.dialogs.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        if (row.readable) {
            EXPECT_TRUE(rig.qzTool().bIsVoltageLow());
            EXPECT_EQ(boxes[0].caption, "Voltage on tool is too low!");
            EXPECT_EQ(boxes[0].flags, plat::MB_YESNO | plat::MB_ICONEXCLAMATION);
        } else {
            EXPECT_EQ(boxes[0].caption, "Failed To Get Tool Voltages?");
            EXPECT_EQ(boxes[0].flags, plat::MB_OK | plat::MB_ICONERROR) << "no way to go on without voltages";
            EXPECT_TRUE(rig.shown("Unable to communicate with tool or batteries too low."));
        }
        const auto letters = surveyLetters(rig.tool);
        // The measurement command 'n' reaches the tool exactly in the rows where the measurement
        // starts.
        EXPECT_EQ(letters.find('n') != std::string::npos, row.started) << letters;
    }
}

TEST(StartWirelineMeasurementAction, cancelDuringTheOptimalBinWait_endsTheStartAtOnce) {
    Rig rig;
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.startSurvey()) << rig.windows->allLines();
    // Many bins: a wait of minutes before the tool is marked measuring.
    rig.settings().SurveySettings->Measurement->bSetBins(4, 4, 23, 2000);
    const int64_t waitMs = int64_t{1000} * rig.settings().iGetOptimalMeasurementTime();
    // 600000 ms is ten minutes of test clock; a shorter wait could pass the half-wait bound even
    // with the cancel ignored.
    ASSERT_GT(waitMs, 600000);
    rig.controller->vStartWirelineMeasurement();
    ASSERT_TRUE(rig.until([&] { return rig.shown("Preparing for measurement."); }));
    // Read from the shared sped-up clock, the same clock the action waits on.
    const int64_t cancelledAt = plat::clock().nowMs();
    rig.thread().vCancelAction();
    ASSERT_TRUE(rig.until([&] { return rig.shown("Action cancelled before finishing."); }));
    // Virtual ms, on a clock sped up from real time: a loaded machine adds
    // some, an ignored cancel the rest of the wait.
    EXPECT_LT(plat::clock().nowMs() - cancelledAt, waitMs / 2) << "half the wait at most";
    EXPECT_FALSE(rig.qzTool().bIsMeasuring());
}

} // namespace
