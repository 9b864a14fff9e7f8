/*
 * Converts lengths between metres and display units and keeps the three offsets under one mutex.
 * Setters store metres. The text setter checks all three texts before it stores any of them. Text
 * getters format in the display unit that is current at call time. vSave and vLoad go through
 * depthini, so the file always holds decimal-point values.
 */
#include "DeviceLibrary/DepthCollection/DepthOffset.h"

#include "DeviceLibrary/DepthCollection/DepthIni.h"
#include "DeviceLibrary/DepthCollection/DisplayDepthSettings.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/IniFile.h"
#include "Platform/Text.h"

namespace {
constexpr double FEET_PER_METRE = 3.2808398950132;
constexpr const char* OFFSET_FORMAT = "###0.0##";
constexpr const char* KEY_STICKUP = "Stickup";
constexpr const char* KEY_TOOL = "Tool";
constexpr const char* KEY_BHA = "BHA";
} // namespace

double dToDisplayLength(double meters, bool metric) {
    // At this factor, 10 m shows as 32.8083989..., which "###0.0##" formats as "32.808".
    return metric ? meters : meters * FEET_PER_METRE;
}

double dTextToMeters(const std::string& text, bool metric) {
    double value = 0;
    if (!plat::tryStrToFloat(text, value))
        return -1.0;
    return metric ? value : value / FEET_PER_METRE;
}

TDepthOffset::TDepthOffset(const TDisplayDepthSettings& display) : m_display(display) {
    vClear();
}

void TDepthOffset::vClear() {
    vSetOffsets(0.0, 0.0, 0.0);
}

void TDepthOffset::vSetOffsets(double stickup, double tool, double bha) {
    TMXLock lock(m_mutex);
    m_stickup = stickup;
    m_tool = tool;
    m_bha = bha;
}

bool TDepthOffset::bSetOffsetTexts(const std::string& stickupText, const std::string& toolText,
                                   const std::string& bhaText, std::string& message) {
    const struct {
        const std::string& text;
        const char* name;
    } inputs[] = {{stickupText, "Stickup"}, {toolText, "Measurement Offset"}, {bhaText, "BHA"}};
    double values[3] = {};
    // Every text is checked before anything is stored, so a single bad text leaves all three
    // offsets unchanged: "1.5", "abc", "0" gives a message that names "Measurement Offset".
    for (int i = 0; i < 3; ++i) {
        if (!plat::tryStrToFloat(inputs[i].text, values[i])) {
            message =
                std::string("The ") + inputs[i].name + " value \"" + inputs[i].text + "\" is not a number.";
            return false;
        }
    }
    // The unit flag is read once, so all three texts are taken in the same unit.
    const bool metric = m_display.bIsMetric();
    // The texts already parsed above, so dTextToMeters cannot return -1 here.
    vSetOffsets(dTextToMeters(stickupText, metric), dTextToMeters(toolText, metric),
                dTextToMeters(bhaText, metric));
    message.clear();
    return true;
}

void TDepthOffset::vSave(plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    depthini::vWriteFloat(ini, SECTION, KEY_STICKUP, m_stickup);
    depthini::vWriteFloat(ini, SECTION, KEY_TOOL, m_tool);
    depthini::vWriteFloat(ini, SECTION, KEY_BHA, m_bha);
}

void TDepthOffset::vLoad(const plat::IniFile& ini) {
    TMXLock lock(m_mutex);
    // The current value serves as the default, so a missing or non-numeric key keeps the value in
    // memory.
    m_stickup = depthini::dReadFloat(ini, SECTION, KEY_STICKUP, m_stickup);
    m_tool = depthini::dReadFloat(ini, SECTION, KEY_TOOL, m_tool);
    m_bha = depthini::dReadFloat(ini, SECTION, KEY_BHA, m_bha);
}

std::string TDepthOffset::sDisplayText(double meters) {
    // Callers hold m_mutex while this runs.
    return plat::formatFloat(OFFSET_FORMAT, dToDisplayLength(meters, m_display.bIsMetric()));
}

std::string TDepthOffset::sGetStickupText() {
    return locked(m_mutex, [&] { return sDisplayText(m_stickup); });
}

std::string TDepthOffset::sGetToolText() {
    return locked(m_mutex, [&] { return sDisplayText(m_tool); });
}

std::string TDepthOffset::sGetBHAText() {
    return locked(m_mutex, [&] { return sDisplayText(m_bha); });
}

std::string TDepthOffset::sGetTotalText() {
    // The offsets are summed in metres and converted once.
    return locked(m_mutex, [&] { return sDisplayText(m_bha + m_tool + m_stickup); });
}

double TDepthOffset::dGetTotal() {
    return locked(m_mutex, [&] { return m_stickup + m_tool + m_bha; });
}

double TDepthOffset::dGetStickup() {
    return locked(m_mutex, [&] { return m_stickup; });
}

double TDepthOffset::dGetTool() {
    return locked(m_mutex, [&] { return m_tool; });
}

double TDepthOffset::dGetBHA() {
    return locked(m_mutex, [&] { return m_bha; });
}
