#pragma once
// What the connection display decides without any widget: the colours of
// its cells and lamps, the layout of its four cells for a wide, tall or
// nearly square panel, the place of each cell in each layout, and how a
// list box is filled with as many lines as it can show. The Qt panel
// (DeviceLibrary/Forms) builds and paints what these decide.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {
class IListBox;
}

class TConnectionPainter {
public:
    // Colours as the platform's 0x00BBGGRR integers.
    static constexpr uint32_t GREY = 0x6F6F6F; ///< an idle lamp
    static constexpr uint32_t GREEN = 0x41961A;
    static constexpr uint32_t RED = 0x1C19D7;
    static constexpr uint32_t LIGHT_YELLOW = 0xBFFFFF; ///< a read pending

    enum TLayout : int16_t { lyWide = 0, lyTall = 1, lySquare = 2, lyNone = 3 };
    /// The cells, in the order they are made.
    enum TCell : int { cellPc = 0, cellLamps = 1, cellEmpty = 2, cellTool = 3 };

    struct TCellPlace {
        int column;
        int row;
        int columnSpan;
    };
    /// Sizes of the first four rows and columns in percent of the panel
    /// (further ones stay at 0 %) and the place of each cell.
    struct TArrangement {
        std::array<int, 4> rows;
        std::array<int, 4> columns;
        std::array<TCellPlace, 4> cells;
    };

    virtual ~TConnectionPainter() = default;

    /// Layout code for a panel of width x height pixels: tall when it is not
    /// wider than high, else wide; nearly square (both at least 15 pixels)
    /// when the sides differ by less than 35 % of the shorter one.
    static int16_t iGetLayout(int32_t width, int32_t height);
    /// Where the cells go in a layout (lyNone arranges as wide).
    static TArrangement arrangement(int16_t layout);
    /// Replaces the box's lines with `lines`, keeping only as many as fit
    /// its height (at least one).
    static void vFillList(plat::IListBox& box, const std::vector<std::string>& lines);
};
