/*
 * Fills the north-seeking station grid again at every refresh, from one locked copy of the survey
 * data. vRebuildRows takes the copy, makes each row's texts and colours through the station
 * printer, and then writes them into the grid. For large surveys it shares the text work among
 * helper threads through forShares. The column table ties each data column to the printer's key
 * for it. The editor hooks refuse every edit.
 */
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"

#include <algorithm>
#include <array>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"

namespace {

using K = TStationPrinter;

struct ColumnDef {
    const char* title;
    K::TStationDataColumns key;
};

// The entries must follow the TColumn order, because RowLook indexes this table by data column and
// the constructor adds the titles in this order. More entries than COLUMN_COUNT would not compile.
constexpr std::array<ColumnDef, TNorthSeekingGridPresenter::COLUMN_COUNT> kColumns = {{
    {"Station", K::sdcStation},
    {"Timestamp", K::sdcTimestamp},
    {"Direction", K::sdcDirection},
    {"Depth", K::sdcDepth},
    {"Offset Depth", K::sdcOffsetDepth},
    {"Inclination", K::sdcInclination},
    {"Azimuth", K::sdcAzimuth},
    {"Off Grav TF", K::sdcOffGravTF},
    {"Off Gyro TF", K::sdcOffGyroTF},
    {"Course Length", K::sdcCourseLength},
    {"Station Type", K::sdcStationType},
    {"Temperature", K::sdcTemperature},
    {"Duration", K::sdcDuration},
    {"Result Fit", K::sdcResultFit},
    {"% Completed", K::sdcPercentCompleted},
    {"Calculated HER", K::sdcCalculatedHER},
    {"Delta HER", K::sdcDeltaHER},
    {"Calculated Gt", K::sdcCalculatedGt},
    {"Delta Gt", K::sdcDeltaGt},
    {"Accel Gx", K::sdcAccelGx},
    {"Accel Gy", K::sdcAccelGy},
    {"Accel Gz", K::sdcAccelGz},
    {"Gyro Wx", K::sdcGyroWx},
    {"Gyro Wy", K::sdcGyroWy},
    {"Gyro Wz", K::sdcGyroWz},
}};

// The range of the percent-completed bar in each row.
constexpr int kProgressMin = 0;
constexpr int kProgressMax = 100;

/// What one rebuild shows, copied in one hold of the survey data's mutex.
struct Snapshot {
    TGyroToolData::TNSStationMap stations;
    TStationKeySet inRunSelected;
    TStationKeySet outRunSelected;

    // Selection sets hold unsigned keys, so the station key is cast first; a station in either the
    // in-run or the out-run selection counts as selected.
    bool bIsSelected(int32_t key) const {
        const auto k = static_cast<uint32_t>(key);
        return inRunSelected.count(k) != 0 || outRunSelected.count(k) != 0;
    }
};

// The stations and both selections are copied in one hold, so they match each other; all later
// work reads the copy with no lock held.
Snapshot takeSnapshot(const TCollectedData& data) {
    Snapshot s;
    TMXLock lock(data.GetDataMutex());
    s.stations = data.GetNSStations();
    const TWellPath& path = data.GetWellPath();
    s.inRunSelected = path.GetInLog().GetSelection().GetSelectedNS();
    s.outRunSelected = path.GetOutLog().GetSelection().GetSelectedNS();
    return s;
}

/// Runs fn(begin, end) over [0, count) in up to `threads` contiguous shares,
/// the first on the calling thread; returns when all have ended and raises
/// the first failure. A share whose thread cannot be started runs here.
template <class Fn> void forShares(size_t count, unsigned threads, Fn&& fn) {
    // A thread count of 0 is taken as 1. The share size is the ceiling of count/threads: 10
    // stations on 4 threads gives a share of 3, so helpers run [3,6), [6,9) and [9,10) and the
    // caller runs [0,3). With 0 stations the loop is skipped and fn(0,0) runs once.
    threads = std::max(1u, threads);
    const size_t share = (count + threads - 1) / threads;
    std::vector<std::future<void>> others;
    for (size_t begin = share; begin < count; begin += share) {
        const size_t end = std::min(count, begin + share);
        try {
            // fn is captured by reference. This holds because the function waits on every future
            // before it returns, and futures from std::async block in their destructors, even when
            // the caller's own share throws.
            others.push_back(std::async(std::launch::async, [&fn, begin, end] { fn(begin, end); }));
        } catch (const std::system_error&) {
            // std::async reports a thread that cannot be started as std::system_error; that share
            // then runs here, in order.
            fn(begin, end);
        }
    }
    fn(0, std::min(count, share));
    // get rethrows a helper's exception, taking the helpers in the order they were started.
    for (std::future<void>& f : others)
        f.get();
}

} // namespace

TNorthSeekingGridPresenter::TNorthSeekingGridPresenter(plat::IStringGrid& grid, const TCollectedData& data,
                                                       const TSettingsManager& settings)
    : TGridPresenter(grid), m_data(data), m_display(*settings.DisplaySettings),
      m_printer(std::make_unique<TStationPrinter>(settings)) {
    bindCellColorEvent();
    for (const ColumnDef& c : kColumns)
        m_columnTitles.emplace_back(c.title);
    // The titles and the column-state store are set before vInitGrid runs.
    setColumnStatesStore(settings.sGetSettingsIniPath(), GRID_KEY);
    vInitGrid();
    // The bars show one flat colour whatever their level.
    grid.setProgressColor(plat::clHighlight);
}

TNorthSeekingGridPresenter::~TNorthSeekingGridPresenter() = default;

bool TNorthSeekingGridPresenter::bCanEditCell(int, bool& canEdit) {
    // The depth is read-only until a station's depth may be changed from
    // here; every other value always is.
    canEdit = false;
    return false;
}

void TNorthSeekingGridPresenter::vGetEditorType(plat::IStringGrid&, int dataCol, int,
                                                plat::EditorType& editor) {
    // Only the depth column gets a float editor.
    editor = dataCol == ncDepth ? plat::EditorType::edFloat : plat::EditorType::edNormal;
}

void TNorthSeekingGridPresenter::vGetEditorProp(plat::IStringGrid&, int dataCol, int, std::string& value) {
    if (dataCol == ncDepth)
        vCutAtFirstBlank(value);
}

bool TNorthSeekingGridPresenter::bNeedsRebuild() {
    // Always true, so every refresh rebuilds every row.
    return true;
}

void TNorthSeekingGridPresenter::vRebuildRows() {
    const Snapshot snapshot = takeSnapshot(m_data);
    // The pointers point into snapshot, which lives until this function returns; the rows follow
    // the map's key order.
    std::vector<std::pair<int32_t, const TNSStation*>> stations;
    stations.reserve(snapshot.stations.size());
    for (const auto& [key, station] : snapshot.stations)
        stations.emplace_back(key, &station);

    std::vector<TRowLook> looks(stations.size());
    // Under 1000 stations the texts are made on this thread alone. Otherwise at most 4 threads are
    // used; if hardware_concurrency reports 0, forShares raises it to 1.
    const unsigned threads = stations.size() < PARALLEL_FROM
                                 ? 1u
                                 : std::min(MAX_TEXT_THREADS, std::thread::hardware_concurrency());
    forShares(stations.size(), threads, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            looks[i] = RowLook(*stations[i].second, snapshot.bIsSelected(stations[i].first));
    });

    plat::IStringGrid& g = grid();
    // One row per station plus the header row.
    g.setRowCount(static_cast<int>(stations.size()) + 1);
    vClearRowIndexes();
    if (stations.empty()) {
        // An empty survey still keeps one blank data row under the header, because the grid is set
        // to 1 fixed row.
        g.setRowCount(2);
        vResetRows();
    }
    for (size_t i = 0; i < stations.size(); ++i)
        vFillRow(looks[i], static_cast<int>(i) + 1, stations[i].first);
    g.setFixedRows(1);
    g.setFixedCols(1);
}

TNorthSeekingGridPresenter::TRowLook TNorthSeekingGridPresenter::RowLook(const TNSStation& station,
                                                                         bool selected) const {
    TRowLook look;
    TStationPrinter::TColumnTexts texts = m_printer->mapGetColumnTexts(station);
    for (size_t col = 0; col < look.texts.size(); ++col)
        look.texts[col] = std::move(texts[kColumns[col].key]);
    if (selected)
        look.texts[ncStation].insert(0, SELECTED_MARK);
    look.resultFitColor = m_printer->iGetResultFitColor(station);
    look.deltaHERColor = m_printer->iGetDeltaHERColor(station);
    return look;
}

void TNorthSeekingGridPresenter::vFillRow(const TRowLook& look, int row, int32_t key) {
    plat::IStringGrid& g = grid();
    vSetRowIndex(row, key);
    for (int col = 0; col < COLUMN_COUNT; ++col)
        g.setCell(col, row, look.texts[static_cast<size_t>(col)]);
    // Cells are kept by data column: a moved or hidden column keeps its
    // colours and its bars.
    g.setCellColor(ncResultFit, row, look.resultFitColor);
    g.setCellColor(ncDeltaHER, row, look.deltaHERColor);
    // Added on every rebuild, since every row is filled again.
    g.addProgress(ncPercentCompleted, row, kProgressMin, kProgressMax);
}

void TNorthSeekingGridPresenter::vUpdateHeaders() {
    plat::IStringGrid& g = grid();
    // The depth unit is read once and used in three titles.
    const std::string depthUnit = m_display.sGetDepthUnit();
    g.setCell(ncDepth, 0, sTitleWithUnit("Depth", depthUnit));
    g.setCell(ncOffsetDepth, 0, sTitleWithUnit("Off Depth", depthUnit));
    g.setCell(ncCourseLength, 0, sTitleWithUnit("Course Length", depthUnit));
    g.setCell(ncTemperature, 0, sTitleWithUnit("Temperature", m_display.sGetTemperatureUnit()));
    g.setCell(ncInclination, 0, m_display.bIsDipConvention() ? "Dip" : "Inclination");
}

void TNorthSeekingGridPresenter::vBeforeRefresh() {
    // The controls are enabled only while the survey has stations.
    vEnableControls(m_data.bHasStations());
}

void TNorthSeekingGridPresenter::vCellEdited(plat::IStringGrid&, int, int, std::string&, bool& valid) {
    // Nothing here is editable; a value that reaches us anyway is refused
    // and the cell keeps its text.
    valid = false;
}

bool TNorthSeekingGridPresenter::bGetCellOption(int position, int row, plat::HAlign& hAlign) {
    if (row == 0)
        return false;
    // The screen position is turned into a data column, so a moved column keeps its alignment.
    const int dataCol = grid().columnAtPosition(position);
    if (dataCol == ncStation || dataCol == ncTimestamp)
        return false; // the base aligns these by their text
    hAlign = plat::HAlign::taRightJustify;
    return true;
}

// Left empty on purpose: the colours are already stored in the cells by vFillRow.
void TNorthSeekingGridPresenter::vGetCellColor(plat::IStringGrid&, int, int, const plat::CellDrawState&,
                                               plat::CellLook&) {
    // The two coloured cells get their colour when the row is filled.
}
