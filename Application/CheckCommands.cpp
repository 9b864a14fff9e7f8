/*
 * Carries out the main window's check data commands. Most handlers ask for a file through a
 * TUserResponse dialog, pass the path to the window's check presenter, and confirm with a message
 * box. The raw export copies the collected data under its mutex and writes the two files after the
 * lock is released. Only bLoadCheckFile catches exceptions; every other command lets them reach
 * its caller.
 */
#include "Application/CheckCommands.h"

#include <exception>
#include <vector>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/Check/KolvexDirections.h"
#include "Application/CheckWindow.h"
#include "Application/Forms/ManualCalRig.h"
#include "Application/KolvexPresenter.h"
#include "Application/ReportGenerator.h"
#include "Application/Results.h"
#include "DeviceLibrary/DeviceSettings/OptionSettings.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Logging/LogFile.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Presenters/GyroToolPresenter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "DeviceLibrary/Support/SaveCursor.h"
#include "DeviceLibrary/Support/UserResponse.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"

namespace {

constexpr const char* BOX_CAPTION = "Kolvexer";
/// The commands' log lines carry the main window's label.
constexpr const char* COMMANDS_LOG_SOURCE = "MainForm";

// Builds the folder, then the name without its extension, then the ending, so Run1.qzcal with
// PACKETS_ENDING gives Run1-Packets.txt in the same folder.
std::string sExportPath(const std::string& checkFilePath, const char* ending) {
    return plat::path::extractFilePath(checkFilePath) + plat::path::baseName(checkFilePath) + ending;
}

void vWriteLines(const std::string& path, const std::vector<std::string>& lines) {
    // The message names the path and adds the write result's reason; a packets file that fails
    // stops the call before the processed file is written.
    if (const plat::WriteResult written = plat::saveLines(path, lines); !written)
        throw plat::EInOutError(plat::withReason("Unable to write " + path, written.reason()));
}

} // namespace

TCheckCommands::TCheckCommands(ICheckWindow& window) : m_window(window) {}

std::string TCheckCommands::sGetCheckFilePath(TSettingsManager& settings) {
    return settings.OptionSettings->sGetSurveyFilePathExt(TKolvexDirections::CHECK_FILE_EXT);
}

std::string TCheckCommands::sGetSurveyFolder(TSettingsManager& settings) {
    return plat::path::extractFilePath(sGetCheckFilePath(settings));
}

std::string TCheckCommands::sGetPacketsPath(const std::string& checkFilePath) {
    return sExportPath(checkFilePath, PACKETS_ENDING);
}

std::string TCheckCommands::sGetProcessedPath(const std::string& checkFilePath) {
    return sExportPath(checkFilePath, PROCESSED_ENDING);
}

void TCheckCommands::vWriteRawExports(const TGyroToolData& data, const std::string& packetsPath,
                                      const std::string& processedPath) {
    std::vector<std::string> packets;
    // The processed export starts with its header row; the packets export has none.
    std::vector<std::string> processed{PROCESSED_HEADER};
    {
        // A run's tool thread may be adding a station meanwhile.
        TMXLock lock(data.GetDataMutex());
        // Both exports are copied into local vectors while the lock is held, so the disk writes
        // below do not hold up the tool thread.
        data.vExportPackets(packets);
        data.vExportProcessed(processed);
    }
    vWriteLines(packetsPath, packets);
    vWriteLines(processedPath, processed);
}

void TCheckCommands::ExportDataActionExecute() {
    // The paths come from the current survey settings, not from a dialog, so the exports land
    // beside the survey's check data file.
    const std::string checkFile = sGetCheckFilePath(m_window.controller().settingsManager());
    const std::string packetsPath = sGetPacketsPath(checkFile);
    const std::string processedPath = sGetProcessedPath(checkFile);
    {
        // The cursor object lives only for the writes and is gone before the confirmation box
        // appears.
        TSaveCursor cursor;
        vWriteRawExports(m_window.controller().collectedData(), packetsPath, processedPath);
    }
    // Reached only when both writes succeeded, since a failed write throws out of the method.
    TUserResponse(BOX_CAPTION,
                  "Results exported to:\r\n" + processedPath + "\r\n\r\nPackets exported to:\r\n" +
                      packetsPath,
                  plat::MB_OK | plat::MB_ICONINFORMATION);
}

bool TCheckCommands::bLoadCheckFile(const std::string& path, std::string* reason) {
    try {
        // Any std::exception from the presenter becomes a false answer; exceptions of other types
        // pass through.
        m_window.checkPresenter().vLoadCheckFile(path);
        return true;
    } catch (const std::exception& e) {
        const std::string text = "Data not loaded from " + path + ": " + e.what();
        // With no software log the error is not logged, but the status line is still shown.
        if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
            log->vLogError(text, COMMANDS_LOG_SOURCE, __LINE__);
        m_window.controller().progressView().vShowMessage(text);
        // The reason gets only the exception text, without the path prefix, so the caller can
        // build its own message.
        if (reason)
            *reason = e.what();
        return false;
    }
}

void TCheckCommands::LoadDirDataButtonClick() {
    TUserResponse dialog;
    if (!dialog.bGetOpenFileName(DATA_DIALOG_TITLE, DATA_DIALOG_FILTER))
        return;
    const std::string path = dialog.sFileName;
    std::string reason;
    if (!bLoadCheckFile(path, &reason)) {
        // Nothing was loaded: say so and why, instead of the success box.
        // NOLINTNEXTLINE(bugprone-unused-raii): asks at once; the answer is not needed.
        TUserResponse(BOX_CAPTION, "Data not loaded from\r\n\r\n" + path + "\r\n\r\n" + reason,
                      plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    // The check views and the window are refreshed only after a load that succeeded.
    m_window.checkPresenter().vRefresh();
    m_window.vRefreshView();
    TUserResponse(BOX_CAPTION, "Data loaded from\r\n\r\n" + path, plat::MB_OK | plat::MB_ICONINFORMATION);
}

void TCheckCommands::SaveDataItemClick() {
    TUserResponse dialog;
    // Opens in the survey folder; a cancelled dialog leaves everything unchanged.
    if (!dialog.bGetSaveFileName(DATA_DIALOG_TITLE, DATA_DIALOG_FILTER, DATA_DEFAULT_EXT,
                                 sGetSurveyFolder(m_window.controller().settingsManager())))
        return;
    // A failing save throws before the success box, so the box appears only for a written file.
    m_window.checkPresenter().vSaveCheckFile(dialog.sFileName);
    TUserResponse(BOX_CAPTION, "Data saved to\r\n\r\n" + dialog.sFileName,
                  plat::MB_OK | plat::MB_ICONINFORMATION);
}

void TCheckCommands::DirectionsLoadActionExecute() {
    TUserResponse dialog;
    if (!dialog.bGetOpenFileName(DIRECTIONS_DIALOG_TITLE, DIRECTIONS_DIALOG_FILTER))
        return;
    // The same reader as a check data file: it takes whatever blocks the
    // file holds, and refreshes the check views.
    m_window.checkPresenter().vLoadCheckFile(dialog.sFileName);
}

void TCheckCommands::DirectionsSaveActionExecute() {
    TUserResponse dialog;
    // Unlike Save Data, no starting folder is given, and no confirmation box follows.
    if (!dialog.bGetSaveFileName(DIRECTIONS_DIALOG_TITLE, DIRECTIONS_DIALOG_FILTER, DIRECTIONS_DEFAULT_EXT))
        return;
    m_window.checkPresenter().vSaveCheckFile(dialog.sFileName);
}

void TCheckCommands::DirectionsLoadCsvActionExecute() {
    TUserResponse dialog;
    if (!dialog.bGetOpenFileName(DIRECTIONS_DIALOG_TITLE, CSV_DIALOG_FILTER))
        return;
    // Errors from the import reach the window's handler; no box is shown here.
    m_window.checkPresenter().vLoadCsvDirections(dialog.sFileName);
}

void TCheckCommands::UpdateDirBtnClick() {
    m_window.checkPresenter().vApplyEdits();
}

void TCheckCommands::ResultsButtonClick() {
    IGyroToolPresenter& controller = m_window.controller();
    // A new generator is built on each click, so it uses the current settings, tool and
    // thresholds; it stays alive until the Results window closes.
    TReportGenerator generator(m_window.checkPresenter(), *controller.settingsManager().DisplaySettings,
                               controller.tool(), m_window.thresholds());
    TResults results(m_window.dialogParent(), generator, sGetSurveyFolder(controller.settingsManager()));
    results.exec();
}

void TCheckCommands::ManualCalRigButtonClick() {
    TCalRigPresenter& rig = m_window.rigPresenter();
    // Without a rig connection the command ends with only a status line.
    if (!rig.bConnected()) {
        m_window.controller().progressView().vShowMessage(CONNECT_RIG_FIRST);
        return;
    }
    // The window's own client goes to the rig the main window is connected to.
    TManualCalRigLink link;
    // The link copies the rig's host, port and timings, so the manual window opens its own
    // connection.
    link.host = rig.sGetHost();
    link.port = rig.iGetPort();
    link.timings = rig.timings();
    TManualCalRig window(m_window.dialogParent(), link);
    // exec returns when the window closes, so link and window stay alive as long as the window is
    // open.
    window.exec();
}
