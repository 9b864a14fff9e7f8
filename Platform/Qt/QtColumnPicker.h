#pragma once
// The column picker of the Qt string grid: a small window listing the
// grid's hidden columns. A column title dragged off the grid's header and
// dropped here hides the column; an entry dragged back onto the header, or
// double-clicked, shows its column again. Closing the window is reported to
// the grid. Owned by the grid (a child window). GUI thread only.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <vector>

class QListWidget;
class QMimeData;

namespace plat::qt {

class QtStringGrid;

class QtColumnPicker : public QDialog {
public:
    /// MIME type of a dragged column: the grid's identity and the data column.
    static const char* const kMimeType;
    static QByteArray encodeColumn(const QtStringGrid& grid, int col);
    /// The data column a drag carries for this grid, or -1.
    static int decodeColumn(const QtStringGrid& grid, const QMimeData* mime);

    explicit QtColumnPicker(QtStringGrid& grid);

    /// Lists the grid's hidden columns with their titles.
    void refill();
    /// Data columns listed, in list order.
    std::vector<int> listedColumns() const;
    QListWidget* list() const { return m_list; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QtStringGrid& m_grid;
    QListWidget* m_list; // child widget
};

} // namespace plat::qt
