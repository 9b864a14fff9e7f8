/*
 * Checks that TSaveFormState restores a form's bounds and maximized flag from FormStates.ini when
 * built, and writes them back when destroyed. Restoring reads only the form's own section and
 * keeps current values for missing or unreadable keys. Saved bounds that pass the work area make
 * the form maximized. Saving keeps other sections. A failed save throws from vSave but not from
 * the destructor.
 */
#include <gtest/gtest.h>

#include "DeviceLibrary/Support/SaveFormState.h"
#include "Platform/IniFile.h"
#include "Platform/Testing/ControlFakes.h"
#include "support/TestSupport.h"

namespace {

using plat::FakeFormBounds;

// The right and bottom edges decide the maximized cases. 1500+500=2000 passes the width of 1920,
// and 900+300=1200 passes the height of 1040, yet the saved bounds are still applied. Exactly 1920
// by 1040 touches the edges and stays normal.
struct RestoreCase {
    const char* name;
    const char* ini; // contents of FormStates.ini, nullptr = no file
    bool expectMaximized;
    int x, y, w, h; // expected bounds
};

// The designed bounds are 100, 50, 800 x 600 on a 1920 x 1040 work area.
const RestoreCase kRestoreCases[] = {
    {"no file keeps the designed bounds", nullptr, false, 100, 50, 800, 600},
    {"saved bounds that fit", "[TestForm]\r\nMaximized=0\r\nLeft=10\r\nTop=20\r\nHeight=300\r\nWidth=400\r\n",
     false, 10, 20, 400, 300},
    {"saved maximized, bounds not read",
     "[TestForm]\r\nMaximized=1\r\nLeft=1\r\nTop=2\r\nHeight=3\r\nWidth=4\r\n", true, 100, 50, 800, 600},
    {"beyond the work area's width", "[TestForm]\r\nLeft=1500\r\nTop=0\r\nHeight=300\r\nWidth=500\r\n", true,
     1500, 0, 500, 300},
    {"beyond the work area's height", "[TestForm]\r\nLeft=0\r\nTop=900\r\nHeight=300\r\nWidth=500\r\n", true,
     0, 900, 500, 300},
    {"exactly the work area fits", "[TestForm]\r\nLeft=0\r\nTop=0\r\nHeight=1040\r\nWidth=1920\r\n", false, 0,
     0, 1920, 1040},
    {"missing keys keep the current values", "[TestForm]\r\nLeft=5\r\n", false, 5, 50, 800, 600},
    {"other window's section only", "[OtherForm]\r\nLeft=5\r\nMaximized=1\r\n", false, 100, 50, 800, 600},
    {"unreadable numbers keep the current values", "[TestForm]\r\nLeft=abc\r\nWidth=\r\n", false, 100, 50,
     800, 600},
};

TEST(SaveFormState, restoreTable) {
    for (const RestoreCase& c : kRestoreCases) {
        // Each case gets its own empty folder, so no case reads a file left by another.
        kvtest::TempDir dir;
        if (c.ini)
            kvtest::writeAll(dir.file("FormStates.ini"), c.ini);
        FakeFormBounds form;
        {
            // The checks run while the state object is alive, after restoring and before its
            // destructor saves.
            TSaveFormState state(form, dir.path());
            EXPECT_EQ(form.maximized, c.expectMaximized) << c.name;
            EXPECT_EQ(form.x, c.x) << c.name;
            EXPECT_EQ(form.y, c.y) << c.name;
            EXPECT_EQ(form.w, c.w) << c.name;
            EXPECT_EQ(form.h, c.h) << c.name;
        }
    }
}

// Maximized=0 clears a maximized form, so restoring resets the state before applying the saved
// values.
TEST(SaveFormState, restoreStartsFromTheNormalState) {
    kvtest::TempDir dir;
    kvtest::writeAll(dir.file("FormStates.ini"), "[TestForm]\r\nMaximized=0\r\nLeft=1\r\n");
    FakeFormBounds form;
    form.maximized = true;
    TSaveFormState state(form, dir.path());
    EXPECT_FALSE(form.maximized);
}

TEST(SaveFormState, destructorSaves_andTheNextWindowComesBackThere) {
    kvtest::TempDir dir;
    {
        FakeFormBounds form("StatusDisplay");
        TSaveFormState state(form, dir.path()); // no file yet: designed bounds
        form.x = 11;
        form.y = 22;
        form.w = 333;
        form.h = 444;
    }
    const plat::IniFile ini(dir.file("FormStates.ini"));
    EXPECT_FALSE(ini.readBool("StatusDisplay", "Maximized", true));
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Left", -1), 11);
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Top", -1), 22);
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Width", -1), 333);
    EXPECT_EQ(ini.readInteger("StatusDisplay", "Height", -1), 444);
    // Keys come back in the order they were written.
    EXPECT_EQ(ini.readSection("StatusDisplay"),
              (std::vector<std::string>{"Maximized", "Left", "Top", "Height", "Width"}));

    FakeFormBounds again("StatusDisplay");
    TSaveFormState state(again, dir.path());
    EXPECT_EQ(again.x, 11);
    EXPECT_EQ(again.y, 22);
    EXPECT_EQ(again.w, 333);
    EXPECT_EQ(again.h, 444);
}

// Only the form's own section is rewritten, and Other's Left=7 survives.
TEST(SaveFormState, savesMaximizedFlag_keepsOtherSections) {
    kvtest::TempDir dir;
    kvtest::writeAll(dir.file("FormStates.ini"), "[Other]\r\nLeft=7\r\n");
    {
        FakeFormBounds form;
        TSaveFormState state(form, dir.path());
        form.maximized = true;
    }
    const plat::IniFile ini(dir.file("FormStates.ini"));
    EXPECT_TRUE(ini.readBool("TestForm", "Maximized", false));
    EXPECT_EQ(ini.readInteger("Other", "Left", 0), 7);
}

TEST(SaveFormState, missingFolder_destructorDoesNotThrow) {
    kvtest::TempDir dir;
    const std::string gone = dir.file("no/such/folder");
    FakeFormBounds form;
    {
        TSaveFormState state(form, gone);
        // The destructor's save fails the same way but must not throw.
        EXPECT_THROW(state.vSave(), std::exception);
    } // the destructor swallows the same failure
    SUCCEED();
}

} // namespace
