/*
 * Chooses the panel's cell layout from its size, gives each layout's row and column percentages
 * and cell places, and fills list boxes to their visible rows.
 */
#include "DeviceLibrary/Connections/ConnectionPainter.h"

#include <algorithm>
#include <cstdlib>

#include "Platform/Controls.h"

int16_t TConnectionPainter::iGetLayout(int32_t width, int32_t height) {
    const int16_t base = width <= height ? lyTall : lyWide;
    // Panels under 15 pixels on a side never count as square.
    if (height < 15 || width < 15)
        return base;
    const int32_t shorter = std::min(width, height);
    const int32_t difference = std::abs(height - width);
    // E.g. 200 x 240: the shorter side is 200, the difference 40 is under 70, so square; 200 x 300
    // differs by 100 and stays tall.
    if (difference < static_cast<int32_t>(0.35 * shorter))
        return lySquare;
    return base;
}

TConnectionPainter::TArrangement TConnectionPainter::arrangement(int16_t layout) {
    switch (layout) {
    case lyTall:
        return {{20, 10, 50, 20}, {100, 0, 0, 0}, {{{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}}}};
    case lySquare:
        // PC, lamps and TOOL side by side above the empty cell.
        return {{50, 50, 0, 0}, {45, 10, 45, 0}, {{{0, 0, 1}, {1, 0, 1}, {0, 1, 3}, {2, 0, 1}}}};
    default:
        return {{100, 0, 0, 0}, {20, 10, 50, 20}, {{{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}}}};
    }
}

void TConnectionPainter::vFillList(plat::IListBox& box, const std::vector<std::string>& lines) {
    // Rows that fit are counted before clearing; a zero item height counts as 1, and at least one
    // row is kept.
    const int rows = std::max(1, box.height() / std::max(1, box.itemHeight()));
    while (box.count() > 0)
        box.deleteItem(box.count() - 1);
    for (const auto& line : lines)
        box.addItem(line);
    // Surplus lines are removed from the end, so the first lines of the list stay visible.
    while (box.count() > rows)
        box.deleteItem(box.count() - 1);
}
