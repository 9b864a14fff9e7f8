// The terminal dialogue at the level of prompts, against the simulated tool
// and scripted bytes, in virtual time: prompt numbers, the main prompt,
// answers with echo, the skill question, wake, abort, reset, mode
// synchronisation and survey-state reconciliation, with their wire bytes.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Packets/StatusPacket.h"
#include "DeviceLibrary/ToolState/QZState.h"
#include "DialogueTestSupport.h"
#include "Platform/Exceptions.h"

namespace {

using namespace dialoguetest;

// Worked cases: 1.2345 × 1000 = 1234.5, which rounds to 1235; 99.995 × 100 rounds to 10000, five
// digits for a width of 4, so it is refused. Any negative value is refused, even -12, which has
// three characters and fits in four.
TEST(QZCommunicatorFormatTest, parametersAreZeroPaddedAndRefusedWhenTooLong) {
    struct Case {
        const char* name;
        std::function<std::string()> format;
        const char* text; ///< nullptr: refused
    } cases[] = {
        {"int fits", [] { return sFormatIntParameter(42, 4); }, "0042"},
        {"int exactly the width", [] { return sFormatIntParameter(9999, 4); }, "9999"},
        {"int zero", [] { return sFormatIntParameter(0, 3); }, "000"},
        {"int too long", [] { return sFormatIntParameter(12345, 4); }, nullptr},
        {"negative int: the sign counts", [] { return sFormatIntParameter(-1, 4); }, nullptr},
        {"negative int within width", [] { return sFormatIntParameter(-12, 4); }, nullptr},
        {"float scaled and rounded half away", [] { return sFormatFloatParameter(1.2345, 1000, 4); }, "1235"},
        {"float rounds down", [] { return sFormatFloatParameter(38.4, 1, 3); }, "038"},
        {"float latitude complement", [] { return sFormatFloatParameter(90 - 51.57, 1000, 6); }, "038430"},
        {"float rounding carries over the width", [] { return sFormatFloatParameter(99.995, 100, 4); },
         nullptr},
        {"float negative", [] { return sFormatFloatParameter(-1.0, 1, 3); }, nullptr},
    };
    // Cases with a text compare the result. The others must throw, with a message that begins with
    // the fixed prefix; rfind with position 0 tests only that prefix.
    for (const auto& c : cases) {
        if (c.text) {
            EXPECT_EQ(c.format(), c.text) << c.name;
            continue;
        }
        try {
            const std::string got = c.format();
            ADD_FAILURE() << c.name << ": not refused, gave " << got;
        } catch (const plat::EArgumentOutOfRangeException& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Parameter too large. Must be less than ", 0), 0u)
                << c.name;
        }
    }
    // The full message names the width and the refused value.
    try {
        sFormatIntParameter(12345, 4);
        ADD_FAILURE() << "12345 in 4 digits";
    } catch (const plat::EArgumentOutOfRangeException& e) {
        EXPECT_STREQ(e.what(), "Parameter too large. Must be less than 4 digits long: 12345");
    }
}

using QZCommunicatorTest = DialogueTest;

// leftOver counts bytes still queued: when a non-digit ends the number early, the ']' stays
// unread.
TEST_F(QZCommunicatorTest, promptNumbers) {
    struct Case {
        const char* name;
        std::string bytes;
        bool expectQuestion;
        uint16_t number;
        size_t leftOver; ///< bytes still unread afterwards
    } cases[] = {
        {"question prompt", "?[901]", true, 901, 0},
        {"main prompt after a line break", "\r\n?[000]", true, 0, 0},
        {"stray bytes before the question", "xx>\r\n?[202]", true, 202, 0},
        {"no question expected", "[203]", false, 203, 0},
        {"not digits: closing bracket left unread", "?[9x1]", true, QZ_PROMPT_NOT_A_NUMBER, 1},
        {"leading blank is no number", "?[ 12]", true, QZ_PROMPT_NOT_A_NUMBER, 1},
        {"sign is no number", "?[-12]", true, QZ_PROMPT_NOT_A_NUMBER, 1},
        {"hex is no number", "?[1F2]", true, QZ_PROMPT_NOT_A_NUMBER, 1},
        {"hex prefix is no number", "?[$12]", true, QZ_PROMPT_NOT_A_NUMBER, 1},
        {"missing closing bracket is ignored", "?[906", true, 906, 0},
        {"no question mark within a unit", "[901]", true, QZ_PROMPT_NO_QUESTION, 0},
    };
    for (const auto& c : cases) {
        Bench b;
        b.link.feed(c.bytes);
        // The clock is virtual, so the elapsed time measures the reader's own waits without real
        // delay.
        const int64_t start = clock.nowMs();
        EXPECT_EQ(iReadPromptNumber(b.comm(), c.expectQuestion), c.number) << c.name;
        EXPECT_EQ(b.link.pending(), c.leftOver) << c.name;
        // Without a '?', the reader must give up at once rather than wait for a '[' that came with
        // the unit.
        if (c.number == QZ_PROMPT_NO_QUESTION) {
            EXPECT_LT(clock.nowMs() - start, 10300) << c.name << ": no wait for '[' after the unit";
        }
    }
}

// A prompt cut short surfaces as ERxConn. A pending cancel surfaces as EConnCancelOverride, not as
// a missing question.
TEST_F(QZCommunicatorTest, promptNumber_partsThatDoNotComePassAsLinkErrors) {
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"no opening bracket", "?"},
        {"two digits only", "?[90"},
    };
    for (const auto& c : cases) {
        Bench b;
        b.link.feed(c.bytes);
        EXPECT_THROW(iReadPromptNumber(b.comm(), true), ERxConn) << c.name;
    }
    Bench b;
    b.state.vSetCancel();
    EXPECT_THROW(iReadPromptNumber(b.comm(), true), EConnCancelOverride) << "a cancel is no missing question";
}

TEST_F(QZCommunicatorTest, mainPrompt) {
    struct Case {
        const char* name;
        std::string bytes;
        bool atMain;
    } cases[] = {
        {"line break then [000]", ">\r\n[000]", true},
        {"stray bytes before '>'", "~~>[000]", true},
        {"another prompt", ">[001]", false},
        {"no bracket at all", ">\r\n000]", false},
    };
    for (const auto& c : cases) {
        Bench b;
        b.link.feed(c.bytes);
        EXPECT_EQ(bIsAtMainPrompt(b.comm()), c.atMain) << c.name;
        // Every case, matched or not, consumes all fed bytes.
        EXPECT_EQ(b.link.pending(), 0u) << c.name;
    }
    Bench b;
    // After '>', six line-break bytes plus "[000" make ten characters before ']', which exceeds
    // the nine allowed, so the read throws.
    b.link.feed(">\r\n\r\n\r\n[000]");
    EXPECT_THROW(bIsAtMainPrompt(b.comm()), ERxCharNotFound) << "more than nine characters before ']'";
    Bench silent;
    EXPECT_THROW(bIsAtMainPrompt(silent.comm()), ENoResponse);
}

TEST_F(QZCommunicatorTest, answerPrompt_againstTheTool) {
    // Control-C brings prompt 902; each case answers it in both sending modes.
    // clang-format off
    struct Case {
        const char* name;
        kvsim::Fault fault;
        uint16_t wanted;
        bool answered;
        std::vector<Seg> sent;
    } cases[] = {
        {"the expected prompt",                 kvsim::Fault::None,            902, true,  {cmd(3, 0), text("M")}},
        {"another prompt is left with one '!'", kvsim::Fault::WrongPrompt,     902, false, {cmd(3, 0), text("!")}},
        {"a prompt that is no number is left",  kvsim::Fault::PromptNotNumber, 902, false, {cmd(3, 0), text("!")}},
        {"stray bytes before the prompt",       kvsim::Fault::Noise,           902, true,  {cmd(3, 0), text("M")}},
    };
    // clang-format on
    for (const Modes& m : {kBothOn, kPrefixOnly}) {
        for (const auto& c : cases) {
            const std::string ctx = std::string(c.name) + " (" + m.name() + ")";
            Bench b(m);
            // Under the WrongPrompt fault, the simulator answers with prompt 906 instead of 902.
            b.configure([](kvsim::ToolSimConfig& k) { k.wrongPromptNumber = 906; });
            b.tool.setFault(c.fault, 1);
            // Control-C (3) is sent first so the tool shows prompt 902.
            b.link.vTxCommand(3, ckTerminal);
            EXPECT_EQ(bAnswerPrompt(b.comm(), c.wanted, "M", true), c.answered) << ctx;
            if (c.answered) {
                EXPECT_TRUE(bIsAtMainPrompt(b.comm())) << ctx;
            }
            // Bytes are compared after wire() encodes them for the mode. On a wrong or unreadable
            // prompt, a single '!' goes out in place of the answer.
            EXPECT_EQ(shown(b.link.takeSent()), shown(wire(c.sent, m))) << ctx;
            EXPECT_EQ(b.link.pending(), 0u) << ctx << ": echo and prompt read";
            // The tool records the "M" flag only when the answer reached the right prompt.
            EXPECT_EQ(b.tool.terminalRecord().clearedFlags, c.answered ? "M" : "") << ctx;
        }
    }
}

TEST_F(QZCommunicatorTest, skillQuestion_answeredWithTheFormulaThenThePromptItself) {
    // With the simulator's operands 47 and 3: 47 × 7 + 3 × 3 = 338, sent as "338\r" before the
    // clock text.
    const auto formula = [](int a, int b) { return (a * 7 + b * 3) % 1000; };
    ScopedSkillFormula installed([&](int32_t a, int32_t b) { return std::optional<int32_t>(formula(a, b)); });
    Bench b;
    b.configure([&](kvsim::ToolSimConfig& k) {
        k.skillQuestions = 1;
        k.skillFirst = 47;
        k.skillSecond = 3;
        k.skillFormula = formula;
    });
    b.link.vTxCommand('s', ckTerminal);
    EXPECT_TRUE(bAnswerPrompt(b.comm(), 901, "23-11-14 22:13:20", true));
    EXPECT_EQ(shown(b.link.takeSent()),
              shown(wire({cmd('s', 0), text("338\r"), text("23-11-14 22:13:20")}, kBothOn)));
    EXPECT_EQ(b.tool.terminalRecord().skillAnswersRight, 1);
    EXPECT_EQ(b.tool.terminalRecord().clockTexts, std::vector<std::string>{"23-11-14 22:13:20"});
}

// With no formula installed, the question is declined: only '!' is sent, no time text follows, and
// an error is logged.
TEST_F(QZCommunicatorTest, skillQuestion_withoutAFormulaIsDeclinedAndThePromptLeft) {
    linktest::LogWatch software(linktest::softwareLog());
    Bench b;
    b.configure([](kvsim::ToolSimConfig& k) {
        k.skillQuestions = 1;
        k.skillFormula = [](int a, int b) { return a + b; };
    });
    b.link.vTxCommand('s', ckTerminal);
    EXPECT_FALSE(bAnswerPrompt(b.comm(), 901, "23-11-14 22:13:20", true));
    EXPECT_EQ(shown(b.link.takeSent()), shown(wire({cmd('s', 0), text("!")}, kBothOn)))
        << "no answer, no time: only the '!' that leaves";
    EXPECT_TRUE(b.tool.terminalRecord().clockTexts.empty());
    EXPECT_TRUE(software.waitFor(":Erro:Tool asked the skill question; no answer formula is configured"));
}

// The communicator adds the operands while the tool multiplies them, so the zero-padded answer
// "050" is counted wrong and '!' leaves the prompt.
TEST_F(QZCommunicatorTest, skillQuestion_aWrongAnswerLeavesThePrompt) {
    ScopedSkillFormula installed([](int32_t a, int32_t b) { return std::optional<int32_t>(a + b); });
    Bench b;
    b.configure([](kvsim::ToolSimConfig& k) {
        k.skillQuestions = 1;
        k.skillFormula = [](int a, int b) { return a * b; };
    });
    b.link.vTxCommand('s', ckTerminal);
    EXPECT_FALSE(bAnswerPrompt(b.comm(), 901, "23-11-14 22:13:20", true));
    EXPECT_EQ(shown(b.link.takeSent()), shown(wire({cmd('s', 0), text("050\r"), text("!")}, kBothOn)));
    EXPECT_EQ(b.tool.terminalRecord().skillAnswersWrong, 1);
    EXPECT_TRUE(b.tool.terminalRecord().clockTexts.empty());
    EXPECT_EQ(b.link.pending(), 0u);
}

// The question is parsed before anything is sent, so operands that are not numbers stop the reply
// with nothing on the wire.
TEST_F(QZCommunicatorTest, skillQuestion_refusedWithoutSendingWhenTheOperandsAreNoNumbers) {
    ScopedSkillFormula installed([](int32_t a, int32_t b) { return std::optional<int32_t>(a + b); });
    struct Case {
        const char* name;
        std::string question;
    } cases[] = {{"first operand", "(4x,3)"}, {"second operand", "(47,-)"}};
    for (const auto& c : cases) {
        Bench b;
        b.link.feed(c.question);
        EXPECT_FALSE(bAnswerSkillQuestion(b.comm())) << c.name;
        EXPECT_EQ(b.link.takeSent(), "") << c.name;
    }
    Bench b;
    // This replaces the scoped formula; an answer of 1000 needs four digits, so nothing is sent.
    vSetSkillAnswerFormula([](int32_t, int32_t) { return std::optional<int32_t>(1000); });
    b.link.feed("(47,3)");
    EXPECT_FALSE(bAnswerSkillQuestion(b.comm())) << "an answer of four digits is not sent";
    EXPECT_EQ(b.link.takeSent(), "");
}

// The same two bytes go out in both modes, and the mode flags are left unchanged.
TEST_F(QZCommunicatorTest, wake) {
    for (const Modes& m : {kBothOn, kPrefixOnly}) {
        Bench b(m);
        b.link.vTerminalModeOff();
        const std::string before = b.flags();
        EXPECT_TRUE(bWakeTool(b.comm())) << m.name();
        EXPECT_EQ(b.link.takeSent(), "\xF2\r") << m.name() << ": always complemented";
        EXPECT_EQ(b.flags(), before) << m.name();
    }
    Bench silent;
    silent.tool.setFault(kvsim::Fault::Silent);
    // Against a silent tool, the wake fails only after at least 5000 ms of virtual time.
    const int64_t start = clock.nowMs();
    EXPECT_FALSE(bWakeTool(silent.comm()));
    EXPECT_GE(clock.nowMs() - start, 5000);
    EXPECT_LT(clock.nowMs() - start, 5300);
}

TEST_F(QZCommunicatorTest, abortToPrompt) {
    struct Case {
        const char* name;
        Modes modes;
        bool silent;
        bool result;
        int aborts;
    } cases[] = {
        {"answered", kBothOn, false, true, 1},
        {"answered without prefixes", kComplementOnly, false, true, 1},
        {"silent tool: four tries", kBothOn, true, false, 4},
    };
    for (const auto& c : cases) {
        Bench b(c.modes);
        b.link.vTerminalModeOff();
        b.tool.setFault(c.silent ? kvsim::Fault::Silent : kvsim::Fault::None);
        const std::string before = b.flags();
        EXPECT_EQ(bAbortToPrompt(b.comm()), c.result) << c.name;
        std::string expected;
        for (int i = 0; i < c.aborts; ++i)
            expected += wire({cmd('!', 2)}, {c.modes.prefix, true});
        EXPECT_EQ(shown(b.link.takeSent()), shown(expected)) << c.name;
        // Any switch made for the abort is undone, so the flags end as they began.
        EXPECT_EQ(b.flags(), before) << c.name << ": flags restored";
    }
}

TEST_F(QZCommunicatorTest, resetToTerminalMode) {
    for (const Modes& m : {kBothOn, kComplementOnly}) {
        Bench b(m);
        b.configure([](kvsim::ToolSimConfig& k) { k.atTerminal = false; });
        b.link.vTerminalModeOff();
        const int64_t start = clock.nowMs();
        EXPECT_TRUE(bResetToTerminalMode(b.comm())) << m.name();
        // The reset must include a pause of at least 1000 ms between its flushes.
        EXPECT_GE(clock.nowMs() - start, 1000) << m.name() << ": the pause between the flushes";
        EXPECT_EQ(shown(b.link.takeSent()), shown(wire({cmd('!', 2), cmd('r', 0)}, m))) << m.name();
        EXPECT_TRUE(b.link.bIsTerminalMode()) << m.name();
        EXPECT_TRUE(b.tool.config().atTerminal) << m.name();
        EXPECT_EQ(b.link.pending(), 0u) << m.name();
    }
    // The reset itself, as the tool sees it with both modes on.
    EXPECT_EQ(wire({cmd('r', 0)}, kBothOn), "\xCF"
                                            "0\x8Dr");
    Bench silent;
    silent.tool.setFault(kvsim::Fault::Silent);
    // A silent tool makes the main-prompt read throw ENoResponse, which passes out of the reset.
    EXPECT_THROW(bResetToTerminalMode(silent.comm()), ENoResponse)
        << "the main prompt read passes its failure";
}

// Starting with the link in both modes, the expected wire bytes depend on which modes the tool
// lacks. When the tool is away from its terminal, a pause of at least 20 ms is also required.
TEST_F(QZCommunicatorTest, syncCommModes_switchesOnWhatTheToolLacks) {
    struct Case {
        const char* name;
        bool toolPrefix, toolComplement, atTerminal;
        std::string wire;
        int64_t pauseMs;
    } cases[] = {
        {"both off at the terminal", false, false, true, "[\x84{", 0},
        {"prefix off", false, true, true, "\x84{", 0},
        {"complement off", true, false, true, "[[", 0},
        {"both on", true, true, true, "", 0},
        {"both off away from the terminal", false, false, false, "[\x84{", 20},
    };
    for (const auto& c : cases) {
        Bench b(kBothOn);
        b.configure([&](kvsim::ToolSimConfig& k) {
            k.expectsPrefix = c.toolPrefix;
            k.expectsComplement = c.toolComplement;
            k.atTerminal = c.atTerminal;
        });
        if (!c.atTerminal)
            b.link.vTerminalModeOff();
        TStatusPacket status;
        ASSERT_TRUE(status.bGetPacket(b.comm(), 1)) << c.name;
        // Drops the status request's bytes so that only the synchronising bytes are compared.
        b.link.takeSent();
        const int64_t start = clock.nowMs();
        EXPECT_TRUE(bSyncCommModes(b.comm(), status)) << c.name;
        EXPECT_EQ(shown(b.link.takeSent()), shown(c.wire)) << c.name;
        if (c.pauseMs) {
            EXPECT_GE(clock.nowMs() - start, c.pauseMs) << c.name;
        }
        // Afterwards the link and the tool both use prefix and complement, the tool saw no
        // complement errors, and a new status packet reports them in sync.
        EXPECT_TRUE(b.link.bIsPrefixMode() && b.link.bIsOnesComplementMode()) << c.name;
        EXPECT_TRUE(b.tool.config().expectsPrefix && b.tool.config().expectsComplement) << c.name;
        EXPECT_EQ(b.tool.complementErrors(), 0) << c.name;
        TStatusPacket again;
        ASSERT_TRUE(again.bGetPacket(b.comm(), 1)) << c.name;
        EXPECT_TRUE(again.bIsSynchronized()) << c.name;
    }
}

// A tool away from its terminal with no survey running gets an abort and returns to its terminal.
// A tool at its terminal ends any survey the state still thinks is running.
TEST_F(QZCommunicatorTest, reconcileSurveyState) {
    struct Case {
        const char* name;
        bool toolAtTerminal;
        bool surveying;
        bool abortSent;
        bool surveyAfter;
    } cases[] = {
        {"tool away, no survey: sent back to its terminal", false, false, true, false},
        {"tool away, survey running: left alone", false, true, false, true},
        {"tool at terminal, survey thought running: survey ended", true, true, false, false},
        {"tool at terminal, no survey: nothing", true, false, false, false},
    };
    for (const auto& c : cases) {
        Bench b(kPrefixOnly);
        b.configure([&](kvsim::ToolSimConfig& k) {
            k.atTerminal = c.toolAtTerminal;
            k.expectsComplement = true; // the tool's reception; the link sends plain
        });
        if (!c.toolAtTerminal)
            b.link.vTerminalModeOff();
        TStatusPacket status;
        ASSERT_TRUE(status.bGetPacket(b.comm(), 1)) << c.name;
        b.link.takeSent();
        TQZState state;
        if (c.surveying)
            state.vStartSurvey(true);
        const std::string before = b.flags();
        EXPECT_TRUE(bReconcileSurveyState(b.comm(), status, state)) << c.name;
        // When sent, the abort is expected in its both-modes encoding, and flags are restored
        // afterwards.
        EXPECT_EQ(shown(b.link.takeSent()), shown(c.abortSent ? wire({cmd('!', 2)}, kBothOn) : "")) << c.name;
        EXPECT_EQ(state.bIsSurveyRunning(), c.surveyAfter) << c.name;
        EXPECT_EQ(b.flags(), before) << c.name;
        if (c.abortSent) {
            EXPECT_TRUE(b.tool.config().atTerminal) << c.name;
        }
    }
}

} // namespace
