/*
 * Gathers two candidate calibrations for the connected tool, one from its files and one from the
 * tool, and installs one of them as current. bLoad fills the file item and refreshes the cache
 * from the data folder. It then decodes the cached reply when the tool's checksum matches it, and
 * otherwise asks the tool. ChooseCalibration picks between the two items, saving the tool's
 * calibration or offering an upload as needed.
 */
#include "DeviceLibrary/ToolInfo/CalibrationLoader.h"

#include "DeviceLibrary/Public/QZTerminalCommand.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/ToolInfo/QZ2DException.h"
#include "DeviceLibrary/ToolInfo/QZCalibration.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/ToolInfo/ToolCache.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Text.h"

namespace {
/// Characters of the checksum after the reply's last ':'.
constexpr size_t CHECKSUM_LENGTH = 8;
} // namespace

TCalibrationLoader::TCalibrationLoader(TQZTool& tool, TQZCalibration& calibration)
    : m_tool(tool), m_calibration(calibration) {}

bool TCalibrationLoader::bLoad(ICommunicator* comm) {
    if (!m_tool.bIsNotSurveying())
        return false;
    const std::string serial = m_tool.sGetSerialNumber();
    if (serial.empty())
        return false;

    TCalItem fileItem;
    // The result is not checked: a failed file load leaves the item invalid, and the choice below
    // goes by bIsValid.
    fileItem.bLoadFromFile(m_calibration.sGetCalibrationFolder(), serial);

    vLoadCalibrationCache(m_calibration.sGetDataFolder(), serial, m_calibration);

    TCalItem toolItem;
    const bool cached = m_tool.sGetCalibrationChecksum() == m_calibration.sGetChecksum() &&
                        toolItem.bLoadFromToolResponse(m_calibration.sGetResponse(), serial);
    if (!cached)
        bReadFromTool(comm, toolItem);

    if (!fileItem.bIsValid() && !toolItem.bIsValid())
        return false;
    m_calibration.vSetCurrent(ChooseCalibration(fileItem, toolItem, comm, serial));
    return true;
}

bool TCalibrationLoader::bReadFromTool(ICommunicator* comm, TCalItem& item) {
    std::string text;
    try {
        if (!bRequestCalibration(comm, text))
            return false;
    } catch (const EQZ2DException&) {
        return false;
    }
    // The tool echoed the command letter before the text.
    const std::string response = "N" + text;
    const size_t colon = response.rfind(':');
    if (colon == std::string::npos)
        return false;
    // Takes up to eight characters after the last colon, so a reply ending ":1a2b3c4d" caches the
    // checksum "1A2B3C4D"; the cache changes only once the reply has decoded.
    const std::string checksum = plat::upperAscii(response.substr(colon + 1, CHECKSUM_LENGTH));
    if (!item.bLoadFromToolResponse(response, m_tool.sGetSerialNumber()))
        return false;
    m_calibration.vSet(checksum, response);
    return true;
}

TCalItem TCalibrationLoader::ChooseCalibration(TCalItem& fileItem, TCalItem& toolItem, ICommunicator* comm,
                                               [[maybe_unused]] const std::string& serial) {
    if (!fileItem.bIsValid() && !toolItem.bIsValid())
        throw plat::Exception("No Valid Calibration Found");
    if (fileItem.bIsSame(toolItem))
        return TCalItem(fileItem);
    // An invalid tool item counts as older, so when only the file is valid the operator is asked
    // about an upload; when only the tool is valid, this branch saves its calibration.
    if (!toolItem.bIsOlderThan(fileItem)) {
        // The tool's calibration is the more recent one (or the only one):
        // keep it as the tool's file on this computer. A file that cannot be
        // written only costs the next connect a comparison.
        toolItem.bSaveToFile(m_calibration.sGetCalibrationFolder());
        return TCalItem(toolItem);
    }
    TUserResponse question(UPDATE_CAPTION, UPDATE_QUESTION, UPDATE_FLAGS);
    if (question.iAnswer == plat::IDYES)
        bUploadCalibration(comm, fileItem.GetRecord().data(), static_cast<int32_t>(CALIBRATION_DATA::SIZE));
    return TCalItem(fileItem);
}
