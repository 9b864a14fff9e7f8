#pragma once
// Base of the presenters that fill a string grid from a data model. It owns
// the grid's look and column model (titles, the operator's column order and
// hidden columns, the column picker, the column states kept in the settings
// file), the map from grid rows to model indexes, the grid's events and the
// refresh sequence. A derived presenter appends its column titles, may name
// where its column states are kept, calls vInitGrid() last in its
// constructor and answers the ten operations below.
//
// The grid belongs to a window and outlives the presenter. GUI thread only;
// the update tracker alone may be read from any thread.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "DeviceLibrary/DeviceSettings/DataChangeHandler.h"
#include "DeviceLibrary/DeviceSettings/PresenterUpdateTracker.h"
#include "Platform/StringGrid.h"

namespace plat {
class IEnableable;
}

class TGridPresenter : public TPresenterUpdateTracker, public TDataChangeHandler {
public:
    /// Settings-file section of the saved column states.
    static constexpr const char* kColumnStatesSection = "StringGridColumns";

    /// Controls that follow vEnableControls(); any may be null. Not owned.
    struct EnableTargets {
        std::array<plat::IEnableable*, 3> flagActions{};   ///< enabled with the flag
        std::array<plat::IEnableable*, 3> alwaysActions{}; ///< always enabled
        std::array<plat::IEnableable*, 2> flagControls{};  ///< enabled with the flag
    };

    /// Binds the grid's events to this presenter, gives the grid its
    /// standard style and sets up its column picker. The columns are left to
    /// vInitGrid().
    explicit TGridPresenter(plat::IStringGrid& grid);
    /// Releases the grid's events, then writes the column states to the
    /// settings file when a path and key were given (a failure is ignored).
    ~TGridPresenter() override;
    TGridPresenter(const TGridPresenter&) = delete;
    TGridPresenter& operator=(const TGridPresenter&) = delete;

    /// Redraws the grid; rebuilds the rows when forced or when the derived
    /// presenter asks for it. Leaves the rows alone while an editor is open.
    void vRefresh(bool force);
    /// The header and one empty row.
    void vResetRows();
    /// Empties every cell of the row (text, colour, font style, progress
    /// bar); returns the column count.
    int vClearRow(int row);
    void vSetRowIndex(int row, int index);
    void vClearRowIndexes();
    /// The model index shown in a row; -1 for the header and unrecorded rows.
    int iRowToIndex(int row) const;
    /// iRowToIndex() of the grid's current row.
    int iSelectedIndex() const;
    /// Keeps the part before the first blank.
    static void vCutAtFirstBlank(std::string& text);
    /// "title (unit)".
    static std::string sTitleWithUnit(const std::string& title, const std::string& unit);
    void vEnableControls(bool enable);
    void setEnableTargets(const EnableTargets& targets) { m_enableTargets = targets; }

    void vDataChanged() override;
    void vDataReloaded() override;

    plat::IStringGrid& grid() const { return m_grid; }

protected:
    /// Sets up the grid's look and columns from the titles, restores the
    /// saved column states and shows the first refresh. Call once, last in
    /// the derived constructor.
    void vInitGrid();
    /// Where the column states are kept: a settings file and this grid's key
    /// in its "StringGridColumns" section. Set before vInitGrid(); without it
    /// nothing is read or written.
    void setColumnStatesStore(const std::string& settingsPath, const std::string& gridKey);
    /// Binds the grid's cell-colour event to vGetCellColor().
    void bindCellColorEvent();

    // Answered by the derived presenter. A data column is the index in the
    // title list; a position is a displayed column.
    /// true, with canEdit set, when cells of the column may be edited.
    virtual bool bCanEditCell(int dataCol, bool& canEdit) = 0;
    virtual void vGetEditorType(plat::IStringGrid& sender, int dataCol, int row,
                                plat::EditorType& editor) = 0;
    /// The text put into the editor when editing starts.
    virtual void vGetEditorProp(plat::IStringGrid& sender, int dataCol, int row, std::string& value) = 0;
    /// Must a refresh rebuild the rows even when not forced?
    virtual bool bNeedsRebuild() = 0;
    /// Refills every row, recording each row's model index with vSetRowIndex().
    virtual void vRebuildRows() = 0;
    /// Header texts that follow the settings; before every refresh.
    virtual void vUpdateHeaders() = 0;
    /// A second step before every refresh.
    virtual void vBeforeRefresh() = 0;
    /// Validates an edited value and applies it to the model; clearing
    /// valid refuses it.
    virtual void vCellEdited(plat::IStringGrid& sender, int dataCol, int row, std::string& value,
                             bool& valid) = 0;
    /// true when the cell's horizontal alignment was set here; receives the
    /// displayed position.
    virtual bool bGetCellOption(int position, int row, plat::HAlign& hAlign) = 0;
    /// The cell-colour event (bound by bindCellColorEvent()).
    virtual void vGetCellColor(plat::IStringGrid& sender, int row, int position,
                               const plat::CellDrawState& state, plat::CellLook& look) = 0;

    /// Titles by data column, appended by the derived constructor.
    std::vector<std::string> m_columnTitles;

private:
    void bindGridEvents();
    void autoSizeColumns();
    bool hasColumnStatesStore() const;
    bool isFixedCell(int position, int row) const;

    void onCanEditCell(int position, int row, bool& canEdit);
    void onSelectCell(int position, int row, bool& canSelect);
    void onGetAlignment(int position, int row, plat::HAlign& hAlign, plat::VAlign& vAlign);
    void onGetCellBorder(int position, int row, plat::BorderPen& pen, unsigned& borders);

    std::string m_settingsPath;
    std::string m_gridKey;
    std::map<int, int> m_rowToIndex;
    EnableTargets m_enableTargets;
    plat::IStringGrid& m_grid;
};
