// The all-stations window: every north-seeking station of the collected
// data in the station grid; "Add Station" includes the selected station in
// the current direction and moves on to the next row (after the last, back
// to the first); "Clear All Data" appears only after a double-click on the
// button panel, empties the collected data and asks for a view update;
// "Done" only hides the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <memory>

#include "Application/Check/KolvexDirections.h"
#include "Application/Forms/AllStationsForm.h"
#include "Application/KolvexPresenter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "Platform/Qt/QtStringGrid.h"
#include "support/AppTestSupport.h"
#include "support/CheckTestSupport.h"

namespace {

using kvtest::CheckBench;

// The fixture has two directions, North and South, with North current. It has three north-seeking
// stations and a window bound to the presenter and its controller.
class AllStationsTest : public ::testing::Test {
protected:
    // The presenter shares the controller's collected data and settings. It reads the current
    // direction from the list.
    AllStationsTest()
        : presenter(rig.controller->collectedData(), rig.controller->settingsManager(), &list,
                    directionGrid) {
        presenter.vAddDirection("North", 0);
        presenter.vAddDirection("South", 180);
        list.setCurrentRow(0);
        for (int i = 0; i < 3; ++i)
            rig.controller->collectedData().iAddNSStation(CheckBench::station(T0 + 60 * i, 10.0 * i, 90, 0));
        window.vBind(*rig.controller, presenter);
        // Binding alone does not fill the grid. The refresh lists the stations that are already in
        // the collected data.
        window.vRefresh();
    }

    bool included(int32_t timestamp) {
        return presenter.GetDirections().GetDirection("North").bIsIncluded(timestamp);
    }
    void doubleClickPanel() {
        // The event is sent straight to the button panel and handled before sendEvent returns, so
        // the effect can be checked right after.
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.CommandButtonsGridPanel, &event);
    }

    // All station timestamps in the tests are offsets from this start time.
    static constexpr int32_t T0 = CheckBench::T0;
    apptest::PresenterRig rig;
    QListWidget list;
    plat::qt::QtStringGrid directionGrid;
    TKolvexPresenter presenter;
    // The window is created with no parent.
    TAllStations window{nullptr};
};

TEST_F(AllStationsTest, listsEveryStationAndAddsTheSelectedOneMovingOnAndWrappingAround) {
    EXPECT_EQ(window.windowTitle().toStdString(), "AllStations");
    ASSERT_EQ(window.AllStationsGrid->rowCount(), 4) << "a title row and three stations";

    // Grid row 0 is the title, so row 2 is the second station, T0+60.
    window.AllStationsGrid->selectRows(2, 1);
    window.AddStation->click();
    EXPECT_TRUE(included(T0 + 60));
    EXPECT_FALSE(included(T0));
    EXPECT_EQ(window.AllStationsGrid->row(), 3);

    // Adding from row 3, the last row, selects row 1 again.
    window.AddStation->click(); // the last row
    EXPECT_TRUE(included(T0 + 120));
    EXPECT_EQ(window.AllStationsGrid->row(), 1) << "back to the first station";
    window.AddStation->click();
    EXPECT_TRUE(included(T0));
    // The included station goes only into North, the list's current row.
    EXPECT_FALSE(presenter.GetDirections().GetDirection("South").bIsIncluded(T0))
        << "only the current direction";
}

TEST_F(AllStationsTest, clearAllDataIsReachedByADoubleClickAndEmptiesTheCollectedData) {
    EXPECT_TRUE(window.ClearAllStations->isHidden());
    doubleClickPanel();
    EXPECT_FALSE(window.ClearAllStations->isHidden());
    // Each double-click toggles the button. The third one shows it again so it can be clicked.
    doubleClickPanel();
    EXPECT_TRUE(window.ClearAllStations->isHidden());
    doubleClickPanel();

    apptest::RecordingView view;
    // A recording view counts the refreshes that the clear asks for.
    rig.controller->vSetMainWindow(&view);
    window.ClearAllStations->click();
    EXPECT_EQ(rig.controller->collectedData().iGetNSStationCount(), 0);
    EXPECT_TRUE(apptest::pumpUntil([&] { return view.refreshes.load() >= 1; }))
        << "a view update was asked for";
    // The view is unset before it goes out of scope, so the controller keeps no pointer to it.
    rig.controller->vSetMainWindow(nullptr);
    window.vRefresh();
    // An empty grid still shows one blank row under the title.
    EXPECT_EQ(window.AllStationsGrid->rowCount(), 2) << "the title row and one empty row";
}

TEST_F(AllStationsTest, doneHidesTheWindowWhichStaysForTheNextShowing) {
    window.show();
    window.DoneBtn->click();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(window.isVisible());
    // Hiding keeps the window's contents. The grid still has its four rows when the window is
    // shown again.
    EXPECT_EQ(window.AllStationsGrid->rowCount(), 4);
}

} // namespace
