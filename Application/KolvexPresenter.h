#pragma once
// Joins the check model to the main window: owns the program's one list of
// directions and the grid presenter of the current direction's stations,
// and keeps the window's direction controls in step with them (the
// directions list, whose selected item is the current direction; the
// direction editors; the name labels; the azimuth statistics grid; the
// direction actions). It carries out the file operations of the check (the
// check data and directions files, the directions kept in "Kolvexer.ini",
// the CSV import) and answers the collection worker.
//
// The controls belong to the GUI thread and are not owned: a widget
// destroyed before the presenter is skipped; the grids must outlive it.
// Every change of the model is followed by a refresh of the views on the GUI
// thread. The operations the collection worker calls from its own thread
// (the completeness test, adding the last station, the rig command, saving
// the check data file, the refresh) hand their work on the model to the GUI
// thread and wait; everything else is called on the GUI thread.

#include <QMetaObject>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class TCalRigCommand;
class TCollectedData;
class TDirectionGridPresenter;
class TDirectionResults;
class TKolvexDirections;
class TKolvexThresholds;
class TSettingsManager;

namespace plat {
class IniFile;
class IStringGrid;
} // namespace plat

class TKolvexPresenter {
public:
    /// Azimuth limits used while no thresholds are set (degrees).
    static constexpr double DEFAULT_ERROR_LIMIT = 1.5;
    static constexpr double DEFAULT_STDDEV_LIMIT = 1.0;
    static constexpr int RESULTS_COLUMNS = 6;
    static constexpr int RESULTS_ROWS = 2;

    /// The collected data and the settings manager are the controller's; the
    /// list and the grid the main window's. None is owned.
    TKolvexPresenter(TCollectedData& collectedData, TSettingsManager& settings, QListWidget* directionsList,
                     plat::IStringGrid& directionGrid);
    ~TKolvexPresenter();
    TKolvexPresenter(const TKolvexPresenter&) = delete;
    TKolvexPresenter& operator=(const TKolvexPresenter&) = delete;

    /// The thresholds of the application settings (not owned; may be null).
    void vSetThresholds(const TKolvexThresholds* thresholds) { m_thresholds = thresholds; }
    /// Adds the label to the name labels and keeps the four editors; any may
    /// be null.
    void vBindEdits(QLabel* nameLabel, QLineEdit* azimuthEdit, QLineEdit* dipEdit, QLineEdit* toolFaceEdit,
                    QLineEdit* countEdit);
    /// Sets up the azimuth statistics grid (not owned): six columns
    /// "Average", "Average Error", "Standard Deviation", "Maximum",
    /// "Minimum", "Spread" over one row.
    void vBindResultsGrid(plat::IStringGrid* grid);
    /// "Delete Direction", "Add Direction" and "Delete Station".
    void vBindActions(QAction* deleteDirection, QAction* addDirection, QAction* deleteStation);
    /// The label that shows the station usage (sGetStationUsage); every
    /// refresh of the views sets it, so it follows each station included
    /// or excluded at once. May be null.
    void vBindStationUsageLabel(QLabel* label);

    // --- Files (GUI thread, except vSaveCheckFile) -------------------------
    void vSaveDirections(plat::IniFile& ini);
    /// Reads the directions kept in the settings file, then refreshes.
    void vLoadDirections(const plat::IniFile& ini);
    /// Any thread: the file's text is made on the GUI thread, the file is
    /// written on the calling thread (atomically). ECheckFileError when it
    /// cannot be written.
    void vSaveCheckFile(const std::string& path);
    /// Reads a check data or directions file, then refreshes. ECheckFileError
    /// (nothing changed) when the file cannot be read or does not parse.
    void vLoadCheckFile(const std::string& path);
    /// Imports directions from a CSV file, then refreshes, also when a cell
    /// did not convert (the error then passes on; the rows before it stay).
    void vLoadCsvDirections(const std::string& path);
    void vAddDefaultDirections();

    // --- Directions (GUI thread) -------------------------------------------
    /// The selected item of the list; selects the first item when none (or
    /// one out of range) is selected; empty when the list is empty.
    std::string sGetSelectedName();
    /// Nothing for an empty name; a direction of the name is replaced.
    void vAddDirection(const std::string& name, double azimuth);
    void vSetDirection(const std::string& name, int32_t count, double azimuth, double inclination,
                       double toolFace);
    void vDeleteDirection(const std::string& name);
    void vDeleteSelectedDirection();
    /// Asks for a name ("Direction Name"); adds a direction of that name at
    /// azimuth 0 unless the answer is empty.
    void vAskAndAddDirection();
    /// Writes the editors back into the current direction: a text that is
    /// not a number leaves its value, except the dip, which then becomes 0.
    void vApplyEdits();
    /// Excludes the station of the direction grid's selected row.
    void vDeleteSelectedStation();
    /// Includes the station in the current direction (the all-stations
    /// window's "Add Station").
    void vIncludeStation(int32_t timestamp);

    // --- The collection worker (any thread) ---------------------------------
    bool bIsCurrentDirectionComplete();
    /// Includes the newest station in the current direction, then refreshes;
    /// the model's error for a station without valid data passes on.
    void vAddLastStation();
    /// Includes the newest station in the current direction when it is newer
    /// than the given time and in no direction yet, then refreshes; false
    /// when there is no such station (TKolvexDirections::bAddNewStation).
    bool bAddNewStation(int32_t newerThan);
    /// The rig target of the direction; plat::EResNotFound when absent.
    std::unique_ptr<TCalRigCommand> GetRigCommand(const std::string& name);
    /// "No data." without stations, else "<used> / <stations> stations used".
    std::string sGetStationUsage();
    /// Has the GUI thread refresh the views and waits until it is done.
    void vRefresh();

    // --- Views (GUI thread) --------------------------------------------------
    void vRefreshViews();
    /// Shows the azimuth statistics in row 1 of the grid, coloured against
    /// the thresholds.
    void vFillResultsGrid(plat::IStringGrid& grid, const TDirectionResults& results) const;
    /// Sets the edit's text keeping the caret where it was (within the new
    /// text), nothing selected; nothing for a null edit.
    static void vSetEditText(QLineEdit* edit, const std::string& text);

    /// The GyroTF threshold in degrees.
    double dGetGyroTFLimit() const;
    double dGetErrorLimit() const;
    double dGetStdDevLimit() const;

    TKolvexDirections& GetDirections() { return *m_directions; }
    TDirectionGridPresenter& GetDirectionGridPresenter() { return *m_gridPresenter; }

private:
    /// The station usage text of the model (GUI thread).
    std::string sUsageText() const;
    void vSizeResultsGrid(plat::IStringGrid& grid) const;
    void vSelectRow(int row);

    TSettingsManager& m_settings;
    const TKolvexThresholds* m_thresholds = nullptr;
    QPointer<QListWidget> m_directionsList;
    plat::IStringGrid* m_resultsGrid = nullptr;
    std::vector<QPointer<QLabel>> m_nameLabels;
    QPointer<QLabel> m_usageLabel;
    QPointer<QLineEdit> m_azimuthEdit;
    QPointer<QLineEdit> m_dipEdit;
    QPointer<QLineEdit> m_toolFaceEdit;
    QPointer<QLineEdit> m_countEdit;
    std::vector<QMetaObject::Connection> m_bindings;
    /// Set while the presenter itself changes the list, whose selection
    /// signals then do not refresh.
    bool m_changingList = false;
    // The grid presenter reads the directions: it goes first.
    std::unique_ptr<TKolvexDirections> m_directions;
    std::unique_ptr<TDirectionGridPresenter> m_gridPresenter;
};
