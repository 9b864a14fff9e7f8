// The display decisions without widgets: layout code of a panel size, where
// each cell goes in each layout, and a list filled to what fits.
#include <gtest/gtest.h>

#include "DeviceLibrary/Connections/ConnectionPainter.h"
#include "Platform/Testing/ControlFakes.h"

namespace {

// The comments on the cases compare the difference between the sides with the truncated value of
// 0.35 times a side: a difference below it gives square, otherwise the longer side decides. 14 x
// 14 and 0 x 0 come out tall and 15 x 15 comes out square.
TEST(ConnectionPainter, layoutCodeOfAPanelSize) {
    struct Case {
        int w, h;
        int16_t code;
    } cases[] = {
        {400, 100, TConnectionPainter::lyWide},   {100, 400, TConnectionPainter::lyTall},
        {300, 250, TConnectionPainter::lySquare}, // 50 < trunc(0.35 * 250) = 87
        {250, 300, TConnectionPainter::lySquare}, {300, 213, TConnectionPainter::lyWide}, // 87 is not < 74
        {300, 223, TConnectionPainter::lySquare},                                         // 77 < trunc(78.05)
        {200, 200, TConnectionPainter::lySquare}, {14, 10, TConnectionPainter::lyWide},   // too small to test
        {14, 14, TConnectionPainter::lyTall},     {15, 15, TConnectionPainter::lySquare},
        {0, 0, TConnectionPainter::lyTall},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TConnectionPainter::iGetLayout(c.w, c.h), c.code) << c.w << " x " << c.h;
}

// Row and column sizes each add up to 100. Wide puts the four cells side by side in one row, and
// tall stacks them in one column. Square puts the PC cell, the lamps and the TOOL cell across the
// top row, in columns of 45, 10 and 45, with the empty cell spanning all three columns below.
TEST(ConnectionPainter, cellsOfEachLayout) {
    using P = TConnectionPainter::TCellPlace;
    // clang-format off
    struct Case {
        int16_t layout;
        std::array<int, 4> rows, columns;
        std::array<P, 4> cells; // PC, lamps, empty, TOOL
    } cases[] = {
        {TConnectionPainter::lyWide,   {100, 0, 0, 0},   {20, 10, 50, 20}, {P{0, 0, 1}, P{1, 0, 1}, P{2, 0, 1}, P{3, 0, 1}}},
        {TConnectionPainter::lyTall,   {20, 10, 50, 20}, {100, 0, 0, 0},   {P{0, 0, 1}, P{0, 1, 1}, P{0, 2, 1}, P{0, 3, 1}}},
        {TConnectionPainter::lySquare, {50, 50, 0, 0},   {45, 10, 45, 0},  {P{0, 0, 1}, P{1, 0, 1}, P{0, 1, 3}, P{2, 0, 1}}},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto a = TConnectionPainter::arrangement(c.layout);
        EXPECT_EQ(a.rows, c.rows) << "layout " << c.layout;
        EXPECT_EQ(a.columns, c.columns) << "layout " << c.layout;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(a.cells[i].column, c.cells[i].column) << "layout " << c.layout << " cell " << i;
            EXPECT_EQ(a.cells[i].row, c.cells[i].row) << "layout " << c.layout << " cell " << i;
            EXPECT_EQ(a.cells[i].columnSpan, c.cells[i].columnSpan) << "layout " << c.layout << " cell " << i;
        }
    }
}

// The box starts with an "old line" that appears in no expected result, so the fill replaces what
// the box held. With 13 passed alongside each height, 39 and 45 both hold three lines, and a box
// of height 5 still shows its first line.
TEST(ConnectionPainter, fillList_keepsTheLinesThatFit) {
    struct Case {
        int height;
        std::vector<std::string> lines;
        std::vector<std::string> shown;
    } cases[] = {
        {39, {"a", "b", "c", "d", "e"}, {"a", "b", "c"}},
        {45, {"a", "b"}, {"a", "b"}},
        {5, {"a", "b"}, {"a"}}, // shorter than a row: still its first line
        {39, {}, {}},
    };
    for (const auto& c : cases) {
        plat::FakeListBox box(c.height, 13);
        box.addItem("old line");
        TConnectionPainter::vFillList(box, c.lines);
        EXPECT_EQ(box.items, c.shown) << "height " << c.height << ", " << c.lines.size() << " lines";
    }
}

} // namespace
