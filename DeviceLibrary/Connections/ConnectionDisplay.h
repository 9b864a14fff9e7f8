#pragma once
// The panel the connection presenter fills, as the presenter sees it: four
// cells (PC list, traffic lamps, an empty cell, TOOL list) that can be
// arranged and coloured, the two lists, the TOOL caption and the lamps. The
// Qt panel implements it (DeviceLibrary/Forms); every call happens on the
// GUI thread.

#include <cstdint>
#include <functional>
#include <string>

#include "DeviceLibrary/Connections/ConnectionPainter.h"

class TConnectionState;
namespace plat {
class IListBox;
}

class IConnectionDisplay {
public:
    virtual ~IConnectionDisplay() = default;

    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    /// Places and sizes the four cells.
    virtual void arrange(const TConnectionPainter::TArrangement& arrangement) = 0;
    virtual plat::IListBox& pcList() = 0;
    virtual plat::IListBox& toolList() = 0;
    virtual void setToolCaption(const std::string& caption) = 0;
    /// Colours a cell's frame (0x00BBGGRR).
    virtual void setCellColour(TConnectionPainter::TCell cell, uint32_t colour) = 0;
    /// Starts the traffic lamps on the statistics of this link (not owned).
    virtual void attachIndicator(TConnectionState* state) = 0;
    /// Called with the new width and height whenever the panel is resized.
    virtual void setResizeHandler(std::function<void(int32_t, int32_t)> handler) = 0;
};
