#pragma once
// The station grid: one row per north-seeking station of the collected survey
// data, in time order, 25 columns whose texts and two highlight colours come
// from the station printer. Every refresh rebuilds every row.
//
// The survey data is read through copies taken under its mutex (the stations
// and the well path's selections, in one hold); the grid is filled and
// painted with no survey-data lock held, so the tool thread may store a
// measurement meanwhile: it shows at the next refresh.
//
// A long survey's texts are made by a few short-lived helper threads, each
// over its own share of the copied stations (the printer reads the settings
// under their locks); the GUI thread waits for them, then fills the grid.
//
// No cell can be edited: the depth is shown read-only, as every other value.
//
// The operator's column order, widths and hidden columns are kept in the
// device library's settings file (section "StringGridColumns", key
// "NorthSeekingGrid") and come back at the next start.
//
// GUI thread only, as its grid.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "DeviceLibrary/DeviceSettings/GridPresenter.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"

class TCollectedData;
class TDisplaySettingsEx;
class TNSStation;
class TSettingsManager;

class TNorthSeekingGridPresenter : public TGridPresenter {
public:
    /// Data columns (the index in the title list).
    enum TColumn : int {
        ncStation = 0,
        ncTimestamp,
        ncDirection,
        ncDepth,
        ncOffsetDepth,
        ncInclination,
        ncAzimuth,
        ncOffGravTF,
        ncOffGyroTF,
        ncCourseLength,
        ncStationType,
        ncTemperature,
        ncDuration,
        ncResultFit,
        ncPercentCompleted,
        ncCalculatedHER,
        ncDeltaHER,
        ncCalculatedGt,
        ncDeltaGt,
        ncAccelGx,
        ncAccelGy,
        ncAccelGz,
        ncGyroWx,
        ncGyroWy,
        ncGyroWz,
        COLUMN_COUNT
    };

    /// This grid's key in the settings file's "StringGridColumns" section.
    static constexpr const char* GRID_KEY = "NorthSeekingGrid";
    /// Put in front of the station number of a station the well path uses.
    static constexpr const char* SELECTED_MARK = "* ";
    /// From this many stations on, the texts are made on helper threads.
    static constexpr size_t PARALLEL_FROM = 1000;
    /// At most this many threads make texts (the GUI thread among them).
    static constexpr unsigned MAX_TEXT_THREADS = 4;

    /// The data and the settings manager belong to the controller and
    /// outlive the presenter; so does the grid (its window's).
    TNorthSeekingGridPresenter(plat::IStringGrid& grid, const TCollectedData& data,
                               const TSettingsManager& settings);
    ~TNorthSeekingGridPresenter() override;

protected:
    bool bCanEditCell(int dataCol, bool& canEdit) override;
    void vGetEditorType(plat::IStringGrid& sender, int dataCol, int row, plat::EditorType& editor) override;
    void vGetEditorProp(plat::IStringGrid& sender, int dataCol, int row, std::string& value) override;
    bool bNeedsRebuild() override;
    void vRebuildRows() override;
    void vUpdateHeaders() override;
    void vBeforeRefresh() override;
    void vCellEdited(plat::IStringGrid& sender, int dataCol, int row, std::string& value,
                     bool& valid) override;
    bool bGetCellOption(int position, int row, plat::HAlign& hAlign) override;
    void vGetCellColor(plat::IStringGrid& sender, int row, int position, const plat::CellDrawState& state,
                       plat::CellLook& look) override;

private:
    /// What one row shows, made away from the grid.
    struct TRowLook {
        std::array<std::string, COLUMN_COUNT> texts;
        uint32_t resultFitColor = 0;
        uint32_t deltaHERColor = 0;
    };
    TRowLook RowLook(const TNSStation& station, bool selected) const;
    void vFillRow(const TRowLook& look, int row, int32_t key);

    const TCollectedData& m_data;
    const TDisplaySettingsEx& m_display;
    std::unique_ptr<TStationPrinter> m_printer;
};
