// Modem status records: the status-line parsers, the pair's tests and texts.
#include <gtest/gtest.h>

#include "DeviceLibrary/Public/ModemExceptions.h"
#include "DeviceLibrary/Public/ModemState.h"
#include "Platform/Text.h"

namespace {

// Each test gets a new pair; the references bind to the objects behind the two pointers, so lines
// parsed through the pair can be read back through up and down. They are declared after modems, so
// they are initialised after it.
class ModemStateTest : public ::testing::Test {
protected:
    TModemState modems;
    TUpholeModem& up = *modems.pGetUphole();
    TDownholeModem& down = *modems.pGetDownhole();
};

// Before any status line arrives, every text getter shows "-" and the boolean queries keep their
// defaults. The link counts as on, while power and low-level flags are off.
TEST_F(ModemStateTest, freshPair_showsNothing) {
    EXPECT_EQ(modems.sGetLineState(), "-");
    EXPECT_EQ(modems.sGetTemperatures(true), "-/-");
    EXPECT_EQ(modems.sGetVoltageRatio(), "-");
    EXPECT_EQ(modems.sGetFirmwareVersions(), "-/-");
    EXPECT_EQ(modems.sGetHardwareVersions(), "-/-");
    EXPECT_EQ(modems.sGetUHSerialNumber(), "-");
    EXPECT_EQ(modems.sGetToolPower(), "-");
    // Each modem shows seven bracketed fields, uphole before the slash and downhole after it; the
    // fourth field holds two parts.
    EXPECT_EQ(modems.sGetModemDetails(), "[-][-][-][- -][-][-][-]/[-][-][-][- -][-][-][-]");
    EXPECT_TRUE(modems.bIsLinkOn());
    EXPECT_FALSE(modems.bUseModemPower());
    EXPECT_FALSE(modems.bIsToolPowered());
    EXPECT_FALSE(modems.bIsLowPowerLevel());
}

// Each case goes straight to one modem's parser. An accepted line must not throw. A rejected line
// throws EModemStatusLine, which carries the message, the field name and the whole line.
TEST_F(ModemStateTest, fieldParsersRejectBadLines) {
    struct Case {
        const char* line;
        bool uphole;
        const char* message; // empty: accepted
        const char* name;
    } cases[] = {
        {"SN\tW12-3456*", true, "", ""},
        {"SN\tX12-3456*", true, "Value Not Starting With 'W'", "SerialNumber"},
        {"SN\tW123456*", true, "Wrong Value Length", "SerialNumber"},
        {"SN\tW1234567*", true, "Dash Not Found At 4th Pos", "SerialNumber"},
        {"T\t23.5 C*", true, "", ""},
        {"T\t23.5C*", true, "Tab Or Space Not Found", "Line To Double"},
        {"T\tabc C*", true, "Convert To Float", "Line To Double"},
        {"C\t12x s*", true, "Convert To Int", "Line To Int"},
        {"A\tM 12*", true, "", ""},
        {"A\tX 12*", true, "Not 'M' or 'A'", "AttenuationType"},
        {"A\tM*", true, "Space Not Found", "Attenuation"},
        {"A\tM -3*", true, "Level Less Than 0", "AttenuationLevel"},
        {"A\tM q*", true, "Level To Int", "AttenuationLevel"},
        {"Line is LIVE*", true, "", ""},
        {"Line is BROKEN*", true, "State Value Unknown", "State"},
        {"L\tmaybe*", true, "ON or OFF Not Found", "LinkState"},
        {"MOD\tQPSK", true, "Tab Or '*'", "ModType"},
        {"o\tmaybe*", false, "Tab Or Space Not Found", "ToolPowered"},
        {"xsw\t1.2*", false, "Wrong Line Id", "Firmware"},
    };
    for (const auto& c : cases) {
        try {
            // Downhole cases use lower-case ids, matching the routing in the tests below.
            c.uphole ? up.vParseLine(c.line) : down.vParseLine(c.line);
            // Reached only when nothing was thrown, so any case that expects a message fails here.
            EXPECT_STREQ(c.message, "") << c.line;
        } catch (const EModemStatusLine& e) {
            EXPECT_STREQ(e.what(), c.message) << c.line;
            EXPECT_EQ(e.sGetName(), c.name) << c.line;
            // The exception keeps the line exactly as given, trailing '*' included.
            EXPECT_EQ(e.sGetLine(), c.line);
        }
    }
    // Accepted values survive the later rejected lines; the '*' and the unit are stripped, so
    // "23.5 C*" reads back as "23.5".
    EXPECT_EQ(up.sGetSerialNumber(), "W12-3456");
    EXPECT_EQ(up.sGetTemperature(true), "23.5");
    // "Line is LIVE*" was accepted before "BROKEN" was rejected, so a rejected state name replaces
    // the earlier state instead of leaving it.
    EXPECT_EQ(up.sGetLineState(), "UNKNOWN") << "an unknown name leaves state 7";
    // The rejected "A" lines come after "M 12", and none of them disturbs the stored manual
    // attenuation.
    EXPECT_NE(up.sGetDetails().find("[Manual 12]"), std::string::npos) << up.sGetDetails();
}

// Parsing always reads a dot as the decimal point, while the version text uses the user's
// separator.
TEST_F(ModemStateTest, numbersAreReadWithDotWhateverTheUserSeparator) {
    plat::ScopedDecimalSeparator comma(',');
    modems.vParseStatusLine("V\t24.5 V*");
    modems.vParseStatusLine("SW\t1.008*");
    EXPECT_DOUBLE_EQ(up.dGetVoltage(), 24.5);
    EXPECT_DOUBLE_EQ(up.dGetFirmware(), 1.008);
    EXPECT_EQ(up.sGetFirmwareVersion(), "1,008") << "shown with the user's separator";
}

// vParseStatusLine sends upper-case ids to the uphole modem and lower-case ids to the downhole
// one.
TEST_F(ModemStateTest, statusLinesGoToTheirModem) {
    for (const char* line :
         {"Line is LIVE*", "SW\t1.008*", "HW\t3.0*", "T\t30.0 C*", "V\t24.0 V*", "Q\t99.95 %*", "C\t30000 s*",
          "L\tON*", "MOD\tQPSK*", "sw\t1.009*", "hw\t2.0*", "t\t80.0 C*", "v\t12.0 V*", "u\t10.0 V*",
          "o\tON*", "g\t12.1 V*", "c\t30005 s*", "sn\tW98-7654*"})
        modems.vParseStatusLine(line);
    EXPECT_EQ(modems.sGetLineState(), "LIVE");
    EXPECT_TRUE(up.bIsLineLive());
    EXPECT_EQ(modems.sGetFirmwareVersions(), "1.008/1.009");
    EXPECT_EQ(modems.sGetHardwareVersions(), "3.0/2.0");
    EXPECT_EQ(modems.sGetTemperatures(true), "30.0/N/A") << "hardware 2 or less shows no temperature";
    // false gives Fahrenheit: 30.0 C times 9/5 plus 32 is 86.0; the downhole side stays N/A
    // because its hardware is 2.0.
    EXPECT_EQ(modems.sGetTemperatures(false), "86.0/N/A");
    // 99.95 is rounded to one decimal place, giving 100.0.
    EXPECT_EQ(up.sGetQuality(), "100.0 %");
    // Downhole v 12.0 against uphole V 24.0 gives 50.0 %.
    EXPECT_EQ(modems.sGetVoltageRatio(), "50.0 %");
    EXPECT_EQ(modems.sGetDHSerialNumber(), "W98-7654");
    EXPECT_EQ(up.sGetModType(), "QPSK");
    EXPECT_EQ(modems.sGetToolPower(), "On");
    EXPECT_TRUE(modems.bIsToolPowered());
    EXPECT_TRUE(modems.bIsLowPowerLevel());
    EXPECT_TRUE(modems.bUseModemPower());
    // A downhole uptime 5 s ahead of the uphole one is not flagged here, while the 20 s gap in
    // downholeResetTest is.
    EXPECT_FALSE(modems.bIsDHModemReset()) << "uptimes 30000 and 30005";
    // An unreadable "g" value passes through vParseStatusLine without throwing and clears the
    // low-power flag; 26.4 V does not set it either.
    modems.vParseStatusLine("g\tInvalid*");
    EXPECT_FALSE(modems.bIsLowPowerLevel());
    modems.vParseStatusLine("g\t26.4 V*");
    EXPECT_FALSE(modems.bIsLowPowerLevel());
    modems.vParseStatusLine("v\t30.0 V*");
    // 30.0 over 24.0 would be 125 %, but the text is capped at 99.9 %.
    EXPECT_EQ(modems.sGetVoltageRatio(), "99.9 %");
}

// The throw comes after both firmware texts are set to "Rev 1.0", and modem power stays off.
TEST_F(ModemStateTest, rev1Line_marksBothFirmwares) {
    EXPECT_THROW(modems.vParseStatusLine("*Rev 1.0*"), ERev1Modem);
    EXPECT_EQ(modems.sGetFirmwareVersions(), "Rev 1.0/Rev 1.0");
    EXPECT_FALSE(modems.bUseModemPower());
}

TEST_F(ModemStateTest, downholeResetTest) {
    modems.vParseStatusLine("C\t100 s*");
    modems.vParseStatusLine("c\t120 s*");
    EXPECT_TRUE(modems.bIsDHModemReset()) << "difference 20 against an empty store";
    // The snapshot stores the current uptimes, so the same readings no longer count as a reset.
    modems.vTakeSnapshot();
    EXPECT_FALSE(modems.bIsDHModemReset()) << "unchanged since the snapshot";
}

// Whether a line ends the status block depends on the uphole firmware: with it unset "SN" is not
// last; at 1.005 "SN" is last; at 1.0065 neither "SN" nor "+*" is; at 1.010 "+*" is; with downhole
// 1.010 "-*" is.
TEST_F(ModemStateTest, lastStatusLineRules) {
    EXPECT_FALSE(modems.bIsLastStatusLine("SN\tW12-3456*")) << "firmware unset";
    modems.vParseStatusLine("SW\t1.005*");
    EXPECT_TRUE(modems.bIsLastStatusLine("SN\tW12-3456*"));
    modems.vParseStatusLine("SW\t1.0065*");
    EXPECT_FALSE(modems.bIsLastStatusLine("SN\tW12-3456*"));
    EXPECT_FALSE(modems.bIsLastStatusLine("+*"));
    modems.vParseStatusLine("SW\t1.010*");
    EXPECT_TRUE(modems.bIsLastStatusLine("+*"));
    modems.vParseStatusLine("sw\t1.010*");
    EXPECT_TRUE(modems.bIsLastStatusLine("-*"));
}

TEST_F(ModemStateTest, unsupportedAndStatusComplete) {
    modems.vMarkUnsupported();
    EXPECT_EQ(modems.sGetLineState(), "UNSUPPORTED");
    modems.vSetStatusComplete(true);
    EXPECT_TRUE(up.bIsStatusComplete());
    EXPECT_TRUE(down.bIsStatusComplete());
    // false clears only the downhole flag; the uphole flag set just before stays true.
    modems.vSetStatusComplete(false);
    EXPECT_TRUE(up.bIsStatusComplete());
    EXPECT_FALSE(down.bIsStatusComplete());
    // An out-of-range state number such as 12 is named "UNKNOWN".
    EXPECT_EQ(TUpholeModem::sGetLineStateName(12), "UNKNOWN");
}

} // namespace
