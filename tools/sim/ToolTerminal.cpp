// The simulated tool's terminal dialogue: numbered prompts with echoed
// answers, the terminal commands (calibration read and upload, flag and
// memory clears, clock, survey-name query, tool log) and the survey command
// values, with the dialogue's faults. Part of ToolSim (see ToolSim.h for the
// command table).

#include <cstdio>
#include <ctime>
#include <utility>

#include "Platform/Text.h"
#include "tools/sim/SimPackets.h"
#include "tools/sim/ToolSim.h"

namespace kvsim {

namespace {

// ASCII control codes the terminal commands are keyed on: ctrl-C is 3, ctrl-L 12 and ctrl-V 22.
constexpr uint8_t CTRL_C = 3;
constexpr uint8_t CTRL_L = 12;
constexpr uint8_t CTRL_V = 22;
// Bytes in a calibration record. The upload reads exactly this many raw bytes, and calibration()
// uses a configured record only when it has this size.
constexpr size_t RECORD_SIZE = 3280;
constexpr size_t SURVEY_NAME_WIDTH = 32;
// Characters in a "yy-mm-dd hh:nn:ss" time, which is the width of the answer to prompt 901.
constexpr size_t TIME_WIDTH = 17;
constexpr size_t OVERLONG_LINE = 3500;
/// Hex characters on one line of the calibration text.
constexpr size_t HEX_PER_LINE = 64;

// Strips trailing blanks and NULs so a padded survey name compares equal to its stored form: "AB"
// followed by spaces or NULs gives "AB", and an all-blank name gives an empty string.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

/// Seconds since 1970 of "yy-mm-dd hh:nn:ss" read as UTC (years 2000 on);
/// -1 when it does not read.
int64_t unixOfToolTime(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // A length other than 17, or a field that does not read as a number, gives -1, and the tool's
    // clock then stays as it was.
    if (text.size() != TIME_WIDTH ||
        std::sscanf(text.c_str(), "%2d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) != 6)
        return -1;
    std::tm t{};
    // tm_year counts from 1900, so adding 100 puts the two-digit year in the 2000s: a year of 23
    // becomes 123.
    t.tm_year = 100 + y;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // timegm reads the fields as UTC, so the result does not depend on the local time zone.
    return static_cast<int64_t>(timegm(&t));
}

} // namespace

// ------------------------------------------------------------ calibration

std::string ToolSim::calibrationText(const std::vector<uint8_t>& record) {
    // The text begins with a line break; the program skips up to the first
    // line feed. A pair starting with CR is skipped, so lines keep an even
    // number of hex characters.
    std::string text = "\r\n";
    // Adler-32 sums: A starts at 1 and B at 0, and both are kept below 65521. calibrationChecksum
    // computes the same pair.
    uint32_t a = 1, b = 0;
    for (size_t i = 0; i < record.size(); ++i) {
        text += plat::intToHex(record[i], 2);
        a = (a + record[i]) % 65521;
        b = (b + a) % 65521;
        // A line break follows every 32 bytes (64 hex characters). A 3280-byte record gives 102
        // full lines and a last line of 32 characters before the ":AAAABBBB" line.
        if ((i + 1) * 2 % HEX_PER_LINE == 0)
            text += "\r\n";
    }
    text += ":" + plat::intToHex(a, 4) + plat::intToHex(b, 4) + "\r\n";
    return text;
}

int32_t ToolSim::calibrationChecksum(const std::vector<uint8_t>& record) {
    uint32_t a = 1, b = 0;
    for (uint8_t byte : record) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    // A goes in the high half and B in the low half. A record {1, 2} gives A 4 and B 6, so
    // 0x00040006; an empty record gives 65536.
    return static_cast<int32_t>(a << 16 | b);
}

std::vector<uint8_t> ToolSim::calibration() {
    const ToolSimConfig c = config();
    // A configured record of any other length, empty included, is ignored in favour of the test
    // calibration built from the serial.
    if (c.calibration.size() == RECORD_SIZE)
        return c.calibration;
    const CALIBRATION_DATA record = makeTestCalibration(c.serial);
    return std::vector<uint8_t>(record.data(), record.data() + CALIBRATION_DATA::SIZE);
}

// ------------------------------------------------------------ input

TerminalRecord ToolSim::terminalRecord() {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_record;
}

void ToolSim::record(const std::function<void(TerminalRecord&)>& change) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    change(m_record);
}

void ToolSim::expectInput(Input input) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Any text the caller left in the input is dropped, so typing starts from the first character.
    // The new input replaces one still waiting.
    input.text.clear();
    m_input = std::move(input);
}

bool ToolSim::takeInput(uint8_t b) {
    // The echo, the leave and the done callback are captured under the lock and run after it is
    // released, in the order echo, main prompt, done. This way the last character's echo goes out
    // before anything done sends, and done can arm the next input without it being reset
    // afterwards.
    Input finished;
    bool echo = false;
    bool leave = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_input)
            return false;
        if (m_input->bang == Input::Bang::WaitForLeave) {
            // Everything but the '!' that leaves is ignored.
            if (b != '!')
                return true;
            leave = true;
            m_input.reset();
            ++m_record.aborts;
        } else if (b == '!' && m_input->text.empty() && m_input->bang != Input::Bang::Text) {
            leave = m_input->bang == Input::Bang::MainPrompt;
            m_input.reset();
            if (leave)
                ++m_record.aborts;
        } else {
            m_input->text += static_cast<char>(b);
            // Raw input is never echoed, whatever echo says.
            echo = m_input->echo && !m_input->raw;
            // The input ends as soon as width characters are in, e.g. the four characters "050\r"
            // of a skill answer.
            if (m_input->text.size() >= m_input->width) {
                finished = std::move(*m_input);
                m_input.reset();
            }
        }
    }
    if (echo)
        send(std::string(1, static_cast<char>(b)));
    if (leave)
        sendMainPrompt();
    if (finished.done)
        finished.done(*this, finished.text);
    return true;
}

Fault ToolSim::takeFault(std::initializer_list<Fault> kinds) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (Fault k : kinds) {
        if (m_fault == k) {
            // A count of 0 keeps the fault until it is cleared. With a count of 2, the second
            // matching call returns the fault and clears it. A fault not among kinds is left
            // untouched.
            if (m_faultCount > 0 && --m_faultCount == 0)
                m_fault = Fault::None;
            return k;
        }
    }
    return Fault::None;
}

std::string ToolSim::noise() {
    // Each call uses up one count of the noise fault, so the noise before each prompt and before
    // each '>' consumes a count on its own.
    return takeFault({Fault::Noise}) == Fault::Noise ? std::string("\x01#~\x7F\xFF noise ", 13)
                                                     : std::string();
}

void ToolSim::sendMainPrompt() {
    send(noise() + ">\r\n[000]");
}

void ToolSim::showPrompt(uint16_t number, Input answer, uint32_t delayMs) {
    bool skill = false;
    ToolSimConfig c = config();
    // The decrement is written back first. With skillQuestions 2, the prompt asks the question,
    // then on a right answer calls itself and asks it again before it shows the prompt, so both
    // armed questions land on the same prompt.
    if (c.skillQuestions > 0) {
        --c.skillQuestions;
        setConfig(c);
        skill = true;
    }
    if (skill) {
        // The skill question first; a right answer brings the prompt itself.
        askSkillQuestion([number, answer](ToolSim& t) { t.showPrompt(number, answer); }, delayMs);
        return;
    }
    std::string shown = plat::intToStrPadded(number, 3);
    // With faultPrompt set, the fault waits for that prompt number, and prompts before it leave
    // the fault unused.
    const Fault fault = c.faultPrompt == 0 || c.faultPrompt == number
                            ? takeFault({Fault::WrongPrompt, Fault::PromptNotNumber})
                            : Fault::None;
    switch (fault) {
    case Fault::WrongPrompt:
        shown = plat::intToStrPadded(c.wrongPromptNumber, 3);
        [[fallthrough]];
    case Fault::PromptNotNumber: {
        // WrongPrompt also reaches this line when wrongPromptNumber equals the real number, so the
        // shown prompt always differs from the expected one.
        if (shown == plat::intToStrPadded(number, 3))
            shown = "9x1";
        // At a prompt the program does not expect, it can only leave.
        Input wait;
        wait.raw = true;
        wait.bang = Input::Bang::WaitForLeave;
        // The caller's answer input is dropped. Only '!' leaves, it is counted as an abort, and
        // the answer's done never runs.
        expectInput(wait);
        send(noise() + "\r\n?[" + shown + "]", delayMs);
        return;
    }
    default:
        break;
    }
    // The input is armed before the prompt is sent, so an answer typed right after the prompt is
    // taken.
    expectInput(std::move(answer));
    send(noise() + "\r\n?[" + shown + "]", delayMs);
}

void ToolSim::askSkillQuestion(std::function<void(ToolSim&)> then, uint32_t delayMs) {
    // The configuration is copied now, so the answer is checked against the operands and formula
    // shown in this question.
    const ToolSimConfig c = config();
    Input reply;
    reply.width = 4; // three digits and CR
    reply.done = [then, c](ToolSim& t, const std::string& text) {
        // An answer is right only when there is a formula, the answer is four characters ending in
        // CR, and the first three read as the formula's value. For operands 47 and 3 and a formula
        // that adds them, the right answer is "050\r".
        const bool right =
            c.skillFormula && text.size() == 4 && text[3] == '\r' &&
            plat::strToIntDef(text.substr(0, 3), -1) == c.skillFormula(c.skillFirst, c.skillSecond);
        t.record([right](TerminalRecord& r) { ++(right ? r.skillAnswersRight : r.skillAnswersWrong); });
        if (right) {
            then(t);
        } else {
            // A wrong answer: the tool waits for the program to leave.
            Input wait;
            wait.raw = true;
            wait.bang = Input::Bang::WaitForLeave;
            t.expectInput(wait);
        }
    };
    expectInput(reply);
    // The operands are shown cut to two digits and one digit: 147 shows as "47".
    send(noise() + "\r\n?[300](" + plat::intToStrPadded(c.skillFirst % 100, 2) + "," +
             plat::intToStr(c.skillSecond % 10) + ")",
         delayMs);
}

// ------------------------------------------------------------ commands

void ToolSim::registerTerminal() {
    // Waking outside the terminal answers a bare '>' without the main prompt.
    m_table[{-1, '\r'}] = [](ToolSim& t) {
        if (t.config().atTerminal)
            t.sendMainPrompt();
        else
            t.send(t.noise() + ">");
    };
    m_table[{2, '{'}] = [](ToolSim& t) {
        ToolSimConfig c = t.config();
        // The flag is set even outside the terminal, where no ">]" is sent.
        c.expectsPrefix = true;
        t.setConfig(c);
        if (c.atTerminal)
            t.send(">]");
    };

    m_table[{0, 'N'}] = [](ToolSim& t) {
        // The echo goes out at once; the calibration text follows after calibrationDelayMs.
        t.send("N");
        std::string text = calibrationText(t.calibration());
        if (t.takeFault({Fault::StallMidPacket}) == Fault::StallMidPacket) {
            // Under the stall fault, half the text is sent and no prompt follows.
            t.send(text.substr(0, text.size() / 2), t.config().calibrationDelayMs);
            return;
        }
        // The main prompt goes in the same send as the text so it gets the same delay.
        // sendMainPrompt would send it undelayed, ahead of the text.
        t.send(text + t.noise() + ">\r\n[000]", t.config().calibrationDelayMs);
    };

    m_table[{0, static_cast<char>(CTRL_V)}] = [](ToolSim& t) {
        Input confirm;
        // The confirmation is one echoed character. Anything but "Y" returns to the main prompt
        // with nothing stored.
        confirm.done = [](ToolSim& t, const std::string& answer) {
            if (answer != "Y") {
                t.sendMainPrompt();
                return;
            }
            Input data;
            data.raw = true;
            // With raw input and the Text bang, every byte, '!' included, is calibration data,
            // taken without echo until 3280 have come.
            data.bang = Input::Bang::Text;
            data.width = RECORD_SIZE;
            data.done = [](ToolSim& t, const std::string& bytes) {
                const std::vector<uint8_t> record(bytes.begin(), bytes.end());
                ToolSimConfig c = t.config();
                c.calibration = record;
                // The configuration's checksum is recomputed from the uploaded bytes, so it
                // follows the upload.
                c.calibrationChecksum = calibrationChecksum(record);
                t.setConfig(c);
                t.record([&record](TerminalRecord& r) {
                    r.uploadedCalibration = record;
                    ++r.uploads;
                });
                t.sendMainPrompt();
            };
            t.expectInput(data);
        };
        t.expectInput(confirm);
        t.send(t.noise() + "?");
    };

    m_table[{0, static_cast<char>(CTRL_C)}] = [](ToolSim& t) {
        Input letter;
        letter.done = [](ToolSim& t, const std::string& answer) {
            // "Y" clears the memory: the stored survey names and the used count. Any other letter
            // is only recorded, and systemFlags is left as it is.
            if (answer == "Y") {
                ToolSimConfig c = t.config();
                c.surveyNames.clear();
                c.memoryUsed = 0;
                t.setConfig(c);
                t.record([](TerminalRecord& r) { ++r.memoryClears; });
            } else {
                t.record([&answer](TerminalRecord& r) { r.clearedFlags += answer; });
            }
            t.sendMainPrompt();
        };
        t.showPrompt(902, letter);
    };

    m_table[{0, 's'}] = [](ToolSim& t) {
        Input time;
        time.width = TIME_WIDTH;
        time.done = [](ToolSim& t, const std::string& text) {
            t.record([&text](TerminalRecord& r) { r.clockTexts.push_back(text); });
            ToolSimConfig c = t.config();
            switch (c.clockAnswer) {
            case ClockAnswer::Equal:
                // The clock is set only when the text reads as a time. An unreadable text is still
                // answered with '.' and the text itself.
                if (const int64_t unix = unixOfToolTime(text); unix >= 0) {
                    c.toolTime = static_cast<uint32_t>(unix);
                    t.setConfig(c);
                }
                t.send("." + text + t.noise() + ">\r\n[000]");
                break;
            case ClockAnswer::Different:
                t.send("." + c.differentTime + t.noise() + ">\r\n[000]");
                break;
            case ClockAnswer::Refused:
                // The refusal carries no noise and no '.'.
                t.send("E\r\nCLOCK NOT SET\r\n>\r\n[000]");
                break;
            }
        };
        t.showPrompt(901, time);
    };

    m_table[{0, 'Q'}] = [](ToolSim& t) {
        Input name;
        name.width = SURVEY_NAME_WIDTH;
        name.plain = true;
        name.done = [](ToolSim& t, const std::string& text) {
            // Trailing blanks and NULs are ignored on both sides, so a name padded to 32
            // characters matches its stored form.
            const std::string wanted = trimRight(text);
            t.record([&wanted](TerminalRecord& r) { r.queriedNames.push_back(wanted); });
            const ToolSimConfig c = t.config();
            bool found = false;
            for (const std::string& stored : c.surveyNames)
                found = found || trimRight(stored) == wanted;
            if (!found) {
                t.send("." + t.noise() + ">\r\n[000]", c.queryDelayMs);
                return;
            }
            t.send(".$", c.queryDelayMs);
            // "!" is the answer that leaves the query.
            Input leave;
            // The answer is one character with the Text bang, so any character, '!' included,
            // brings the main prompt, and no abort is counted.
            leave.bang = Input::Bang::Text;
            leave.done = [](ToolSim& t, const std::string&) { t.sendMainPrompt(); };
            t.showPrompt(204, leave, c.queryDelayMs);
        };
        // The inputs are built last to first because each done copies the next one. The chain is
        // 203, then 205, then 202, and the four-character answers to 203 and 205 are discarded.
        Input post;
        post.width = 4;
        post.done = [name](ToolSim& t, const std::string&) { t.showPrompt(202, name); };
        Input pre;
        pre.width = 4;
        pre.done = [post](ToolSim& t, const std::string&) { t.showPrompt(205, post); };
        t.showPrompt(203, pre);
    };

    m_table[{0, 'b'}] = [](ToolSim& t) {
        // The voltage reply is sent only after a right answer; a wrong one leaves the tool waiting
        // for '!'.
        t.askSkillQuestion(
            [](ToolSim& t) { t.send("\r\n" + t.config().voltageReply + "\r\n" + t.noise() + ">\r\n[000]"); });
    };

    m_table[{0, static_cast<char>(CTRL_L)}] = [](ToolSim& t) {
        Input read;
        read.done = [](ToolSim& t, const std::string& answer) {
            if (answer != "R") {
                t.sendMainPrompt();
                return;
            }
            std::vector<std::string> lines = t.config().toolLog;
            // The overlong line replaces the third line, the first block's first entry, and only
            // when the log has more than two lines.
            if (t.takeFault({Fault::OverlongLine}) == Fault::OverlongLine && lines.size() > 2)
                lines[2] = std::string(OVERLONG_LINE, 'X');
            std::string text = "\r\n";
            for (const std::string& line : lines)
                text += line + "\r\n";
            // The stall fault is checked separately: it sends half the log and no main prompt.
            if (t.takeFault({Fault::StallMidPacket}) == Fault::StallMidPacket) {
                t.send(text.substr(0, text.size() / 2));
                return;
            }
            t.send(text);
            t.sendMainPrompt();
        };
        t.showPrompt(906, read);
    };

    // Survey command values: typed with echo, '!' first ends the input.
    auto value = [](char letter, size_t width, std::function<void(ToolSim&, const std::string&)> then = {}) {
        return [letter, width, then](ToolSim& t) {
            Input in;
            in.width = width;
            // A '!' as the first character ends the input with nothing recorded.
            in.bang = Input::Bang::Cancel;
            in.done = [letter, then](ToolSim& t, const std::string& text) {
                t.record([&](TerminalRecord& r) { r.surveyValues.push_back({letter, 0, text}); });
                if (then)
                    then(t, text);
            };
            t.expectInput(in);
        };
    };
    m_table[{1, 's'}] = value('s', 2);
    m_table[{1, 'l'}] = value('l', 3);
    m_table[{1, 'c'}] = value('c', 3);
    // The five characters give the measurement number; text that does not read as a number is
    // taken as 0.
    m_table[{1, 'q'}] = value('q', 5, [](ToolSim& t, const std::string& text) {
        // The gyro data of that measurement again, with the time it was taken.
        const auto number = static_cast<uint16_t>(plat::strToIntDef(text, 0));
        // A measurement never taken, or one with a time of 0, is answered with the tool's clock
        // now and the current orientation.
        Taken taken{t.toolClock(), t.config().orientation};
        {
            std::lock_guard<std::recursive_mutex> lock(t.m_mutex);
            auto it = t.m_measurements.find(number);
            if (it != t.m_measurements.end() && it->second.time != 0)
                taken = it->second;
        }
        t.sendPacket(t.gyroDataPacket(number, taken.time, taken.orientation), false);
    });
    m_table[{1, 'b'}] = [](ToolSim& t) {
        Input index;
        index.echo = false; // index 9 has no echo
        index.bang = Input::Bang::Cancel;
        index.done = [](ToolSim& t, const std::string& text) {
            const char i = text[0];
            // Only indexes 0, 1, 2 and 6 take a four-character value, after the index is echoed
            // here. Any other index is recorded with an empty value and the input ends: '9' gives
            // {'b', '9', ""}.
            if (i != '0' && i != '1' && i != '2' && i != '6') {
                t.record([i](TerminalRecord& r) { r.surveyValues.push_back({'b', i, ""}); });
                return;
            }
            t.send(text);
            Input v;
            v.width = 4;
            v.bang = Input::Bang::Cancel;
            v.done = [i](ToolSim& t, const std::string& value) {
                t.record([&](TerminalRecord& r) { r.surveyValues.push_back({'b', i, value}); });
            };
            t.expectInput(v);
        };
        t.expectInput(index);
    };
    // These letters take no value; each is recorded as it comes.
    for (char letter : {'d', 'p', 'D', 'X', 'x'})
        m_table[{1, letter}] = [letter](ToolSim& t) {
            t.record([letter](TerminalRecord& r) { r.surveyValues.push_back({letter, 0, ""}); });
        };
}

// ------------------------------------------------------------ survey start

size_t ToolSim::surveyAnswerWidth(uint16_t prompt) {
    switch (prompt) {
    case 1:
        return SURVEY_NAME_WIDTH;
    case 2:
    case 3:
    case 301:
        return 4;
    case 4:
        return 3;
    case 5:
    case 14:
    case 16:
        return 2;
    case 15:
        return 5;
    case 17:
    case 18:
        return 6;
    default:
        // A prompt outside these ranges gives 0, which askSurveyPrompt turns into a prompt that
        // only '!' leaves.
        if ((prompt >= 6 && prompt <= 13) || (prompt >= 26 && prompt <= 33) || prompt == 36 || prompt == 37 ||
            prompt == 39 || prompt == 40)
            return 7;
        return 0;
    }
}

void ToolSim::registerSurveyStart() {
    constexpr uint8_t CTRL_A = 1;
    const auto start = [](bool wireline) {
        return [wireline](ToolSim& t) {
            t.record([](TerminalRecord& r) {
                ++r.surveyStarts;
                // Answers from an earlier start are dropped, so the end prompt stores only this
                // start's survey names.
                r.surveyAnswers.clear();
            });
            t.askSurveyPrompt(0, wireline);
        };
    };
    m_table[{0, static_cast<char>(CTRL_A)}] = start(true);
    m_table[{0, 'U'}] = start(false);
}

void ToolSim::askSurveyPrompt(size_t index, bool wireline) {
    const ToolSimConfig c = config();
    // This branch is reached when the last answer's done calls on with the next index; each
    // answer's done drives the chain forward.
    if (index >= c.surveyPrompts.size()) {
        // The end prompt takes no answer: the tool leaves its terminal and
        // reports the survey settings it now runs with.
        send(noise() + "\r\n?[099]");
        ToolSimConfig now = config();
        now.atTerminal = false;
        const TerminalRecord r = terminalRecord();
        // Every answer to prompt 1 becomes a stored survey name, trimmed of trailing blanks and
        // NULs.
        for (const auto& [prompt, answer] : r.surveyAnswers)
            if (prompt == 1)
                now.surveyNames.push_back(trimRight(answer));
        setConfig(now);
        // The settings packet is built after setConfig and sent after surveyModeDelayMs.
        sendPacket(surveySettings(), false, c.surveyModeDelayMs);
        return;
    }
    const uint16_t prompt = c.surveyPrompts[index];
    Input answer;
    answer.width = surveyAnswerWidth(prompt);
    answer.plain = prompt == 1; // the name comes without complements
    answer.done = [prompt, index, wireline](ToolSim& t, const std::string& text) {
        t.record([&](TerminalRecord& r) { r.surveyAnswers.emplace_back(prompt, text); });
        t.askSurveyPrompt(index + 1, wireline);
    };
    if (answer.width == 0) {
        // A prompt the tool does not know how to fill: only '!' leaves it.
        answer.raw = true;
        answer.bang = Input::Bang::WaitForLeave;
    }
    // showPrompt may put the skill question first when it is armed.
    showPrompt(prompt, answer);
}

} // namespace kvsim
