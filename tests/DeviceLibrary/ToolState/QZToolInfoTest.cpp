/*
 * Checks TQZToolInfo, which holds the digest values and the system readings and turns them into
 * texts, threshold tests and operator boxes. The system flags word is active low: all ones means
 * nothing is raised, and each cleared bit raises a flag that is fatal, transient or neither. The
 * fixture installs scripted dialogs that record each box and supply queued answers. This lets the
 * flag warnings and the continue and clear questions be checked by caption, style and text. The
 * last test writes each bit's text out literally and checks it alone through the class lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLibrary/ToolState/QZToolInfo.h"
#include "Platform/Dialogs.h"
#include "Platform/Text.h"

namespace {

// Expected text of bit 6, a transient flag, reused in the list, box and question checks. Transient
// texts carry their own ## marks and FIX lines.
const std::string kBit6 = "## Motor startup issue. May have been caused by low batteries in the past. ##\r\n "
                          "   - FIX: Change batteries.\r\n";

// Installs scripted dialogs for the test.
class ToolInfoFixture : public ::testing::Test {
protected:
    // Installed in the constructor and removed in the destructor, so every box a test triggers is
    // recorded by m_dialogs.
    ToolInfoFixture() { plat::setDialogs(&m_dialogs); }
    ~ToolInfoFixture() override { plat::setDialogs(nullptr); }

    static void setFlags(TQZToolInfo& info, uint32_t word) {
        // Only the flags word varies. Memory used is fixed at 50, which keeps memory-almost-full
        // off.
        info.vSetDigest("AB123", 4.16, 3.0, 50.0, 255, word, 0);
    }

    plat::ScriptedDialogs m_dialogs;
};

TEST_F(ToolInfoFixture, freshRecord) {
    TQZToolInfo info;
    EXPECT_FALSE(info.bHasFatalFlags());
    EXPECT_FALSE(info.bHasTransientFlags());
    // Unset values show as '-', the flags word as all ones and the checksum as FFFFFFFF. Firmware
    // shows 0.000 and memory shows nothing.
    EXPECT_EQ(info.sGetSystemFlags(), "0xFFFFFFFF");
    EXPECT_EQ(info.sGetSerialNumber(), "-");
    EXPECT_EQ(info.sGetCalibrationChecksum(), "FFFFFFFF");
    EXPECT_EQ(info.sGetMemoryUsed(), "");
    EXPECT_EQ(info.sGetFirmwareVersion(), "0.000");
    EXPECT_EQ(info.dGetFirmwareVersion(), 0.0);
    EXPECT_EQ(info.sGetHardwareVersion(), "-");
    EXPECT_EQ(info.sGetDigestSummary(), "- / 0.000 / - / 0xFFFFFFFF");
    EXPECT_EQ(info.sGetSystemSummary(), "- / - / - // - // - C");
    EXPECT_EQ(info.iGetTimeOffset(), 0);
    EXPECT_FALSE(info.bHasToolDetails());
    EXPECT_FALSE(info.bIsMemoryAlmostFull());
    EXPECT_FALSE(info.bIsVoltageLow());
    EXPECT_FALSE(info.bIsTemperatureHigh());
    EXPECT_TRUE(info.bIsNotSurveying());
    // With no flag raised, the continue question answers true without a box and the clear question
    // answers false.
    EXPECT_TRUE(info.bAskContinueWithFlags());
    EXPECT_FALSE(info.bAskClearTransientFlags());
    info.vShowFlagWarnings();
    EXPECT_TRUE(m_dialogs.shown().empty());
}

TEST_F(ToolInfoFixture, digestValuesAndTexts) {
    TQZToolInfo info;
    // The checksum −123456 shows as its 32-bit two's complement, FFFE1DC0. The word 0xFFFFFFBE
    // clears bits 0 and 6.
    info.vSetDigest("AB123", 4.16, 3.0, 80.0, -123456, 0xFFFFFFBEu, -17);
    // The arguments are external voltage, battery voltage, current and temperature. The summary
    // leads with the larger voltage, 12.34 shown as 12.3 V.
    info.vSetSystemInfo(12.34, 11.0, 150.26, 45.67);
    EXPECT_EQ(info.sGetSerialNumber(), "AB123");
    EXPECT_EQ(info.sGetFirmwareVersion(), "4.160");
    EXPECT_EQ(info.sGetHardwareVersion(), "3.0");
    EXPECT_EQ(info.sGetMemoryUsed(), "80.0");
    EXPECT_EQ(info.sGetCalibrationChecksum(), "FFFE1DC0");
    EXPECT_EQ(info.sGetSystemFlags(), "0xFFFFFFBE");
    EXPECT_EQ(info.sGetDigestSummary(), "AB123 / 4.160 / 3.0 / 0xFFFFFFBE");
    EXPECT_EQ(info.iGetTimeOffset(), -17);
    // 80.0 counts as almost full; 79.9, further down, does not.
    EXPECT_TRUE(info.bIsMemoryAlmostFull());
    EXPECT_EQ(info.sGetSystemSummary(), "12.3 V / 12.3 V / 11.0 V // 150.3 mA // 45.7 C");
    // With false the temperature is converted: 45.67 × 9/5 + 32 = 114.206, shown to 2 places as
    // 114.21. Likewise 150.26 to 0 places gives 150 mA.
    EXPECT_EQ(info.sGetTemperature(false, 2), "114.21");
    EXPECT_EQ(info.sGetCurrent(0), "150 mA");
    EXPECT_TRUE(info.bHasToolDetails());
    {
        // The separator change is scoped, so only this block prints 4,160.
        plat::ScopedDecimalSeparator comma(',');
        EXPECT_EQ(info.sGetFirmwareVersion(), "4,160");
    }

    // 99999.0 marks an unset reading. bHasToolDetails turns false, and the system voltage, the
    // larger of 99999.0 and 9.0, shows as '-'.
    info.vSetVoltages(99999.0, 9.0);
    EXPECT_FALSE(info.bHasToolDetails());
    EXPECT_EQ(info.sGetSystemVoltage(1), "-") << "the unset external side is the larger";
    EXPECT_EQ(info.sGetBatteryVoltage(2), "9.00 V");

    info.vResetToolDetails();
    EXPECT_EQ(info.sGetSerialNumber(), "-");
    EXPECT_EQ(info.sGetSystemFlags(), "0xFFFFFFFF");
    EXPECT_EQ(info.iGetTimeOffset(), 0);
    EXPECT_EQ(info.sGetCurrent(1), "-");
}

TEST_F(ToolInfoFixture, unsetMarksAndThresholds) {
    struct Case {
        double external, battery, temperature;
        bool low, high;
    };
    // Low voltage needs both sides below 8, as 7.9/7.9 shows. A side at 8.0 or an unset side keeps
    // it off. Temperature is high above 65 (65.01 and 70), but not at 65.0 or when unset.
    const Case cases[] = {
        {7.9, 8.1, 65.0, false, false},     {7.9, 7.9, 65.01, true, true},
        {7.9, 99999.0, 20.0, false, false}, {99999.05, 7.0, 99999.0, false, false},
        {8.0, 7.0, 70.0, false, true},
    };
    for (const Case& c : cases) {
        TQZToolInfo info;
        info.vSetSystemInfo(c.external, c.battery, 1.0, c.temperature);
        const std::string ctx = std::to_string(c.external) + " " + std::to_string(c.battery);
        EXPECT_EQ(info.bIsVoltageLow(), c.low) << ctx;
        EXPECT_EQ(info.bIsTemperatureHigh(), c.high) << ctx;
    }
    // 99999.05 is "not set" for the system information but set for the digest.
    TQZToolInfo info;
    info.vSetSystemInfo(99999.05, 1, 1, 1);
    EXPECT_EQ(info.sGetExternalVoltage(1), "-");
    // In the digest, hardware 99999.0 and checksum 99999 read as unset. Firmware 99999.05 is kept
    // as a value.
    info.vSetDigest("S", 99999.05, 99999.0, 79.9, 99999, 0xFFFFFFFFu, 0);
    EXPECT_DOUBLE_EQ(info.dGetFirmwareVersion(), 99999.05);
    EXPECT_EQ(info.sGetHardwareVersion(), "-");
    EXPECT_EQ(info.sGetCalibrationChecksum(), "FFFFFFFF");
    EXPECT_FALSE(info.bIsMemoryAlmostFull());
}

TEST_F(ToolInfoFixture, flagClassesAndLists) {
    struct Case {
        uint32_t word;
        bool fatal, transient;
        std::string fatalList;
        std::string transientList;
    };
    // 0xFFFFFFFE raises bit 0 and 0x7FFFFFFF bit 31, both fatal. 0xFFFFFFBF raises bit 6 and
    // 0xFFDFFFFF bit 21, both transient. 0xFFEEFFFF raises bits 16 and 20, one of each. Fatal
    // lists wrap each text in ## and CRLF; transient lists use the text as it stands.
    const Case cases[] = {
        {0xFFFFFFFFu, false, false, "", ""},
        {0xFFFFFFFEu, true, false, "## Clock crystal failure. ##\r\n", ""},
        {0xFFFFFFBFu, false, true, "", kBit6},
        {0x7FFFFFFFu, true, false, "## Firmware fault. ##\r\n", ""},
        {0xFFDFFFFFu, false, true, "", TQZSystemFlags::pGetBitText(21)},
        {0xFFFFFFFDu, false, false, "", ""}, // bit 1 belongs to neither class
        {0xFFEEFFFFu, true, true, "## Data Memory Failure. ##\r\n", TQZSystemFlags::pGetBitText(20)},
    };
    for (const Case& c : cases) {
        TQZToolInfo info;
        setFlags(info, c.word);
        const std::string ctx = plat::intToHex(c.word, 8);
        EXPECT_EQ(info.bHasFatalFlags(), c.fatal) << ctx;
        EXPECT_EQ(info.bHasTransientFlags(), c.transient) << ctx;
        EXPECT_EQ(info.GetDigest().GetSystemFlags().sGetFatalList(), c.fatalList) << ctx;
        EXPECT_EQ(info.GetDigest().GetSystemFlags().sGetTransientList(), c.transientList) << ctx;
    }

    // With every bit raised the lists follow their own orders.
    TQZToolInfo all;
    // A zero word raises every bit. Only bits with a text appear, each list in its own order; the
    // transient list puts 20 before 18 and 19.
    setFlags(all, 0);
    const TQZSystemFlags& flags = all.GetDigest().GetSystemFlags();
    std::string fatal;
    for (int bit : {0, 5, 7, 8, 10, 11, 16, 17, 31})
        fatal += std::string("## ") + TQZSystemFlags::pGetBitText(bit) + " ##\r\n";
    std::string transient;
    for (int bit : {6, 13, 15, 20, 18, 19, 21})
        transient += TQZSystemFlags::pGetBitText(bit);
    EXPECT_EQ(flags.sGetFatalList(), fatal);
    EXPECT_EQ(flags.sGetTransientList(), transient);
    for (int bit = 0; bit < 32; ++bit) {
        // A bit must have a non-empty text exactly when the union of these two masks has it set.
        // Adding a text to, or removing one from, any bit fails here.
        const bool named = ((0x80030da1u | 0x3ca040u) >> bit) & 1u;
        EXPECT_EQ(std::string(TQZSystemFlags::pGetBitText(bit)).empty(), !named) << bit;
    }
}

TEST_F(ToolInfoFixture, boxTexts) {
    TQZToolInfo info;
    setFlags(info, 0xFFFFFFFEu);
    // The fatal box is the heading, the fatal list, a support line and the word as an 8-digit hex
    // error code.
    EXPECT_EQ(info.GetDigest().GetSystemFlags().sGetFatalText(),
              "ERROR - Fatal System Flags Have Been Set:\r\n\r\n## Clock crystal failure. ##\r\n\r\nTool May "
              "Not Be "
              "Fully Operational. Please Contact Customer Support.\r\n\r\nError Code: {0xFFFFFFFE}\r\n");
    setFlags(info, 0xFFFFFFBFu);
    const TQZSystemFlags& flags = info.GetDigest().GetSystemFlags();
    // Bit 6 alone gives no fatal text. The transient box and the clear question share the heading
    // and list but end differently.
    EXPECT_EQ(flags.sGetFatalText(), "");
    EXPECT_EQ(flags.sGetTransientText(), "WARNING - Possibly Fatal System Flag Has Been Set:\r\n\r\n" +
                                             kBit6 + "\r\n\r\nError Code: {0xFFFFFFBF}\r\n");
    EXPECT_EQ(
        flags.sGetClearQuestionText(),
        "WARNING - Possibly Fatal System Flag Has Been Set:\r\n\r\n" + kBit6 +
            "\r\nClick 'Yes' to clear flag(s). If this message appears repeatedly after clearing the flag, "
            "please contact Customer Support.\r\n\r\nError Code: {0xFFFFFFBF}\r\n");
}

TEST_F(ToolInfoFixture, operatorQuestions) {
    TQZToolInfo info;
    setFlags(info, 0xFFFFFFBFu); // transient only
    // The queued IDNO answers the continue question, and bGetFlagAnswer keeps that answer.
    m_dialogs.pushAnswer(plat::IDNO);
    EXPECT_FALSE(info.bAskContinueWithFlags());
    EXPECT_FALSE(info.bGetFlagAnswer());
    auto shown = m_dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Continue With Flags Set?");
    EXPECT_EQ(shown[0].flags, unsigned(plat::MB_YESNO | plat::MB_ICONQUESTION));
    EXPECT_EQ(shown[0].text, "Flag(s) have been set on the tool which may mean that the tool is not fully "
                             "operational!\r\n\r\n" +
                                 kBit6 + "\r\n\r\nAre you sure you want to continue?\r\n");

    m_dialogs.clear();
    m_dialogs.pushAnswer(plat::IDYES);
    // The clear question reuses the continue caption and shows the clear question text.
    EXPECT_TRUE(info.bAskClearTransientFlags());
    EXPECT_TRUE(info.bGetFlagAnswer());
    shown = m_dialogs.shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Continue With Flags Set?");
    EXPECT_EQ(shown[0].text, info.GetDigest().GetSystemFlags().sGetClearQuestionText());

    // The answer survives a reset of the tool details.
    info.vResetToolDetails();
    EXPECT_TRUE(info.bGetFlagAnswer());

    // Fatal only: the clear question is not asked; the continue question is.
    m_dialogs.clear();
    // 0xFFFFFFDF raises only bit 5, a fatal flag. So no clear question is asked, while the
    // continue text holds the wrapped item and blank lines before the question.
    setFlags(info, 0xFFFFFFDFu);
    EXPECT_FALSE(info.bAskClearTransientFlags());
    EXPECT_TRUE(m_dialogs.shown().empty());
    m_dialogs.pushAnswer(plat::IDYES);
    EXPECT_TRUE(info.bAskContinueWithFlags());
    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_NE(m_dialogs.shown()[0].text.find("## Data memory failure. ##\r\n\r\n\r\n\r\nAre you sure"),
              std::string::npos);
}

TEST_F(ToolInfoFixture, flagWarningsShowTransientThenFatal) {
    struct Case {
        uint32_t word;
        std::vector<std::string> captions;
        std::vector<unsigned> flags;
    };
    // When both classes are raised, the transient box comes first with a warning icon, then the
    // fatal box with an error icon. 0xFFFFDFFF raises bit 13 alone and gives only the transient
    // box.
    const Case cases[] = {
        {0xFFFFFFFFu, {}, {}},
        {0xFFFFFFFEu, {"Fatal Flags Set!"}, {plat::MB_OK | plat::MB_ICONERROR}},
        {0xFFFFDFFFu, {"Transient Flags Set!"}, {plat::MB_OK | plat::MB_ICONWARNING}},
        {0x00000000u,
         {"Transient Flags Set!", "Fatal Flags Set!"},
         {plat::MB_OK | plat::MB_ICONWARNING, plat::MB_OK | plat::MB_ICONERROR}},
    };
    for (const Case& c : cases) {
        m_dialogs.clear();
        TQZToolInfo info;
        setFlags(info, c.word);
        info.vShowFlagWarnings();
        const auto shown = m_dialogs.shown();
        ASSERT_EQ(shown.size(), c.captions.size()) << plat::intToHex(c.word, 8);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].caption, c.captions[i]);
            EXPECT_EQ(shown[i].flags, c.flags[i]);
        }
    }
}

// The operator texts of each bit, written out here rather than taken from the
// implementation, so that a changed word or blank shows.
TEST_F(ToolInfoFixture, bitTextsAsTheOperatorReadsThem) {
    struct Case {
        int bit;
        const char* text;
    };
    const Case cases[] = {
        {0, "Clock crystal failure."},
        {5, "Data memory failure."},
        {6,
         "## Motor startup issue. May have been caused by low batteries in the past. ##\r\n    - FIX: Change "
         "batteries.\r\n"},
        {7, "Accelerometer communication failure."},
        {8, "Rate gyro communication failure."},
        {10, "Tool may have suffered water ingress."},
        {11, "Tool temperature has exceeded maximum."},
        {13, "## Motion detection sensor has failed. May have been caused by temporary sensor error. ##\r\n"},
        {15,
         "## Possible FLASH memory corruption. Tool may not be fully operational. Please contact customer "
         "support. ##\r\n"},
        {16, "Data Memory Failure."},
        {17, "NS Gyro Communication Failure."},
        {18, "## State backup battery may be exhausted. ##\r\n   - FIX: Clear flag and leave tool unpowered "
             "overnight. If flag is set again, battery must be replaced.\r\n"},
        {19,
         "## Real-time clock problem. ##\r\n   - FIX: Clear flag and leave tool unpowered overnight. If flag "
         "is set again, battery must be replaced.\r\n"},
        {20,
         "## Tool reset on high-power demand. May have been caused by low batteries in the past. ##\r\n   - "
         "FIX: Change batteries.\r\n   - FIX: Check power connections.\r\n"},
        {31, "Firmware fault."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(TQZSystemFlags::pGetBitText(c.bit)), c.text) << "bit " << c.bit;
        // Each bit alone, through the lists that the boxes show.
        TQZToolInfo info;
        // ~(1u << bit) clears that bit only, raising its flag alone.
        setFlags(info, ~(1u << c.bit));
        const TQZSystemFlags& flags = info.GetDigest().GetSystemFlags();
        // FATAL_MASK decides the class: a fatal text is expected wrapped in ## and CRLF, a
        // transient one verbatim.
        const bool fatal = ((TQZSystemFlags::FATAL_MASK >> c.bit) & 1u) != 0;
        EXPECT_EQ(flags.sGetFatalList(), fatal ? "## " + std::string(c.text) + " ##\r\n" : "") << c.bit;
        EXPECT_EQ(flags.sGetTransientList(), fatal ? "" : c.text) << c.bit;
    }
    // Bit 21 belongs to the transient class and has a text of its own.
    const std::string bit21 = TQZSystemFlags::pGetBitText(21);
    EXPECT_EQ(bit21.rfind("## ", 0), 0u);
    EXPECT_EQ(bit21.substr(bit21.size() - 2), "\r\n");
}

} // namespace
