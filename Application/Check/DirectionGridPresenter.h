#pragma once
// Fills the main window's grid of the current direction with its stations:
// one row per station, newest first, eleven columns of the station's values
// as the station printer writes them, the result fit and delta HER cells
// coloured by the printer's warnings. The grid is read-only; each row is
// keyed by its station's time stamp, so that the check presenter finds the
// station of the selected row. Every refresh rebuilds the rows. Column
// states are not kept.
//
// Owned by the check presenter, which refreshes it after every change. GUI
// thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DeviceLibrary/DeviceSettings/GridPresenter.h"

class TKolvexDirections;
class TNSStation;
class TSettingsManager;

class TDirectionGridPresenter : public TGridPresenter {
public:
    /// Data columns of the grid.
    enum TColumn {
        colStation,
        colTimestamp,
        colAzimuth,
        colInclination,
        colGravTF,
        colGyroTF,
        colStationType,
        colTemperature,
        colDuration,
        colResultFit,
        colDeltaHER,
        colCount
    };

    /// The name of the current direction: the selected item of the
    /// directions list, empty when none is selected.
    using TSelectedName = std::function<std::string()>;

    /// None of the references is owned; all outlive the presenter.
    /// The stations come from the collected data through the directions.
    TDirectionGridPresenter(plat::IStringGrid& grid, TSettingsManager& settings, TSelectedName selectedName,
                            const TKolvexDirections& directions);

    /// Copies of the current direction's stations that the collected data
    /// holds, newest first; none without a current direction (or when the
    /// list cannot say which it is).
    void vGetCurrentStations(std::vector<TNSStation>& stations) const;
    /// Writes the station into the row and records its time stamp there.
    void vFillRow(const TNSStation& station, int row);

protected:
    bool bCanEditCell(int dataCol, bool& canEdit) override;
    void vGetEditorType(plat::IStringGrid& sender, int dataCol, int row, plat::EditorType& editor) override;
    void vGetEditorProp(plat::IStringGrid& sender, int dataCol, int row, std::string& value) override;
    bool bNeedsRebuild() override { return true; }
    void vRebuildRows() override;
    /// "Dip" above the inclination column in a dip convention, else "Inclin".
    void vUpdateHeaders() override;
    void vBeforeRefresh() override {}
    void vCellEdited(plat::IStringGrid& sender, int dataCol, int row, std::string& value,
                     bool& valid) override;
    bool bGetCellOption(int position, int row, plat::HAlign& hAlign) override;
    void vGetCellColor(plat::IStringGrid& sender, int row, int position, const plat::CellDrawState& state,
                       plat::CellLook& look) override;

private:
    TSettingsManager& m_settings;
    TSelectedName m_selectedName;
    const TKolvexDirections& m_directions;
};
