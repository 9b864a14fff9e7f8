/*
 * Checks how TLogFileLine turns one log entry into the text written to a log file, with a UTC time
 * zone and a manual clock fixed for every test. Each line takes its date and seconds from the
 * clock's Unix time and its milliseconds from the tick counter. The tests cover level lines, whose
 * time, line-number and source-name field is padded so the tag starts at column 52, as well as
 * labelled lines, raw lines, the empty line and the table of level tags.
 */
#include <gtest/gtest.h>

#include "DeviceLibrary/Logging/LogFileLine.h"
#include "support/TestSupport.h"
#include "Platform/Clock.h"

namespace {

// 21 July 2022 14:03:07.999 UTC; the tick counter shows 46. The line must
// carry the tick's 046, never the clock's 999, and second 07.
constexpr int64_t TICK_MS = 1000046;
constexpr int64_t UNIX_MS = 1658412187999LL;

// Pads with spaces up to width bytes, which is where the tag starts in a level line. A string
// already at or past the width comes back unchanged.
std::string padded(std::string s, size_t width = 52) {
    if (s.size() < width)
        s.append(width - s.size(), ' ');
    return s;
}

// Members are built in declaration order, so the time zone is set and m_clock exists before
// m_scoped takes it. They are torn down in the reverse order.
class LogFileLineTest : public ::testing::Test {
protected:
    kvtest::ScopedTimeZone m_zone{"UTC"};
    plat::ManualClock m_clock{TICK_MS, UNIX_MS};
    plat::ScopedClock m_scoped{m_clock};
};

TEST_F(LogFileLineTest, WarningLineMatchesTheReferenceLayout) {
    const TLogFileLine line("Log Level Changed: :Debu:", "LogFile", llWarning, 279);
    // The time field "22/07/21 14:03:07.046#" is 22 characters and "(00279)LogFile" brings it to
    // 36, so 16 spaces pad it to 52.
    EXPECT_EQ(line.sFormat(),
              padded("22/07/21 14:03:07.046#(00279)LogFile") + ":Warn:Log Level Changed: :Debu:\r\n");
    EXPECT_EQ(line.sFormat().find(":Warn:"), 52u);
}

TEST_F(LogFileLineTest, LevelLinesShowNumberBareNameAndTag) {
    struct Case {
        const char* source;
        int32_t sourceLine;
        TLogLevel kind;
        const char* expectedPrefix; // after the 22-character time field
        const char* tag;
    };
    // Line numbers are zero-padded to five digits, and wider ones are shown whole. The name is
    // what follows the last slash or backslash, without its extension, cut to 21 characters (as in
    // "ThisSourceFileNameIsT"). llLine and the unknown kind 42 get a bare ":" tag.
    const Case cases[] = {
        {"Actions\\SurveyActions\\AccelDataAction.cpp", 7, llError, "(00007)AccelDataAction", ":Erro:"},
        {"/home/dev/src/DeviceLibrary/Logging/LogFile.cpp", 279, llWarning, "(00279)LogFile", ":Warn:"},
        {"C:\\src/mixed\\Folders/Info.cpp", 10000, llInfo, "(10000)Info", ":Info:"},
        {"Verbose.h", 123456, llVerbose, "(123456)Verbose", ":Verb:"},
        {"Debug", 0, llDebug, "(00000)Debug", ":Debu:"},
        {"ThisSourceFileNameIsTooLong.cpp", 99999, llAll, "(99999)ThisSourceFileNameIsT", ":All!:"},
        {"TwentyOneCharsExactly.cpp", 1, llLine, "(00001)TwentyOneCharsExactly", ":"},
        {"Odd.cpp", 1, 42, "(00001)Odd", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const TLogFileLine line("text", c.source, c.kind, c.sourceLine);
        EXPECT_EQ(line.sFormat(),
                  padded(std::string("22/07/21 14:03:07.046#") + c.expectedPrefix) + c.tag + "text\r\n");
    }
}

TEST_F(LogFileLineTest, LongLineNumberAndLongNameRunPastColumn52) {
    const TLogFileLine line("t", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.cpp", llError, 2147483647);
    // The field is 22 + 12 for "(2147483647)" + 21 for the cut name, which is 55 characters.
    // Nothing is padded and the tag starts at 55.
    EXPECT_EQ(line.sFormat(), "22/07/21 14:03:07.046#(2147483647)ABCDEFGHIJKLMNOPQRSTU:Erro:t\r\n");
}

TEST_F(LogFileLineTest, MillisecondFieldHasThreeDigits) {
    struct Case {
        uint32_t ms;
        const char* shown;
    };
    for (const Case& c : {Case{0, ".000#"}, Case{5, ".005#"}, Case{45, ".045#"}, Case{999, ".999#"}}) {
        TLogFileLine line("x", "a.cpp", llInfo, 1);
        line.uMilliseconds = c.ms;
        // Offset 17 is the '.' after the 17-character date and seconds, so these five characters
        // are the point, three digits and '#'.
        EXPECT_EQ(line.sFormat().substr(17, 5), c.shown) << c.ms;
    }
    // Made from the tick counter at the time the line is made.
    m_clock.advance(959); // tick ...005
    // 1000046 + 959 = 1001005, and only its last three digits show.
    EXPECT_EQ(TLogFileLine("x", "a.cpp", llInfo, 1).uMilliseconds, 5u);
}

TEST_F(LogFileLineTest, LabelledLinesDropTheLabelsFirstCharacterAndHaveNoTag) {
    struct Case {
        const char* label;
        const char* shown;
    };
    // The first character is dropped and at most 28 are kept. 22 + 28 is 50, so a labelled line is
    // always padded to 52, and the text follows with no tag.
    const Case cases[] = {
        {"TD2XXConn::iRxInput", "D2XXConn::iRxInput"},
        {"SND>>: ", "ND>>: "},
        {"", ""},
        {"T", ""},
        // 28 characters shown at most.
        {"TSerialConnection::iRxInputWithAVeryLongName", "SerialConnection::iRxInputWi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TLogFileLine line("payload", c.label);
        EXPECT_EQ(line.iSourceLine, TLogFileLine::LABELLED_LINE);
        EXPECT_EQ(line.kind, llLine);
        EXPECT_EQ(line.sFormat(), padded(std::string("22/07/21 14:03:07.046#") + c.shown) + "payload\r\n");
    }
}

TEST_F(LogFileLineTest, RawLinesAreTheTextAloneWithoutTime) {
    // A raw line has no time and no tag. Its time and milliseconds stay zero.
    const TLogFileLine line("0A1B2C");
    EXPECT_EQ(line.iSourceLine, TLogFileLine::RAW_LINE);
    EXPECT_EQ(line.kind, llLine);
    EXPECT_EQ(line.dtTime, 0.0);
    EXPECT_EQ(line.uMilliseconds, 0u);
    EXPECT_EQ(line.sFormat(), "0A1B2C\r\n");
    EXPECT_EQ(TLogFileLine("").sFormat(), "\r\n");
}

TEST_F(LogFileLineTest, EmptyLineIsKindSeven) {
    const TLogFileLine line;
    EXPECT_TRUE(line.bIsEmptyLine());
    EXPECT_EQ(line.kind, llEmpty);
    EXPECT_EQ(line.iSourceLine, 0);
}

TEST_F(LogFileLineTest, WidthsCountCharactersNotBytes) {
    // "Größe" is five characters in seven bytes: the padding still ends at
    // character 52, and a cut never splits a character.
    const std::string line = TLogFileLine("t", "Größe.cpp", llInfo, 1).sFormat();
    // 22 + 7 + 5 characters make 34, so 18 spaces follow even though "Größe" takes 7 bytes.
    EXPECT_EQ(line, "22/07/21 14:03:07.046#(00001)Größe" + std::string(52 - 34, ' ') + ":Info:t\r\n");

    const std::string name = "\xC3\x84" + std::string(20, 'a') + "\xC3\x96" + "b.cpp"; // Ä + 20 a + Ö + b
    // Ä and 20 'a' are already 21 characters, so Ö is dropped whole rather than cut in half. The
    // field is 50 characters and gets 2 spaces.
    const std::string cut = TLogFileLine("t", name, llInfo, 1).sFormat();
    EXPECT_EQ(cut, "22/07/21 14:03:07.046#(00001)\xC3\x84" + std::string(20, 'a') + std::string(2, ' ') +
                       ":Info:t\r\n");
}

// Kinds 0 to 5 have named tags, and 6, 7 and any larger value get ":".
TEST(LogLevelTag, TagsOfEveryKind) {
    EXPECT_EQ(sLogLevelTag(0), ":Erro:");
    EXPECT_EQ(sLogLevelTag(1), ":Warn:");
    EXPECT_EQ(sLogLevelTag(2), ":Info:");
    EXPECT_EQ(sLogLevelTag(3), ":Verb:");
    EXPECT_EQ(sLogLevelTag(4), ":Debu:");
    EXPECT_EQ(sLogLevelTag(5), ":All!:");
    EXPECT_EQ(sLogLevelTag(6), ":");
    EXPECT_EQ(sLogLevelTag(7), ":");
    EXPECT_EQ(sLogLevelTag(0xFFFF), ":");
}

} // namespace
