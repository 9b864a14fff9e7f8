/*
 * Feeds the direction grid. vRebuildRows asks the selected-name callback for the current direction
 * and takes copies of its stations from the directions. vFillRow then writes each station into its
 * own row, taking the texts and the two warning colours from a station printer built on the
 * settings. Row 0 holds the titles, and the station rows start at row 1. The editing and cell-look
 * hooks of the base presenter are left empty or answer no, so the grid only shows data.
 */
#include "Application/Check/DirectionGridPresenter.h"

#include <exception>
#include <utility>

#include "Application/Check/KolvexDirections.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/SurveyData/NSStation.h"

namespace {

using K = TStationPrinter::TStationDataColumns;

/// Title and printer column of each data column, in data-column order.
struct TColumnDef {
    const char* title;
    K key;
};
// vFillRow indexes COLUMNS by TColumn, so the entries must stay in the enum's order; more entries
// than colCount do not compile.
constexpr TColumnDef COLUMNS[TDirectionGridPresenter::colCount] = {
    {"Station", K::sdcStation},          {"Timestamp", K::sdcTimestamp},     {"Azimuth", K::sdcAzimuth},
    {"Inclin", K::sdcInclination},       {"Grav TF", K::sdcOffGravTF},       {"Gyro TF", K::sdcOffGyroTF},
    {"Station Type", K::sdcStationType}, {"Temperature", K::sdcTemperature}, {"Duration", K::sdcDuration},
    {"Result Fit", K::sdcResultFit},     {"Delta HER", K::sdcDeltaHER},
};

} // namespace

TDirectionGridPresenter::TDirectionGridPresenter(plat::IStringGrid& grid, TSettingsManager& settings,
                                                 TSelectedName selectedName,
                                                 const TKolvexDirections& directions)
    : TGridPresenter(grid), m_settings(settings), m_selectedName(std::move(selectedName)),
      m_directions(directions) {
    bindCellColorEvent();
    for (const TColumnDef& column : COLUMNS)
        m_columnTitles.emplace_back(column.title);
    vInitGrid();
}

void TDirectionGridPresenter::vGetCurrentStations(std::vector<TNSStation>& stations) const {
    std::string name;
    // A callback that throws a std::exception leaves the stations untouched, as do an empty
    // callback, an empty name or a name the directions do not know.
    try {
        name = m_selectedName ? m_selectedName() : std::string();
    } catch (const std::exception&) {
        return;
    }
    if (name.empty() || !m_directions.bHasDirection(name))
        return;
    m_directions.vGetDirectionStations(m_directions.GetDirection(name), stations);
}

void TDirectionGridPresenter::vFillRow(const TNSStation& station, int row) {
    vSetRowIndex(row, station.iGetTimestamp());
    const TStationPrinter printer(m_settings);
    const TStationPrinter::TColumnTexts texts = printer.mapGetColumnTexts(station);
    plat::IStringGrid& g = grid();
    // Each cell takes the printer's text for its data column; a column the printer gives no text
    // for is written empty.
    for (int col = 0; col < colCount; ++col) {
        auto it = texts.find(COLUMNS[col].key);
        g.setCell(col, row, it == texts.end() ? std::string() : it->second);
    }
    // Cells are addressed by data column: the colours stay on their columns
    // wherever the operator has moved them.
    g.setCellColor(colResultFit, row, printer.iGetResultFitColor(station));
    g.setCellColor(colDeltaHER, row, printer.iGetDeltaHERColor(station));
}

void TDirectionGridPresenter::vRebuildRows() {
    plat::IStringGrid& g = grid();
    // The grid is cut to the title row and one row before the row indexes are cleared. Without
    // stations it stays that way, one empty row under the titles, and the fixed row and column are
    // not set.
    g.setRowCount(2);
    vResetRows();
    vClearRowIndexes();
    std::vector<TNSStation> stations;
    vGetCurrentStations(stations);
    if (stations.empty())
        return;
    // One row per station below the titles: three stations give four rows, filled as rows 1 to 3.
    g.setRowCount(static_cast<int>(stations.size()) + 1);
    for (size_t i = 0; i < stations.size(); ++i)
        vFillRow(stations[i], static_cast<int>(i) + 1);
    g.setFixedRows(1);
    g.setFixedCols(1); // the station column stays in view while scrolling
}

void TDirectionGridPresenter::vUpdateHeaders() {
    // The title is kept as well as written, so the stored titles match the header cell.
    const std::string title = m_settings.DisplaySettings->bIsDipConvention() ? "Dip" : "Inclin";
    m_columnTitles[colInclination] = title;
    grid().setCell(colInclination, 0, title);
}

bool TDirectionGridPresenter::bCanEditCell(int, bool& canEdit) {
    // Every cell answers that it cannot be edited.
    canEdit = false;
    return false;
}

void TDirectionGridPresenter::vGetEditorType(plat::IStringGrid&, int, int, plat::EditorType&) {}

void TDirectionGridPresenter::vGetEditorProp(plat::IStringGrid&, int, int, std::string&) {}

void TDirectionGridPresenter::vCellEdited(plat::IStringGrid&, int, int, std::string&, bool&) {}

bool TDirectionGridPresenter::bGetCellOption(int, int, plat::HAlign&) {
    return false;
}

// No look is changed here; the only colours are those vFillRow set on the cells.
void TDirectionGridPresenter::vGetCellColor(plat::IStringGrid&, int, int, const plat::CellDrawState&,
                                            plat::CellLook&) {}
