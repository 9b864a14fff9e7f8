#pragma once
// The three lengths between the measured cable depth and the depth of the
// tool's sensors: the stick-up (top of drill pipe to datum), the tool or
// measurement offset (midpoint of the centralisers to the bottom of the
// running gear) and the BHA offset (bottom of the running gear to the bit).
// Held in metres, shown in display units, kept in the depth tracker's
// settings file. Read by the tool thread and the GUI thread, written by the
// GUI thread: every access holds the offsets' mutex.

#include <string>

#include "Platform/Mutex.h"

class TDisplayDepthSettings;

namespace plat {
class IniFile;
}

/// Metres as display units: unchanged when metric, else feet.
double dToDisplayLength(double meters, bool metric);
/// A typed length in display units (the user's decimal separator) as
/// metres; -1 when the text is not a number.
double dTextToMeters(const std::string& text, bool metric);

class TDepthOffset {
public:
    static constexpr const char* SECTION = "DepthOffsets";

    /// display: the unit flag's source (not owned).
    explicit TDepthOffset(const TDisplayDepthSettings& display);

    /// All three 0.
    void vClear();
    /// Stores the three, in metres.
    void vSetOffsets(double stickup, double tool, double bha);
    /// Stores the three typed in display units, all or none: false with a
    /// message for the operator when a text is not a number.
    bool bSetOffsetTexts(const std::string& stickupText, const std::string& toolText,
                         const std::string& bhaText, std::string& message);
    /// "Stickup", "Tool", "BHA" of section "DepthOffsets", in metres.
    void vSave(plat::IniFile& ini);
    /// Reads them back; missing keys keep the values in memory.
    void vLoad(const plat::IniFile& ini);

    /// Each offset in display units formatted "###0.0##".
    std::string sGetStickupText();
    std::string sGetToolText();
    std::string sGetBHAText();
    /// The sum in display units formatted "###0.0##".
    std::string sGetTotalText();
    /// The sum in metres.
    double dGetTotal();
    double dGetStickup();
    double dGetTool();
    double dGetBHA();

private:
    std::string sDisplayText(double meters);

    TMutex m_mutex;
    const TDisplayDepthSettings& m_display;
    double m_stickup = 0.0;
    double m_tool = 0.0;
    double m_bha = 0.0;
};
