#pragma once
// The simulated tool: the tool's side of the link, byte in, bytes out, with
// no transport of its own (MemoryLink, a pseudo-terminal or the fake D2XX
// driver carry its bytes). It decodes one's-complement pairs (checking each
// complement) and command prefixes the way the tool expects them, looks each
// command up in a table and answers with the tool's packets. Faults can be
// switched on for the next packets. Thread-safe.
//
// Commands played (kind: 0 terminal, 1 survey, 2 control doubled, -1 bare):
//   ESC (bare, any mode)   status packet in hex text (+ ']' at the terminal)
//   '*' (bare)             digest header: hex text + ']' at the terminal, else binary
//   1 '&'                  system information: hex text + ']' at the terminal, else binary
//   1 'a' / 1 'A'          accelerometer packet (binary) of the orientation
//   1 'g'                  continuous gyro update (binary) of the orientation,
//                          stamped by the tool's clock
//   1 'e'                  survey settings (binary): the measurement values
//                          last sent ('s', 'b', 'c'), the rest zero
//   1 'm' 'n' 'o' 't'      measurement: status packet now, gyro data after the
//                          measurement delay (binary, version 5 unless set,
//                          stamped by the tool's clock), then the processed
//                          result of the orientation when sendProcessed; the
//                          orientation is first asked of orientationSource,
//                          and an azimuth drift may be added to what is
//                          measured
//   2 '[' / 2 ']'          one's-complement reception on / off, answered ">]"
//                          at the terminal
//   0 'r'                  back to the terminal: the main prompt ">\r\n[000]"
//   2 '!'                  abort: back to the terminal, the main prompt
// The terminal dialogue (ToolTerminal.cpp; prompts "\r\n?[nnn]" whose answer
// is echoed character by character, '!' as an answer leaves the prompt):
//   CR (bare)              wake: '>' (the main prompt at the terminal)
//   2 '{'                  command prefixes expected from now on, ">]"
//   0 'N'                  echo 'N', the calibration hex text with its sums,
//                          the main prompt
//   0 ctrl-V               '?', 'Y' echoed, 3280 bytes taken raw and stored
//                          as the tool's calibration, the main prompt
//   0 ctrl-C               prompt 902: a flag letter or 'Y' (memory)
//   0 's'                  prompt 901: the time; '.' and the tool's time
//   0 'Q'                  prompts 203, 205, 202 (32 characters, plain);
//                          '.', then '$' and prompt 204 or the main prompt
//   0 ctrl-L               prompt 906: 'R'; the tool log's two blocks
//   0 ctrl-A / 0 'U'       survey start (wireline / memory): the parameter
//                          prompts of surveyPrompts in their order, each
//                          answer echoed, then "?[099]"; the tool leaves its
//                          terminal, keeps the survey name and sends the
//                          survey settings (binary) on its own
//   0 'b'                  the skill question (prompt 300), then the
//                          voltage reply and the main prompt
//   1 'b' 's' 'l' 'c' 'q'  survey values typed with echo, recorded ('q'
//                          answers with the gyro data of that measurement,
//                          stamped with the time it was taken)
//   1 'd' 'p' 'D' 'X' 'x'  recorded
// Prompt 300 (the skill question) comes only when a test arms it.
// The tool's clock runs from toolTime on the process clock (plat::clock());
// setting it (prompt 901, or a new toolTime in the configuration) restarts it.
// Later work adds rows to the table (registerCommand).

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/ForwardModel.h"
#include "tools/sim/SimDevice.h"

namespace kvsim {

enum class Fault {
    None,
    Silent,         ///< no answer at all
    StallMidPacket, ///< half of the packet, then nothing
    BadCrc,         ///< a CRC that does not match
    CrcLowFirst,    ///< the CRC stored low byte first (accepted by the program)
    OversizeLength, ///< a length field far beyond any reader's buffer
    // Terminal dialogue faults.
    WrongPrompt,     ///< the next prompt shows wrongPromptNumber instead
    PromptNotNumber, ///< the next prompt shows "[9x1]"
    OverlongLine,    ///< a tool log line of 3500 characters
    Noise,           ///< stray bytes before each prompt and '>'
};

/// How the simulated tool answers a clock setting.
enum class ClockAnswer {
    Equal,     ///< '.' and the time just set
    Different, ///< '.' and differentTime
    Refused,   ///< no '.': an error text
};

/// A survey command value the tool received ('b' with its index).
struct SurveyValue {
    char letter = 0;
    char index = 0; ///< 'b' only: the index character
    std::string value;
};

/// What the terminal dialogue changed or received, for tests.
struct TerminalRecord {
    std::vector<SurveyValue> surveyValues;
    std::vector<uint8_t> uploadedCalibration; ///< the last upload's bytes
    int uploads = 0;
    std::vector<std::string> clockTexts; ///< times typed at prompt 901
    std::string clearedFlags;            ///< letters typed at prompt 902
    int memoryClears = 0;
    std::vector<std::string> queriedNames; ///< names typed at prompt 202
    int skillAnswersRight = 0;
    int skillAnswersWrong = 0;
    int aborts = 0;                                              ///< prompts left with '!'
    int surveyStarts = 0;                                        ///< start commands taken
    std::vector<std::pair<uint16_t, std::string>> surveyAnswers; ///< survey prompts and their answers
};

struct ToolSimConfig {
    std::string serial = "QZ1-0001";
    uint16_t firmwareTimes1000 = 2150;
    uint16_t hardware = 3;
    /// Active-low: a 0 bit is a raised flag; all ones, none raised.
    uint32_t systemFlags = 0xFFFFFFFFu;
    int32_t calibrationChecksum = 0x1234;
    uint32_t memoryUsed = 1000;
    uint32_t memorySize = 4000;
    uint32_t toolTime = 1700000000; ///< the tool's clock when it was last set
    uint16_t measurementCount = 0;
    bool atTerminal = true;
    bool expectsPrefix = true;
    bool expectsComplement = true;
    // System information converter counts.
    uint16_t currentCount = 100, temperatureCount = 2000, batteryCount = 1000, externalCount = 2500;
    // The truth the accelerometer, continuous update, gyro data and processed
    // packets are made from.
    ToolOrientation orientation{};
    /// Asked at the start of every measurement where the tool points now (a
    /// rig that turns it); its answer becomes the orientation. None, or no
    /// answer: the orientation stays as it is.
    std::function<std::optional<ToolOrientation>()> orientationSource;
    /// An azimuth that drifts on one orientation: the n-th measurement taken
    /// with the azimuth within 0.5 degrees of driftAzimuth reads n times
    /// driftPerShot further on (radians; driftPerShot 0: no drift).
    double driftAzimuth = 0;
    double driftPerShot = 0;
    double latitude = 0.9;
    MeasurementScheme scheme{};
    int gyroVersion = 5;
    char gyroLetter = 'N';
    uint32_t measurementDelayMs = 200;
    bool sendProcessed = false;
    /// Continuous section of the continuous gyro updates.
    uint16_t sectionIndex = 0;
    // Survey start.
    /// The parameter prompts a survey start asks, in the tool's order.
    std::vector<uint16_t> surveyPrompts = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
    /// From the end prompt to the survey settings the tool sends on its own.
    uint32_t surveyModeDelayMs = 1000;
    // Terminal dialogue.
    std::vector<uint8_t> calibration; ///< record the tool holds (empty: the test calibration of its serial)
    uint32_t calibrationDelayMs = 0;  ///< before the calibration text
    std::vector<std::string> surveyNames; ///< surveys stored (trailing blanks do not count)
    uint32_t queryDelayMs = 0;            ///< the search after the survey name
    ClockAnswer clockAnswer = ClockAnswer::Equal;
    std::string differentTime = "01-02-03 04:05:06";
    /// The tool log: two blocks, each two header lines, entries and an empty line.
    std::vector<std::string> toolLog = {"TOOL LOG",
                                        "EVENTS",
                                        "23-11-14 22:13:20 POWER ON",
                                        "23-11-14 22:14:05 SURVEY START",
                                        "",
                                        "FAULT LOG",
                                        "FAULTS",
                                        "23-11-14 22:20:00 LOW BATTERY",
                                        ""};
    uint16_t wrongPromptNumber = 999;
    /// The prompt the WrongPrompt and PromptNotNumber faults hit (0: the next one).
    uint16_t faultPrompt = 0;
    /// The next this many prompts are preceded by prompt 300.
    int skillQuestions = 0;
    int skillFirst = 47; ///< the question's operands
    int skillSecond = 3;
    /// The answer the tool checks (none: every answer is wrong).
    std::function<int(int, int)> skillFormula;
    /// What the voltage command (terminal 'b') shows after its skill question:
    /// three voltages, each a label, ':', the value and 'V'.
    std::string voltageReply = "BATTERY: 12.10V  EXTERNAL: 0.00V  SUPPLY: 12.10V";
};

class ToolSim : public SimDevice {
public:
    /// Where the tool's bytes go: the bytes and a delay (ms) from now.
    using Output = std::function<void(const std::string& bytes, uint32_t delayMs)>;
    /// A command handler: returns nothing, answers through send().
    using Handler = std::function<void(ToolSim&)>;

    explicit ToolSim(ToolSimConfig config = {});

    void setOutput(Output out) override;
    /// Bytes the program sent.
    void receive(const std::string& bytes) override;

    /// Applies fault to the next `count` packets (0: until cleared).
    void setFault(Fault fault, int count = 0);
    Fault currentFault();
    /// Adds or replaces a command (kind -1: sent without prefix).
    void registerCommand(int kind, char letter, Handler handler);
    /// The handler of a command (empty when there is none): a replacement
    /// may wrap it.
    Handler commandHandler(int kind, char letter);

    /// Answers through the output (handlers use these).
    void send(const std::string& bytes, uint32_t delayMs = 0);
    /// Sends a binary packet, or its hex text, with the current fault.
    void sendPacket(std::vector<uint8_t> packet, bool hexText, uint32_t delayMs = 0);

    ToolSimConfig config();
    void setConfig(const ToolSimConfig& config);
    /// Commands decoded so far, as "<kind><letter>" ("1&", "-1*", "2[").
    std::vector<std::string> commands();
    /// Complement pairs that did not check.
    int complementErrors();

    /// The gyro data packet of the current configuration, stamped now.
    std::vector<uint8_t> gyroDataPacket();
    /// The gyro data packet of the current configuration with this number,
    /// time stamp and orientation.
    std::vector<uint8_t> gyroDataPacket(uint16_t number, uint32_t timeStamp,
                                        const ToolOrientation& orientation);
    /// The tool's clock now (seconds since 1970).
    uint32_t toolClock();
    /// The last packet sent of that type letter, as built (before any
    /// fault); empty when none was sent.
    std::vector<uint8_t> lastPacket(char letter);
    /// The survey settings packet of the values the tool holds.
    std::vector<uint8_t> surveySettings();
    /// Width of the answer to a survey parameter prompt (0: not a prompt the
    /// tool asks).
    static size_t surveyAnswerWidth(uint16_t prompt);

    /// What the terminal dialogue recorded so far.
    TerminalRecord terminalRecord();
    /// The calibration record the tool holds (3280 bytes).
    std::vector<uint8_t> calibration();
    /// The tool's reply to 'N' after its echo: hex text with the sums
    /// ":AAAABBBB", without the main prompt.
    static std::string calibrationText(const std::vector<uint8_t>& record);
    /// The checksum the tool reports for a record: the sums A and B as A * 65536 + B.
    static int32_t calibrationChecksum(const std::vector<uint8_t>& record);

    /// Typed input the tool waits for (the answer to a prompt, a survey
    /// value, the uploaded bytes).
    struct Input {
        enum class Bang {
            MainPrompt,   ///< '!' first leaves the prompt for the main prompt
            Cancel,       ///< '!' first ends the input silently
            Text,         ///< '!' is an ordinary character
            WaitForLeave, ///< nothing is taken but a '!', which leaves
        };
        size_t width = 1;
        bool plain = false; ///< taken without complements whatever the mode
        bool raw = false;   ///< taken as they come (no complements, no echo)
        bool echo = true;
        Bang bang = Bang::MainPrompt;
        std::function<void(ToolSim&, const std::string&)> done;
        std::string text;
    };
    void expectInput(Input input);
    /// ">\r\n[000]" (stray bytes first under the noise fault).
    void sendMainPrompt();
    /// "\r\n?[nnn]" (after delayMs), the skill question first when armed,
    /// then waits for the answer.
    void showPrompt(uint16_t number, Input answer, uint32_t delayMs = 0);
    /// Prompt 300 with its question; a right answer (three digits and CR)
    /// runs then, a wrong one leaves the tool waiting for '!'.
    void askSkillQuestion(std::function<void(ToolSim&)> then, uint32_t delayMs = 0);

private:
    void handleByte(uint8_t b);
    void dispatch(int kind, uint8_t letter);
    void registerDefaults();
    void registerTerminal();
    void registerSurveyStart();
    /// Asks the survey prompts from the index on, then the end prompt.
    void askSurveyPrompt(size_t index, bool wireline);
    /// What a measurement with this configuration reads: the orientation
    /// with the drift due (counted).
    ToolOrientation measuredOrientation(const ToolSimConfig& c);
    /// The fault when it is one of the kinds (its count used up by one).
    Fault takeFault(std::initializer_list<Fault> kinds);
    /// Adds one input character; true when it was taken as input.
    bool takeInput(uint8_t b);
    void record(const std::function<void(TerminalRecord&)>& change);
    std::string noise();

    std::recursive_mutex m_mutex;
    ToolSimConfig m_config;
    Output m_output;
    std::map<std::pair<int, char>, Handler> m_table;
    std::vector<std::string> m_commands;
    Fault m_fault = Fault::None;
    int m_faultCount = 0;
    int m_complementErrors = 0;
    // Decoder state.
    bool m_haveComplement = false;
    uint8_t m_complement = 0;
    int m_pendingPrefix = -1;  // 0 or 1 after a prefix byte
    int m_pendingControl = -1; // a byte that may be doubled
    std::optional<Input> m_input;
    TerminalRecord m_record;
    // The tool's clock: toolTime at m_clockSetMs (plat::clock().nowMs()).
    uint32_t m_clockSetTo = 0;
    int64_t m_clockSetMs = 0;
    /// Each measurement's time and what it read, by measurement number.
    struct Taken {
        uint32_t time = 0;
        ToolOrientation orientation;
    };
    std::map<uint16_t, Taken> m_measurements;
    int m_driftShots = 0;
    std::map<char, std::vector<uint8_t>> m_lastPackets;
};

} // namespace kvsim
