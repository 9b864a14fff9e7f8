#pragma once
// The main window's commands that move check data in and out: loading and
// saving check data files (".qzcal") and directions files (".caldir"),
// importing directions from a CSV file, exporting the raw packets and the
// processed stations beside the check data file, writing the direction
// editors back into the current direction, and opening the Results and the
// manual rig windows. The window's handlers forward to these.
//
// GUI thread only. A cancelled file dialog ends a command without effect.
// Errors raise to the caller (the window's handler shows them), except a
// check data file that does not load, which is reported here with the
// reason (logged, a status line, and for Load Data a message box).

#include <string>

class ICheckWindow;
class TGyroToolData;
class TSettingsManager;

class TCheckCommands {
public:
    static constexpr const char* DATA_DIALOG_TITLE = "QZ Cal Data";
    static constexpr const char* DATA_DIALOG_FILTER = "QZ Kolvex (*.qzcal)|*.qzcal";
    static constexpr const char* DATA_DEFAULT_EXT = "*.qzcal";
    static constexpr const char* DIRECTIONS_DIALOG_TITLE = "Cal Directions";
    static constexpr const char* DIRECTIONS_DIALOG_FILTER = "CalDirections (*.caldir)|*.caldir";
    static constexpr const char* DIRECTIONS_DEFAULT_EXT = "*.caldir";
    static constexpr const char* CSV_DIALOG_FILTER = "Directions Csv (*.csv)|*.csv";
    static constexpr const char* PACKETS_ENDING = "-Packets.txt";
    static constexpr const char* PROCESSED_ENDING = "-Processed.csv";
    static constexpr const char* PROCESSED_HEADER =
        "Timestamp,Azimuth,Inclination,Grav TF,Gyro TF,Quality,Type";
    static constexpr const char* CONNECT_RIG_FIRST = "Connect to CalRig before accessing manual control.";

    /// The window outlives the commands.
    explicit TCheckCommands(ICheckWindow& window);

    /// Loads a check data file (the command line's, a dropped one, Load
    /// Data's); when it cannot be read nothing changes, "Data not loaded
    /// from " with the path and the reason is logged and shown, the reason
    /// goes to *reason and the answer is false.
    bool bLoadCheckFile(const std::string& path, std::string* reason = nullptr);

    /// "Export Raw Data": the packets and processed files beside the check
    /// data file, then a box naming both.
    void ExportDataActionExecute();
    /// "Load Data".
    void LoadDirDataButtonClick();
    /// "Save Data" (the dialog opens in the survey folder).
    void SaveDataItemClick();
    /// "&Load Directions".
    void DirectionsLoadActionExecute();
    /// "&Save Directions".
    void DirectionsSaveActionExecute();
    /// "&Load CSV Directions".
    void DirectionsLoadCsvActionExecute();
    /// "Update Direction".
    void UpdateDirBtnClick();
    /// "View &Results": the Results window over a fresh report generator,
    /// its file dialogs opening in the survey folder.
    void ResultsButtonClick();
    /// "Manual Control": the manual rig window while the rig is connected.
    void ManualCalRigButtonClick();

    /// The check data file of the current survey: the survey file path of
    /// the option settings with the check data extension.
    static std::string sGetCheckFilePath(TSettingsManager& settings);
    /// The survey folder: the folder of the check data file.
    static std::string sGetSurveyFolder(TSettingsManager& settings);
    /// The two raw export files of a check data file path: in its folder,
    /// its name without extension followed by the endings.
    static std::string sGetPacketsPath(const std::string& checkFilePath);
    static std::string sGetProcessedPath(const std::string& checkFilePath);
    /// Writes the two raw exports of the data, read under its lock (lines
    /// ended by CR LF; each file replaced in one go). plat::EInOutError
    /// naming the file that cannot be written.
    static void vWriteRawExports(const TGyroToolData& data, const std::string& packetsPath,
                                 const std::string& processedPath);

private:
    ICheckWindow& m_window;
};
