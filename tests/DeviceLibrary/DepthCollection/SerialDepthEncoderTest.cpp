// What the serial encoders share: a port that cannot be opened leaves the
// encoder not connected, the display name, the port boxes of the settings
// window, and a disconnect that ends a read in progress at once.
#include <gtest/gtest.h>

#include <future>

#include "DepthTestSupport.h"
#include "DeviceLibrary/DepthCollection/AMD2A040Encoder.h"
#include "DeviceLibrary/DepthCollection/DepthPoint.h"
#include "Platform/Clock.h"
#include "Platform/Exceptions.h"
#include "Platform/Testing/ControlFakes.h"
#include "tools/sim/Depth/SerialEncoderSim.h"

namespace {

TEST(SerialDepthEncoderTest, portThatCannotBeOpened_raises_andLeavesTheEncoderNotConnected) {
    TAMD2A040Encoder encoder("");
    for (const char* name : {"", "/nonexistent/tty", "COM240"}) {
        EXPECT_THROW(encoder.bConnect(name), plat::EComError) << name;
        EXPECT_FALSE(encoder.bIsConnected()) << name;
        EXPECT_FALSE(encoder.bIsOpen()) << name;
    }
    TDepthPoint p;
    EXPECT_THROW(encoder.bReadCheckedPoint(p), plat::EActionError);
}

TEST(SerialDepthEncoderTest, displayNameAndPortBoxes_showThePortAsThePortListNamesIt) {
    kvsim::SerialEncoderSim sim(kvsim::SerialEncoderModel::Amd2a040);
    ASSERT_TRUE(sim.start()) << sim.error();
    TAMD2A040Encoder encoder("");
    EXPECT_EQ(encoder.sGetDisplayName(), "");
    {
        depthtest::ComMapping com(64, sim.slavePath());
        ASSERT_TRUE(encoder.bConnect("com64"));
        EXPECT_EQ(encoder.sGetDisplayName(), "COM64");

        plat::FakeControlPage page;
        auto box = std::make_shared<plat::FakeComboBox>();
        box->items = {"stale"};
        page.comboBoxes["PortsComboBox"] = box;
        encoder.vFillSettingsView(page);
        EXPECT_FALSE(box->sorted);
        EXPECT_EQ(std::count(box->items.begin(), box->items.end(), "stale"), 0);
        ASSERT_GE(box->itemIndex(), 0);
        EXPECT_EQ(box->itemText(box->itemIndex()), "COM64");

        plat::FakeControlPage other; // a page without the box changes nothing
        encoder.vFillSettingsView(other);
        EXPECT_EQ(box->clears, 1);
        encoder.vFillSettingsView(page); // the same box is listed once
        EXPECT_EQ(box->clears, 2);
    }
    // The port went from the list: a refresh (as on removal) leaves no
    // selection on a port that is not there.
    plat::FakeControlPage page;
    auto box = std::make_shared<plat::FakeComboBox>();
    page.comboBoxes["PortsComboBox"] = box;
    encoder.vFillSettingsView(page);
    EXPECT_EQ(std::count(box->items.begin(), box->items.end(), "COM64"), 0);
    EXPECT_EQ(box->itemIndex(), -1);

    encoder.bDisconnect();
    ASSERT_TRUE(encoder.bConnect(sim.slavePath()));
    EXPECT_EQ(encoder.sGetDisplayName(), sim.slavePath()) << "a port without a COM name shows its path";
}

TEST(SerialDepthEncoderTest, disconnect_endsAReadWaitingForAReply_withoutWaitingForIt) {
    // Real time: the read would wait its full 6 s unless the disconnect
    // ended it.
    kvsim::SerialEncoderSim sim(kvsim::SerialEncoderModel::Amd2a040);
    sim.setSilent(true);
    ASSERT_TRUE(sim.start()) << sim.error();
    TAMD2A040Encoder encoder("");
    ASSERT_TRUE(encoder.bConnect(sim.slavePath()));
    auto reading = std::async(std::launch::async, [&] {
        TDepthPoint p;
        try {
            encoder.bReadCheckedPoint(p);
        } catch (const plat::EComError& e) {
            return std::string(e.what());
        }
        return std::string("read");
    });
    ASSERT_TRUE(depthtest::eventually([&] { return sim.polls() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    encoder.bDisconnect();
    ASSERT_EQ(reading.wait_for(kvtest::WAIT_LIMIT), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(reading.get(), "Serial port closed");
    EXPECT_FALSE(encoder.bIsConnected());
}

} // namespace
