/*
 * Reads three voltages from the tool's terminal and stores two of them in the tool record.
 * bUpdateVoltages drives the dialogue: the command, the handshake question, then the reply up to
 * ']'. bParseVoltages turns the reply into numbers with bReadVoltages and lets bMergeThirdVoltage
 * substitute the third value before calling vSetVoltages. vExecute only reports the overall
 * result.
 */
#include "DeviceLibrary/Actions/ConnectionActions/UpdateToolVoltagesAction.h"

#include <cmath>
#include <vector>

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Public/QZCommunicator.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Text.h"

namespace {
/// Most characters of the voltage reply.
constexpr uint32_t REPLY_MAX = 500;
} // namespace

TUpdateToolVoltagesAction::TUpdateToolVoltagesAction(std::shared_ptr<ICommunicator> comm, TProgressView& view,
                                                     TQZTool* tool)
    : IQZToolCommAction(std::move(comm), &view, tool) {}

TUpdateToolVoltagesAction::TUpdateToolVoltagesAction(const TUpdateToolVoltagesAction& other) = default;

TUpdateToolVoltagesAction::~TUpdateToolVoltagesAction() = default;

bool TUpdateToolVoltagesAction::bCanExecute(TQZTool*, TProgressView* view) {
    // Only the action's own tool is checked; the tool parameter is ignored.
    if (pGetQZTool()->bIsNotSurveying())
        return true;
    view->vShowMessage("Stop survey to manually update voltages.");
    return false;
}

ICommAction* TUpdateToolVoltagesAction::pClone() const {
    return new TUpdateToolVoltagesAction(*this);
}

void TUpdateToolVoltagesAction::vExecute() {
    if (bUpdateVoltages())
        m_view->vShowMessage("Voltage information updated.");
    else
        m_view->vShowMessage("Could not update voltage information.");
}

bool TUpdateToolVoltagesAction::bUpdateVoltages() {
    m_log->vLogInfo("Manually Update Voltages", __FILE__, __LINE__);
    m_comm->vTxCommand('b', ckTerminal);
    m_comm->vExpectChar(']', 1);
    if (!bAnswerSkillQuestion(m_comm.get())) {
        m_log->vLogError("Failed Skill Question", __FILE__, __LINE__);
        // The tool waits at the question until it is left: back to its main
        // prompt, as the dialogue leaves any prompt it does not answer.
        m_comm->vTxChar('!');
        m_comm->vExpectChar('>', 1);
        m_comm->vExpectChar(']', 1);
        return false;
    }
    // Two spare zero bytes beyond REPLY_MAX keep the text terminated even when the read fills all
    // REPLY_MAX characters, so the char* conversion below stops inside the vector.
    std::vector<uint8_t> buffer(REPLY_MAX + 2, 0);
    m_comm->vReadUntilChar(']', buffer.data(), REPLY_MAX, 1);
    m_log->vLogInfo("Voltage Response Received", __FILE__, __LINE__);
    if (!bParseVoltages(reinterpret_cast<const char*>(buffer.data())))
        return false;
    m_log->vLogInfo("Voltages Updated", __FILE__, __LINE__);
    return true;
}

bool TUpdateToolVoltagesAction::bParseVoltages(const std::string& reply) {
    TVoltages voltages;
    if (!bReadVoltages(reply, voltages))
        return false;
    // Its result only says whether a substitution happened, so it does not decide success.
    bMergeThirdVoltage(voltages);
    pGetQZTool()->vSetVoltages(voltages.external, voltages.battery);
    return true;
}

bool TUpdateToolVoltagesAction::bReadVoltages(const std::string& reply, TVoltages& out) {
    double values[3] = {};
    size_t from = 0;
    for (double& value : values) {
        const size_t v = reply.find('V', from);
        if (v == std::string::npos)
            return false;
        // The label's ':' is looked for before this 'V' only, so a ':' of a
        // later field is never taken.
        const size_t colon = reply.rfind(':', v);
        // Example: in "A: 12.1V B: 3.0V" the first 'V' is at 7 and the ':' at 1, so the text from
        // 2 up to 7 is read. from then becomes 8, and the ':' at 10 serves the 'V' at 15. A ':'
        // before from is ignored, and the text starts at from instead.
        const size_t start = colon != std::string::npos && colon >= from ? colon + 1 : from;
        if (!plat::tryStrToFloat(reply.substr(start, v - start), value, '.'))
            return false;
        // Searching on past this 'V' keeps the same 'V' from being counted twice.
        from = v + 1;
    }
    out = {values[0], values[1], values[2]};
    return true;
}

bool TUpdateToolVoltagesAction::bMergeThirdVoltage(TVoltages& voltages) {
    constexpr double SAME = 0.1 + 1e-9; // "within 0.1", whatever the binary fractions make of it
    // Example: battery 12.0, external 0.0, third 12.05 is within 0.1 of the battery, so nothing
    // changes. A third of 24.0 replaces external when battery is 0.0, and replaces battery when it
    // is 12.0.
    if (std::fabs(voltages.third - voltages.battery) <= SAME ||
        std::fabs(voltages.third - voltages.external) <= SAME)
        return false;
    // A battery reading within 0.001 of zero counts as 0.
    if (std::fabs(voltages.battery) <= 0.001)
        voltages.external = voltages.third;
    else
        voltages.battery = voltages.third;
    return true;
}
