/*
 * Builds and sends the answers to the tool's numbered survey parameter prompts.
 * bAnswerSurveyPrompt reads a prompt number and gets its answer from sSurveyPromptAnswer's table.
 * It then sends the answer and reads back the echo. The table formats each settings value to the
 * width the tool expects. The survey name is turned from UTF-8 into one byte per character and
 * filled with blanks. Azimuths are rounded to thousandths of a degree and wrapped into range.
 */
#include "DeviceLibrary/QZCommunicators/SurveyPrompts.h"

#include <cmath>
#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "Platform/Exceptions.h"

namespace {

// 180 divided by pi: multiplying radians by it gives degrees.
constexpr double RAD_TO_DEG = 57.29577951308232;

/// The next character of UTF-8 text as one byte (from position i, which is
/// advanced): ASCII, or U+0080 to U+00FF from their two-byte form. False for
/// any other character and for malformed text.
bool nextSingleByte(const std::string& s, size_t& i, char& out) {
    // Needs i < s.size(); the loop in bSurveyNameBytes guarantees it.
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0x80) {
        out = static_cast<char>(lead);
        ++i;
        return true;
    }
    // 0xC2 and 0xC3 are the only UTF-8 lead bytes of U+0080 to U+00FF. Example: "é" is C3 A9;
    // (0x03 << 6) | 0x29 gives 0xE9.
    if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= s.size())
        return false;
    const auto next = static_cast<unsigned char>(s[i + 1]);
    // The second byte must be a continuation byte (10xxxxxx).
    if ((next & 0xC0) != 0x80)
        return false;
    out = static_cast<char>(((lead & 0x1F) << 6) | (next & 0x3F));
    i += 2;
    return true;
}

/// Degrees × 1000 of an azimuth in radians, brought into [0, 360) degrees
/// after rounding, so that 359.9996 is sent as 000000, never as 360000.
int32_t azimuthThousandths(double radians) {
    const long long thousandths = std::llround(radians * RAD_TO_DEG * 1000.0);
    // C++ remainder keeps the sign of the dividend: -0.5 degrees rounds to -500, stays -500 after
    // %, and becomes 359500. A full turn, 360000, becomes 0.
    long long wrapped = thousandths % 360000;
    if (wrapped < 0)
        wrapped += 360000;
    return static_cast<int32_t>(wrapped);
}

std::string surveyNameAnswer(const TSettingsManager& settings) {
    const std::string name = settings.OptionSettings->sGetSurveyName();
    std::string bytes;
    if (!bSurveyNameBytes(name, bytes))
        throw plat::EArgumentException("Survey name cannot be sent to the tool: " + name);
    return bytes;
}

} // namespace

bool bSurveyNameBytes(const std::string& name, std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        char byte = 0;
        if (!nextSingleByte(name, i, byte))
            return false;
        out += byte;
    }
    // Only shorter names are filled; a name over 32 bytes is sent whole.
    if (out.size() < QZ_SURVEY_NAME_WIDTH)
        out.append(QZ_SURVEY_NAME_WIDTH - out.size(), ' ');
    bytes = std::move(out);
    return true;
}

std::string sSurveyPromptAnswer(uint16_t prompt, const TSettingsManager& settings) {
    const TSurveySettings& survey = *settings.SurveySettings;
    // Several prompt numbers share one answer. Any number not listed, the end prompt included,
    // throws.
    switch (prompt) {
    case 1:
        return surveyNameAnswer(settings);
    case 2:
    case 3:
        return "0100";
    case 4:
        return sFormatIntParameter(settings.iGetFlipCount(), 3);
    case 5:
        return sFormatIntParameter(survey.iGetMinRestTime(), 2);
    case 6:
    case 7:
        return sFormatIntParameter(settings.iGetNSAccelMeanCounts(), 7);
    case 8:
    case 9:
        return sFormatIntParameter(settings.iGetNSGyroMeanCounts(), 7);
    case 10:
    case 11:
        return sFormatIntParameter(settings.iGetNSAccelStdDevCounts(), 7);
    case 12:
    case 13:
        return sFormatIntParameter(settings.iGetNSGyroStdDevCounts(), 7);
    case 14:
        return sFormatIntParameter(survey.iGetMaxReadings(), 2);
    case 15:
        return sFormatFloatParameter(survey.iGetMeasurementTimeSeconds(), 10, 5);
    case 16:
        return sFormatFloatParameter(survey.iGetRateGyroUpdateInterval(), 1, 2);
    case 17:
        // Sends 90 degrees minus the latitude converted from radians; a latitude of 0.5236 rad (30
        // degrees) gives 60.
        return sFormatFloatParameter(90.0 - survey.dGetLatitude() * RAD_TO_DEG, 1000, 6);
    case 18:
        // An unset azimuth is sent as six zeros, the same text as an azimuth of 0.
        if (!survey.bIsStartingAzimuthSet())
            return "000000";
        return sFormatIntParameter(azimuthThousandths(survey.dGetStartingAzimuth()), 6);
    case 26:
    case 27:
        return sFormatFloatParameter(settings.dGetNSAccelMean(), 1000, 7);
    case 28:
        return sFormatFloatParameter(settings.dGetNSGyroMean(), 1000, 7);
    case 29:
        return sFormatFloatParameter(settings.dGetNSGyroMean(), 1000000, 7);
    case 30:
    case 31:
        return sFormatFloatParameter(settings.dGetNSAccelStdDev(), 1000, 7);
    case 32:
        return sFormatFloatParameter(settings.dGetNSGyroStdDev(), 1000, 7);
    case 33:
        return sFormatFloatParameter(settings.dGetNSGyroStdDev(), 1000000, 7);
    case 36:
        return sFormatFloatParameter(settings.dGetSPAccelMean(), 1000000, 7);
    case 37:
        return sFormatFloatParameter(settings.dGetSPGyroMean(), 1000000, 7);
    case 39:
        return sFormatFloatParameter(settings.dGetSPAccelStdDev(), 1000000, 7);
    case 40:
        return sFormatFloatParameter(settings.dGetSPGyroStdDev(), 1000000, 7);
    case 301:
        return sFormatIntParameter(survey.iGetSamplingRate(), 4);
    default:
        throw EQZCommUnexpectedPrompt("Unexpected Prompt Received");
    }
}

bool bAnswerSurveyPrompt(ICommunicator* comm, const TSettingsManager& settings) {
    const uint16_t prompt = iReadPromptNumber(comm, true);
    // Made after the prompt is read, so the transmit modes changed below are restored on every
    // return and on exceptions.
    TConnectionStateRestorer restorer(comm);
    if (prompt == QZ_PROMPT_PARAMETERS_END)
        return false;
    // Built in full before anything is sent: a refused value sends nothing.
    const std::string answer = sSurveyPromptAnswer(prompt, settings);
    try {
        // Only the survey name answer clears the ones-complement flag first; the restorer puts it
        // back afterwards.
        if (prompt == 1)
            comm->vClearOnesComplementFlag();
        comm->vTxString(answer);
        std::vector<uint8_t> echo(answer.size() + 1);
        // The echo is read as exactly answer.size() characters into a buffer one byte larger.
        comm->vReadNumChars(echo.data(), static_cast<uint32_t>(answer.size()), 2);
    } catch (const EQZCommException&) {
        // A communication exception while sending or reading the echo ends with false, the same
        // result as the end prompt.
        return false;
    }
    return true;
}
