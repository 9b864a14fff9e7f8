// The survey parameter prompts: every answer of the table with its exact
// width, the values the settings give, and the dialogue against a scripted
// link in virtual time (the wire bytes, the echo, the end prompt, prompts
// that are wrong or not numbers, values that cannot be sent).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/QZCommunicators/SurveyPrompts.h"
#include "DeviceLibrary/QZCommunicators/ToolCommands.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "support/TestSupport.h"
#include "tools/sim/MemoryLink.h"

namespace {

// Turns degrees into radians for bSetStartingAzimuth; for example, 123.4567 * DEG is expected back
// as "123457".
constexpr double DEG = 3.14159265358979323846 / 180.0;

/// The bytes on the wire, each after its complement when `complement`.
std::string onWire(const std::string& bytes, bool complement) {
    // For each byte, the complemented byte comes first and then the byte itself when `complement`
    // is set; for example, "0\x01" becomes 0xCF '0' 0xFE 0x01.
    std::string out;
    for (char c : bytes) {
        if (complement)
            out += static_cast<char>(~static_cast<uint8_t>(c));
        out += c;
    }
    return out;
}

std::string prompt(int number) {
    std::string digits = std::to_string(number);
    // Pads to three digits with leading zeros, so 17 gives "?[017]" and 301 gives "?[301]".
    digits.insert(0, 3 - digits.size(), '0');
    return "?[" + digits + "]";
}

class SurveyPromptsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the order below is needed: `scoped` takes
    // `clock`, `settings` takes the folder of `dir`, and `link` takes the address of `state`.
    SurveyPromptsTest() : scoped(clock), settings(dir.path()), link(linktest::commsLog(), &state) {
        link.bOpen();
        state.vSetDirect();
        // These values make the expected answers of later tests: latitude 49.25 gives "040750" at
        // prompt 17, preset 5 gives "008" at prompt 4 and "00900" at prompt 15, and rate 20 gives
        // "0020" at prompt 301.
        settings.OptionSettings->vSetSurveyName("Survey A");
        EXPECT_TRUE(settings.SurveySettings->bSetLatitudeText("49.25"));
        EXPECT_TRUE(settings.SurveySettings->bSetMeasurementTimePreset(5)); // 90 s, 8 flips
        settings.SurveySettings->vSetSamplingRate(20);
    }

    /// The tool puts the prompt and echoes `echo` characters.
    void toolAsks(int number, const std::string& echo) { link.feed(prompt(number) + echo); }

    // The manual clock starts at 1000 and moves only when the test moves it, so link waits run in
    // virtual time.
    plat::ManualClock clock{1000};
    plat::ScopedClock scoped;
    kvtest::TempDir dir;
    TSettingsManager settings;
    TConnectionState state;
    kvsim::MemoryLink link;
};

TEST_F(SurveyPromptsTest, everyAnswerHasItsWidth) {
    const struct {
        int prompt;
        size_t width;
    } widths[] = {{1, 32}, {2, 4},  {3, 4},  {4, 3},  {5, 2},  {6, 7},  {7, 7},  {8, 7},
                  {9, 7},  {10, 7}, {11, 7}, {12, 7}, {13, 7}, {14, 2}, {15, 5}, {16, 2},
                  {17, 6}, {18, 6}, {26, 7}, {27, 7}, {28, 7}, {29, 7}, {30, 7}, {31, 7},
                  {32, 7}, {33, 7}, {36, 7}, {37, 7}, {39, 7}, {40, 7}, {301, 4}};
    for (const auto& w : widths) {
        const std::string answer = sSurveyPromptAnswer(static_cast<uint16_t>(w.prompt), settings);
        EXPECT_EQ(answer.size(), w.width) << "prompt " << w.prompt << ": \"" << answer << "\"";
        // Prompt 1 is the name, which may hold letters and blanks, so only the other answers must
        // be all digits.
        if (w.prompt > 1) {
            EXPECT_EQ(answer.find_first_not_of("0123456789"), std::string::npos)
                << "prompt " << w.prompt << ": \"" << answer << "\"";
        }
    }
}

// All cases share one settings object and the setters run in turn, so each change stays for the
// cases after it; the cases without a setter come first and see the fixture's values.
TEST_F(SurveyPromptsTest, answersFromTheSettings) {
    struct Case {
        const char* name;
        std::function<void(TSettingsManager&)> set;
        int prompt;
        const char* answer;
    } cases[] = {
        {"the name filled with blanks", nullptr, 1, "Survey A                        "},
        {"prompt 2", nullptr, 2, "0100"},
        {"prompt 3", nullptr, 3, "0100"},
        {"the flip count of the preset", nullptr, 4, "008"},
        {"measurement time 90 s in tenths", nullptr, 15, "00900"},
        {"90 minus latitude 49.25 in thousandths", nullptr, 17, "040750"},
        {"sampling rate", nullptr, 301, "0020"},
        {"starting azimuth not set", nullptr, 18, "000000"},
        {"starting azimuth in thousandths",
         [](TSettingsManager& s) { s.SurveySettings->bSetStartingAzimuth(123.4567 * DEG); }, 18, "123457"},
        {"a negative starting azimuth is brought into 0..360",
         [](TSettingsManager& s) { s.SurveySettings->bSetStartingAzimuth(-10.0 * DEG); }, 18, "350000"},
        {"an azimuth past a full turn",
         [](TSettingsManager& s) { s.SurveySettings->bSetStartingAzimuth(720.5 * DEG); }, 18, "000500"},
        {"an azimuth that rounds to 360 is sent as 0",
         [](TSettingsManager& s) { s.SurveySettings->bSetStartingAzimuth(359.9996 * DEG); }, 18, "000000"},
        {"a name of one-byte characters beyond ASCII",
         [](TSettingsManager& s) { s.OptionSettings->vSetSurveyName("K\xC3\xBChl"); }, 1,
         "K\xFChl                            "},
    };
    // Order matters: for example, the 359.9996 degree case rounds to 360.000, which is 360000
    // thousandths, and is expected as "000000". 720.5 loses two full turns to 0.5, giving
    // "000500". -10 gains one turn to 350, giving "350000".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.set)
            c.set(settings);
        EXPECT_EQ(sSurveyPromptAnswer(static_cast<uint16_t>(c.prompt), settings), c.answer);
    }
}

TEST_F(SurveyPromptsTest, promptsOutsideTheTableAreUnexpected) {
    // The numbers lie just outside the table's edges and gaps: 19 and 25 fall between 18 and 26,
    // 34 and 38 fall in the gaps after 33 and 37, and 300 and 302 fall around 301. The end prompt
    // 99 is included too, since sSurveyPromptAnswer has no answer for it.
    for (int number : {0, 19, 25, 34, 38, 41, 99, 300, 302, 8888, 9999}) {
        try {
            sSurveyPromptAnswer(static_cast<uint16_t>(number), settings);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << "prompt " << number << " answered";
        } catch (const EQZCommUnexpectedPrompt& e) {
            EXPECT_STREQ(e.what(), "Unexpected Prompt Received") << number;
        }
    }
}

TEST_F(SurveyPromptsTest, theDialogueAgainstTheTool) {
    // With complement and prefix modes on, the start command goes out as '0' and control-A, each
    // byte after its complement.
    link.vSetOnesComplementFlag();
    link.vPrefixModeOn();
    vSendStartSurvey(&link, true);
    EXPECT_EQ(link.takeSent(), onWire(std::string("0\x01", 2), true)) << "control-A as a terminal command";

    // The tool's order: the name (sent plain), then numbers (complemented),
    // then the end prompt.
    const std::vector<int> order = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                    17, 18, 26, 27, 28, 29, 30, 31, 32, 33, 36, 37, 39, 40, 301};
    int answered = 0;
    for (int number : order) {
        const std::string answer = sSurveyPromptAnswer(static_cast<uint16_t>(number), settings);
        // The tool's echo is fed after the prompt, so bAnswerSurveyPrompt can read back what it
        // sent.
        toolAsks(number, answer);
        ASSERT_TRUE(bAnswerSurveyPrompt(&link, settings)) << number;
        // Only the name (prompt 1) goes out without complements; every number goes out byte by
        // byte after its complement.
        EXPECT_EQ(link.takeSent(), onWire(answer, number != 1)) << number;
        EXPECT_TRUE(link.bIsOnesComplementMode()) << "the transmit modes are back after prompt " << number;
        ++answered;
    }
    // The end prompt makes bAnswerSurveyPrompt return false and send nothing, which ends the loop
    // a caller would run.
    link.feed(prompt(99));
    EXPECT_FALSE(bAnswerSurveyPrompt(&link, settings)) << "the end prompt takes no answer";
    EXPECT_EQ(link.takeSent(), "");
    EXPECT_EQ(answered, static_cast<int>(order.size()));
    // No input is left, so each echo was read by the answer of its own prompt.
    EXPECT_EQ(link.pending(), 0u) << "every echo was read";

    // With false the start command is 'U' instead of control-A.
    vSendStartSurvey(&link, false);
    EXPECT_EQ(link.takeSent(), onWire("0U", true)) << "'U' starts a memory survey";
}

TEST_F(SurveyPromptsTest, promptsThatCannotBeAnsweredSendNothing) {
    struct Case {
        const char* name;
        std::string fromTool;
        std::function<void(TSettingsManager&)> set;
        // Exactly one of the two exceptions is expected; any other exception leaves the catch
        // blocks and fails the test.
        bool unexpected; ///< EQZCommUnexpectedPrompt, else the value is refused
    } cases[] = {
        {"a prompt outside the table", prompt(19), nullptr, true},
        {"the handshake prompt", prompt(300), nullptr, true},
        {"a prompt that is not a number", "?[0a1]", nullptr, true},
        {"no question mark", "[001]", nullptr, true},
        {"a latitude not set does not fit", prompt(17),
         [](TSettingsManager& s) { s.SurveySettings->vSetDefaults(); }, false},
        {"a name with a character beyond one byte", prompt(1),
         [](TSettingsManager& s) { s.OptionSettings->vSetSurveyName("Bohrloch \xCE\xA9"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.set)
            c.set(settings);
        // Complement mode is set again before each case, so the mode check below shows that a
        // refused prompt leaves the modes as they were.
        link.vSetOnesComplementFlag();
        link.feed(c.fromTool);
        bool unexpected = false, refused = false;
        try {
            bAnswerSurveyPrompt(&link, settings);
        } catch (const EQZCommUnexpectedPrompt&) {
            unexpected = true;
        } catch (const plat::EArgumentException&) {
            refused = true;
        }
        EXPECT_EQ(unexpected, c.unexpected);
        EXPECT_EQ(refused, !c.unexpected);
        EXPECT_EQ(link.takeSent(), "");
        EXPECT_TRUE(link.bIsOnesComplementMode()) << "modes unchanged";
        // Leftover prompt bytes are dropped so the next case starts on an empty input.
        link.vPurgeRx();
    }
}

TEST_F(SurveyPromptsTest, aMissingEchoIsALinkError) {
    // With no echo after the prompt, the read of the echo fails and the link error passes out to
    // the caller.
    link.feed(prompt(2)); // no echo follows
    EXPECT_THROW(bAnswerSurveyPrompt(&link, settings), ERxConn);
}

// UTF-8 is turned into one byte per code point up to U+00FF, and the result is padded with blanks
// to 32 bytes. For example, "\xC3\xA9" (é) becomes 0xE9. Longer names are kept whole, and on
// refusal the output string is left as it was.
TEST(SurveyNameBytesTest, oneBytePerCharacterOrRefused) {
    struct Case {
        const char* name;
        std::string in;
        bool ok;
        std::string bytes;
    } cases[] = {
        {"short ASCII filled to 32", "A1", true, "A1" + std::string(30, ' ')},
        {"exactly 32", std::string(32, 'x'), true, std::string(32, 'x')},
        {"longer names are whole", std::string(40, 'y'), true, std::string(40, 'y')},
        {"Latin-1 letters are one byte each", "\xC3\xA9t\xC3\xA9", true, "\xE9t\xE9" + std::string(29, ' ')},
        {"a character beyond U+00FF", "\xE2\x82\xAC", false, ""},
        {"a four-byte character", "\xF0\x9F\x98\x80", false, ""},
        {"a cut sequence", "ab\xC3", false, ""},
        {"a stray continuation byte", "a\x80", false, ""},
        {"an overlong form", "\xC0\xA1", false, ""},
    };
    for (const auto& c : cases) {
        std::string bytes = "untouched";
        EXPECT_EQ(bSurveyNameBytes(c.in, bytes), c.ok) << c.name;
        EXPECT_EQ(bytes, c.ok ? c.bytes : "untouched") << c.name;
    }
}

} // namespace
