// The manual rig window, offscreen, against the simulated rig.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <memory>

#include "Application/CalRig/CalRigPresenter.h"
#include "Application/Forms/ManualCalRig.h"
#include "Platform/Exceptions.h"
#include "support/RigTestSupport.h"
#include "support/TestSupport.h"

namespace {

// Fixture that starts a simulated rig for each test with known axis positions, plus a temporary
// folder for the window's rig log.
class ManualCalRigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a listening simulator nothing else can run, so the test stops here with the
        // simulator's error.
        ASSERT_TRUE(sim.start()) << sim.error();
        // Axes 1, 2 and 3 are read back below as azimuth, dip and toolface: 10 shows in
        // AzPositionEdit as "010.000", 20 in DipPositionEdit and 30 in TFPositionEdit.
        sim.setPosition(1, 10);
        sim.setPosition(2, 20);
        sim.setPosition(3, 30);
    }

    // Builds a window linked to the simulator's port, with fast timings and its log in the
    // temporary folder. The window connects while it is being constructed, as the first test
    // checks before show().
    std::unique_ptr<TManualCalRig> open() {
        TManualCalRigLink link;
        link.port = sim.port();
        link.timings = kvtest::fastRigTimings();
        link.logFolder = dir.path();
        return std::make_unique<TManualCalRig>(nullptr, link);
    }

    // A missing child fails the current test but still returns null, so callers check the pointer
    // before using it.
    template <class T> static T* child(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static std::string text(QWidget& window, const char* name) {
        QLineEdit* edit = child<QLineEdit>(window, name);
        return edit ? edit->text().toStdString() : std::string();
    }
    // Lines come back in list order; if the list widget is missing, the result is empty.
    static std::vector<std::string> progressLines(QWidget& window) {
        std::vector<std::string> lines;
        if (QListWidget* box = child<QListWidget>(window, "ProgressListBox"))
            for (int i = 0; i < box->count(); ++i)
                lines.push_back(box->item(i)->text().toStdString());
        return lines;
    }

    kvtest::TempDir dir;
    kvsim::RigSim sim{kvtest::fastRigConfig()};
};

TEST_F(ManualCalRigTest, opening_connectsAtOnce_andShowsTheGroupsAndControls) {
    auto window = open();
    EXPECT_TRUE(window->presenter().bConnected());
    EXPECT_TRUE(sim.waitForConnections(1, kvtest::WAIT_LIMIT_MS));
    window->show();
    EXPECT_EQ(text(*window, "AzPositionEdit"), "Not Set");
    EXPECT_EQ(text(*window, "TFPositionEdit"), "Not Set");
    QStringList groups;
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        groups << g->title();
    // The group titles must match this exact list in this order.
    EXPECT_EQ(groups, (QStringList{"Current Position", "Spin", "Move To Angle"}));
    for (const char* name : {"AzPositionBtn", "DipPositionBtn", "TFPositionBtn", "AzMoveButton",
                             "DipMoveButton", "TFMoveButton", "AzMoveEdit", "DipMoveEdit", "TFMoveEdit"})
        EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;
}

TEST_F(ManualCalRigTest, updateButtons_readEachAxisIntoItsEdit) {
    auto window = open();
    window->show();
    child<QPushButton>(*window, "AzPositionBtn")->click();
    // Positions show three integer digits and three decimals; only the clicked axis is read, so
    // dip stays "Not Set".
    EXPECT_EQ(text(*window, "AzPositionEdit"), "010.000");
    EXPECT_EQ(text(*window, "DipPositionEdit"), "Not Set");
    child<QPushButton>(*window, "DipPositionBtn")->click();
    child<QPushButton>(*window, "TFPositionBtn")->click();
    EXPECT_EQ(text(*window, "DipPositionEdit"), "020.000");
    EXPECT_EQ(text(*window, "TFPositionEdit"), "030.000");
    // One simulator request for each update button clicked.
    EXPECT_EQ(sim.requestCount(), 3u);
}

TEST_F(ManualCalRigTest, moveButtons_moveTheirAxis_andTheListShowsWhatHappens) {
    auto window = open();
    window->show();
    child<QLineEdit>(*window, "TFMoveEdit")->setText("45.5");
    child<QPushButton>(*window, "TFMoveButton")->click();
    EXPECT_DOUBLE_EQ(sim.position(3), 45.5);
    ASSERT_EQ(sim.requestCount(), 1u);
    EXPECT_EQ(sim.requests()[0].type, kvsim::RigSim::TYPE_SET_POSITION);
    // A move goes out as a single set-position request at speed 500, and the progress list shows
    // the target in the same padded format.
    EXPECT_EQ(sim.requests()[0].speed, 500);
    EXPECT_EQ(progressLines(*window), std::vector<std::string>{"Setting toolface to 045.500"});

    // Spaces around the number are accepted: " 12 " moves azimuth to 12.
    child<QLineEdit>(*window, "AzMoveEdit")->setText(" 12 ");
    child<QPushButton>(*window, "AzMoveButton")->click();
    child<QLineEdit>(*window, "DipMoveEdit")->setText("-3.25");
    child<QPushButton>(*window, "DipMoveButton")->click();
    EXPECT_DOUBLE_EQ(sim.position(1), 12);
    EXPECT_DOUBLE_EQ(sim.position(2), -3.25);
}

TEST_F(ManualCalRigTest, moveEditThatIsNoNumber_raisesAndSendsNothing) {
    auto window = open();
    child<QLineEdit>(*window, "AzMoveEdit")->setText("abc");
    // The slot is called directly, so its exception reaches EXPECT_THROW. Both a non-number and
    // empty text raise, and no request reaches the simulator.
    EXPECT_THROW(window->AzMoveButtonClick(), plat::EConvertError);
    child<QLineEdit>(*window, "DipMoveEdit")->setText("");
    EXPECT_THROW(window->DipMoveButtonClick(), plat::EConvertError);
    EXPECT_EQ(sim.requestCount(), 0u);
}

TEST_F(ManualCalRigTest, closingTheWindow_closesItsLink) {
    auto window = open();
    ASSERT_TRUE(sim.waitForConnections(1, kvtest::WAIT_LIMIT_MS));
    // Destroying the window closes its connection, which the simulator sees as no connection left.
    window.reset();
    EXPECT_TRUE(sim.waitForNoConnection(kvtest::WAIT_LIMIT_MS));
}

TEST_F(ManualCalRigTest, withNothingListening_theWindowOpensDisconnected_andAnUpdateSaysNotSet) {
    // The simulator refuses connections, so the window is constructed without a link.
    sim.setFault(kvsim::RigFault::RefuseConnection);
    auto window = open();
    EXPECT_FALSE(window->presenter().bConnected());
    window->show();
    child<QPushButton>(*window, "AzPositionBtn")->click();
    EXPECT_EQ(text(*window, "AzPositionEdit"), "Not Set");
    // The rig log records the update attempt and then the not-connected error, in that order.
    EXPECT_TRUE(kvtest::containsInOrder(kvtest::rigLogLines(window->presenter()),
                                        {":Info:Azimuth Update", ":Erro:Rig Not Connected"}));
}

} // namespace
