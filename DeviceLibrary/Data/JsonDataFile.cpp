/*
 * Builds the whole survey file text in one pass and saves it to a path taken from the option
 * settings. A failed write is raised as EInOutError.
 */
#include "DeviceLibrary/Data/JsonDataFile.h"

#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Exceptions.h"
#include "Platform/Json.h"
#include "Platform/Paths.h"

TJsonDataFile::TJsonDataFile(TCollectedData& data, TSettingsManager& settings, TQZTool& tool)
    : m_data(data), m_settings(settings), m_tool(tool) {}

std::string TJsonDataFile::sGetText() const {
    std::string text;
    plat::JsonWriter writer(text);
    {
        // Order inside the root object: collected data, then settings, tool info and calibration;
        // the block ends the root object before the text is returned.
        plat::JsonStreamObject root(writer);
        m_data.vWriteJSON(writer);
        m_settings.vWriteJson(root);
        m_tool.vWriteToolInfoJSON(root);
        m_tool.GetCalibration().vToJSON(root);
    }
    return text;
}

void TJsonDataFile::vSaveToFile(const std::string& path) const {
    // The write result's reason is added to the message, so the error says why the file could not
    // be made.
    if (const plat::WriteResult written = plat::writeFileAtomic(path, sGetText()); !written)
        throw plat::EInOutError(plat::withReason("Cannot create file \"" + path + "\"", written.reason()));
}

void TJsonDataFile::vSave() const {
    vSaveToFile(m_settings.OptionSettings->sGetSurveyFilePath());
}

void TJsonDataFile::vSaveMemory() const {
    vSaveToFile(m_settings.OptionSettings->sGetSurveyFilePathExt(MEMORY_SUFFIX));
}
