#pragma once
// The connection display in Qt: a grid of four cells inside the status
// window's panel (PC list, traffic lamps, an empty cell, TOOL list), each
// cell an outer frame whose colour shows through a margin around an inner
// panel. The connection presenter fills and arranges it; GUI thread only.

#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "DeviceLibrary/Connections/ConnectionDisplay.h"

class QFrame;
class QGridLayout;
class QLabel;
class QListWidget;
class QWidget;
class TCommIndicator;
namespace plat::qt {
class QtListBox;
}

class TConnectionPanel : public IConnectionDisplay {
public:
    /// Builds the grid in panel (filling it) with its four cells.
    explicit TConnectionPanel(QWidget* panel);
    /// Stops the lamps, then frees the grid with everything in it.
    ~TConnectionPanel() override;
    TConnectionPanel(const TConnectionPanel&) = delete;
    TConnectionPanel& operator=(const TConnectionPanel&) = delete;

    int32_t width() const override;
    int32_t height() const override;
    void arrange(const TConnectionPainter::TArrangement& arrangement) override;
    plat::IListBox& pcList() override;
    plat::IListBox& toolList() override;
    void setToolCaption(const std::string& caption) override;
    void setCellColour(TConnectionPainter::TCell cell, uint32_t colour) override;
    void attachIndicator(TConnectionState* state) override;
    void setResizeHandler(std::function<void(int32_t, int32_t)> handler) override;

    QWidget* grid() const;
    /// The outer frame of a cell (the part that carries its colour).
    QFrame* cellFrame(TConnectionPainter::TCell cell) const;
    uint32_t cellColour(TConnectionPainter::TCell cell) const;
    /// Where a cell sits in the grid now.
    TConnectionPainter::TCellPlace placeOf(TConnectionPainter::TCell cell) const;
    QListWidget* pcListWidget() const;
    QListWidget* toolListWidget() const;
    QLabel* toolLabel() const;
    TCommIndicator* indicator() const { return m_indicator.get(); }

private:
    class ResizeWatch;

    QFrame* makeCell(int index);
    void makeTitledList(QFrame* cell, const QString& caption, QPointer<QLabel>& label,
                        QPointer<QListWidget>& list);

    QPointer<QFrame> m_grid;
    QGridLayout* m_layout = nullptr; ///< owned by m_grid
    std::array<QPointer<QFrame>, 4> m_outer;
    std::array<QPointer<QFrame>, 4> m_inner;
    std::array<uint32_t, 4> m_colours{};
    QPointer<QLabel> m_pcLabel;
    QPointer<QLabel> m_toolLabel;
    QPointer<QListWidget> m_pcList;
    QPointer<QListWidget> m_toolList;
    std::unique_ptr<plat::qt::QtListBox> m_pcBox;
    std::unique_ptr<plat::qt::QtListBox> m_toolBox;
    std::unique_ptr<TCommIndicator> m_indicator;
    std::unique_ptr<ResizeWatch> m_resizeWatch;
};
