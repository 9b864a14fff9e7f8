#pragma once
// The connection types in widgets. vPaint shows a type as a panel captioned
// with its name, filling the parent; IConnTypePresenter is the connection
// painter with one control of its own, building cells as the connection
// display does. Nothing in the program calls either yet; GUI thread only.

#include <QPointer>
#include <cstdint>
#include <string>

#include "DeviceLibrary/Connections/ConnectionPainter.h"

class IConnectionType;
class QFrame;
class QLabel;
class QListWidget;
class QWidget;

/// Builds a panel owned by and placed in parent, filling it (it takes the
/// parent's layout, or a margin-free one made for it), with the type's
/// name as its centred caption.
void vPaint(const IConnectionType& type, QWidget* parent);

class IConnTypePresenter : public TConnectionPainter {
public:
    /// Takes control over (it may be empty). A control with a parent is
    /// freed by whichever of the two goes first.
    explicit IConnTypePresenter(QWidget* control = nullptr);
    /// Frees the control with everything in it.
    ~IConnTypePresenter() override;
    IConnTypePresenter(const IConnTypePresenter&) = delete;
    IConnTypePresenter& operator=(const IConnTypePresenter&) = delete;

    QWidget* pGetControl() const { return m_control; }

    /// A new cell in grid, placed at the next free place of the grid's
    /// layout (a margin-free grid layout is made when it has none): an
    /// outer frame in the grid's colour around the inner panel, which is
    /// the cell.
    void vMakeCell(QWidget* grid, QFrame*& cell);
    /// The caption over a list of centred lines, in the cell.
    void vMakeTitledList(QFrame* cell, const std::string& caption, QLabel*& label, QListWidget*& list);
    /// Colours the cell's outer frame (0x00BBGGRR).
    void vSetCellColour(QFrame* cell, uint32_t colour);

private:
    QPointer<QWidget> m_control;
};
