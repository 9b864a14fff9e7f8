// The Qt string grid with a survey-sized table, offscreen: filling 10,000
// rows of 25 columns with texts, two colours and a progress bar a row and
// sizing the columns and rows (the work of one station-grid refresh, less
// the formatting of the texts), the same through the grid presenter base's
// forced refresh, and painting the visible part afterwards.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/DeviceSettings/GridPresenter.h"
#include "Platform/Qt/QtStringGrid.h"
#include "support/TestSupport.h"

namespace {

// The grid holds one more row than this, because row 0 carries the column headers and data rows
// run 1 to kRows.
constexpr int kRows = 10000;
constexpr int kCols = 25;
constexpr int kProgressCol = 14;
constexpr int kColouredCols[] = {13, 16};

/// Texts shaped like a station row: numbers with units, times, names.
std::vector<std::vector<std::string>> makeTexts() {
    std::vector<std::vector<std::string>> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
        auto& row = rows[r];
        row.push_back(std::to_string(r + 1));
        // Minutes run 10 to 59 (10 + r % 50) and seconds 10 to 58 (10 + r % 49), so the texts vary
        // from row to row.
        row.push_back("22-07-21 07:" + std::to_string(10 + r % 50) + ":" + std::to_string(10 + r % 49));
        row.push_back(r % 2 ? "Out Run" : "In Run");
        for (int c = 3; c < kCols; ++c)
            row.push_back(std::to_string((r * 37 + c * 11) % 3600) + "." + std::to_string(10 + c) +
                          (c == 3 || c == 4 || c == 9 ? " m" : ""));
        row[kProgressCol] = std::to_string(r % 101);
        // Column 10 gets the same fixed text on every row, replacing the number written by the
        // loop above.
        row[10] = "2 Minute - FINISHED";
    }
    return rows;
}

const std::vector<std::vector<std::string>>& texts() {
    // The static is built on first use and shared by every benchmark, so making the texts stays
    // out of the timings.
    static const auto t = makeTexts();
    return t;
}

void fill(plat::IStringGrid& grid) {
    const auto& t = texts();
    // Text row r goes to grid row r + 1, below the header row.
    grid.setRowCount(kRows + 1);
    for (int r = 0; r < kRows; ++r) {
        const int row = r + 1;
        for (int c = 0; c < kCols; ++c)
            grid.setCell(c, row, t[r][c]);
        for (int c : kColouredCols)
            grid.setCellColor(c, row, r % 7 ? plat::clNone : 0x8BE0FE);
        grid.addProgress(kProgressCol, row, 0, 100);
    }
}

// Builds the grid once per benchmark, sized 1400 by 800 with 25 titled columns and column 0 fixed,
// then shows it and processes pending events so the first layout and paint stay outside the timed
// loop.
std::unique_ptr<plat::qt::QtStringGrid> makeGrid() {
    auto grid = std::make_unique<plat::qt::QtStringGrid>();
    grid->resize(1400, 800);
    grid->setColCount(kCols);
    std::vector<std::string> titles;
    for (int c = 0; c < kCols; ++c)
        titles.push_back("Column " + std::to_string(c));
    grid->setColumnHeaders(titles);
    grid->setFixedCols(1);
    grid->show();
    QApplication::processEvents();
    return grid;
}

void BM_FillAndSize(benchmark::State& state) {
    auto grid = makeGrid();
    for (auto _ : state) {
        fill(*grid);
        for (int c = 0; c < kCols; ++c)
            grid->autoSizeColumn(c, 3);
        grid->autoSizeRows(true, 2);
        // The invalidate only schedules the repaint, and processEvents then runs it inside the
        // timed loop.
        grid->invalidate();
        QApplication::processEvents(); // the coalesced repaint
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_FillAndSize)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// A presenter of 25 columns over the prepared texts.
class BenchPresenter : public TGridPresenter {
public:
    explicit BenchPresenter(plat::IStringGrid& grid) : TGridPresenter(grid) {
        for (int c = 0; c < kCols; ++c)
            m_columnTitles.push_back("Column " + std::to_string(c));
        vInitGrid();
    }

protected:
    bool bCanEditCell(int, bool&) override { return false; }
    void vGetEditorType(plat::IStringGrid&, int, int, plat::EditorType&) override {}
    void vGetEditorProp(plat::IStringGrid&, int, int, std::string&) override {}
    bool bNeedsRebuild() override { return true; }
    void vRebuildRows() override {
        vClearRowIndexes();
        fill(grid());
        for (int r = 0; r < kRows; ++r)
            vSetRowIndex(r + 1, 1658412187 + r);
        grid().setFixedRows(1);
        grid().setFixedCols(1);
    }
    void vUpdateHeaders() override { grid().setCell(3, 0, sTitleWithUnit("Depth", "m")); }
    void vBeforeRefresh() override {}
    void vCellEdited(plat::IStringGrid&, int, int, std::string&, bool&) override {}
    bool bGetCellOption(int, int, plat::HAlign&) override { return false; }
    void vGetCellColor(plat::IStringGrid&, int, int, const plat::CellDrawState&, plat::CellLook&) override {}
};

void BM_PresenterForcedRefresh(benchmark::State& state) {
    auto grid = makeGrid();
    BenchPresenter presenter(*grid);
    for (auto _ : state) {
        presenter.vRefresh(true);
        QApplication::processEvents();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_PresenterForcedRefresh)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PaintVisibleRows(benchmark::State& state) {
    auto grid = makeGrid();
    BenchPresenter presenter(*grid);
    // Scrolling to row 5000 makes the grab paint rows from the middle of the table rather than the
    // first page.
    grid->setTopRow(5000);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid->view()->viewport()->grab());
}
BENCHMARK(BM_PaintVisibleRows)->Unit(benchmark::kMillisecond);

} // namespace
