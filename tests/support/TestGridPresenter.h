#pragma once
// A small grid presenter over a list of items, for the tests of the grid
// presenter base against the fake grid and against the widget. Data column
// 0 shows the item's name, 1 its depth ("12.50 m", the only editable
// column), 2 its azimuth, 3 a note; every answer can be changed by a test,
// and every call is counted.

#include <string>
#include <vector>

#include "DeviceLibrary/DeviceSettings/GridPresenter.h"
#include "Platform/Exceptions.h"

namespace kvtest {

struct GridItem {
    int key = 0;
    std::string name;
    std::string depth;
    std::string azimuth;
    std::string note;
    plat::GridColor noteColor = plat::clNone;
    bool progress = false; ///< the note is a percentage shown as a bar
};

class TestGridPresenter : public TGridPresenter {
public:
    enum Column { Name, Depth, Azimuth, Note };

    /// With a settings path and key the column states are kept there.
    explicit TestGridPresenter(plat::IStringGrid& grid, std::vector<GridItem> initial = {},
                               const std::string& settingsPath = "", const std::string& gridKey = "")
        : TGridPresenter(grid), items(std::move(initial)) {
        setColumnStatesStore(settingsPath, gridKey);
        bindCellColorEvent();
        m_columnTitles = {"Name", "Depth", "Azimuth", "Note"};
        vInitGrid();
    }

    // What the presenter answers.
    std::vector<GridItem> items;
    bool needsRebuild = true;
    bool editableDepth = true;
    bool refuseAll = false;           ///< bCanEditCell returns false
    bool alignNoteLeft = false;       ///< bGetCellOption sets the note column itself
    bool scrollHomeOnRebuild = false; ///< the rebuild scrolls to the first row and column
    std::string depthUnit = "m";
    plat::GridColor paintBrush = plat::clNone; ///< set by the cell-colour event when not clNone

    // What the base asked of it.
    int headerUpdates = 0;
    int beforeRefreshes = 0;
    int rebuilds = 0;
    std::vector<int> canEditColumns; ///< data columns asked
    std::vector<int> cellOptionPositions;
    std::vector<int> editorTypeColumns;
    std::vector<int> editedColumns;
    std::vector<std::string> editedValues;

    // Open for the tests.
    using TGridPresenter::vInitGrid;

protected:
    bool bCanEditCell(int dataCol, bool& canEdit) override {
        canEditColumns.push_back(dataCol);
        if (refuseAll)
            return false;
        canEdit = editableDepth && dataCol == Depth;
        return canEdit;
    }
    void vGetEditorType(plat::IStringGrid&, int dataCol, int, plat::EditorType& editor) override {
        editorTypeColumns.push_back(dataCol);
        editor = dataCol == Depth ? plat::EditorType::edFloat : plat::EditorType::edNormal;
    }
    void vGetEditorProp(plat::IStringGrid&, int dataCol, int, std::string& value) override {
        if (dataCol == Depth)
            vCutAtFirstBlank(value);
    }
    bool bNeedsRebuild() override { return needsRebuild; }
    void vRebuildRows() override {
        ++rebuilds;
        plat::IStringGrid& g = grid();
        vClearRowIndexes();
        if (items.empty()) {
            vResetRows();
            return;
        }
        g.setRowCount(static_cast<int>(items.size()) + 1);
        for (size_t i = 0; i < items.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            const GridItem& item = items[i];
            vSetRowIndex(row, item.key);
            g.setCell(Name, row, item.name);
            g.setCell(Depth, row, item.depth);
            g.setCell(Azimuth, row, item.azimuth);
            g.setCell(Note, row, item.note);
            g.setCellColor(Note, row, item.noteColor);
            if (item.progress)
                g.addProgress(Note, row, 0, 100);
            else
                g.removeProgress(Note, row);
        }
        g.setFixedRows(1);
        g.setFixedCols(1);
        if (scrollHomeOnRebuild) {
            g.setTopRow(1);
            g.setLeftCol(1);
        }
    }
    void vUpdateHeaders() override {
        ++headerUpdates;
        grid().setCell(Depth, 0, sTitleWithUnit("Depth", depthUnit));
    }
    void vBeforeRefresh() override { ++beforeRefreshes; }
    void vCellEdited(plat::IStringGrid&, int dataCol, int, std::string& value, bool& valid) override {
        editedColumns.push_back(dataCol);
        editedValues.push_back(value);
        if (value == "bad")
            valid = false;
        if (value == "throw")
            throw plat::ENotImplemented("depth edit");
    }
    bool bGetCellOption(int position, int row, plat::HAlign& hAlign) override {
        cellOptionPositions.push_back(position);
        if (alignNoteLeft && row > 0 && grid().columnAtPosition(position) == Note) {
            hAlign = plat::HAlign::taLeftJustify;
            return true;
        }
        return false;
    }
    void vGetCellColor(plat::IStringGrid&, int, int, const plat::CellDrawState&,
                       plat::CellLook& look) override {
        if (paintBrush != plat::clNone)
            look.brush = paintBrush;
    }
};

/// n items keyed 100, 101, ... with distinct texts.
inline std::vector<GridItem> gridItems(int n) {
    std::vector<GridItem> items;
    for (int i = 0; i < n; ++i)
        items.push_back({100 + i, "Station " + std::to_string(i + 1), std::to_string(10 + i) + ".50 m",
                         std::to_string(i * 10) + ".0", "note " + std::to_string(i)});
    return items;
}

} // namespace kvtest
