// Station grid on the Qt string grid, offscreen: rows, titles and painted
// highlight colours that follow their column when the operator drags it,
// column states that survive a restart through the settings file, and a
// grid that paints while another thread holds the survey data's lock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QTableView>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"
#include "DeviceLibrary/Presenters/StationPrinter.h"
#include "DeviceLibrary/Support/MXLock.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "Platform/IniFile.h"
#include "Platform/Qt/QtStringGrid.h"
#include "Platform/Qt/QtStringGridModel.h"
#include "support/QtGridDriver.h"
#include "support/TestSupport.h"

namespace {

using P = TNorthSeekingGridPresenter;
using plat::qt::QtStringGrid;

constexpr int32_t T0 = 1658380530;

/// A finished stored measurement; a non-zero abort code makes it failed or
/// aborted by movement.
TNSStation station(int32_t time, uint32_t abortCode = 0) {
    TNSStation s;
    s.vSetTimestamp(time);
    s.vSetDepth(100.0);
    s.vSetRunType(rtInRun);
    s.vSetTemperatureAndFit(25.0, 0.001);
    s.vSetNoPacket(true);
    s.vSetMaxFlipCount(1000);
    s.vSetMeasurementTime(125);
    s.vSetStationFlags(abortCode << 16);
    return s;
}

/// 0x00BBGGRR as the painted colour.
QColor painted(uint32_t color) {
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

/// The all-stations window as far as the grid goes.
struct Window {
    QWidget window;
    QtStringGrid* grid = new QtStringGrid(&window);
    std::unique_ptr<P> presenter;

    Window(const TCollectedData& data, const TSettingsManager& settings) {
        window.resize(1200, 300);
        grid->resize(1200, 300);
        presenter = std::make_unique<P>(*grid, data, settings);
        window.show();
        kvtest::settleGrid();
    }
    ~Window() { presenter.reset(); }
};

struct NSGridOnQt : ::testing::Test {
    kvtest::TempDir dir;
    std::unique_ptr<TSettingsManager> settings = std::make_unique<TSettingsManager>(dir.path());
    TCollectedData data;

    void SetUp() override { TStationPrinter::vForgetAngleDecimals(); }
    void TearDown() override { TStationPrinter::vForgetAngleDecimals(); }
};

} // namespace

TEST_F(NSGridOnQt, rowsTitlesAndPaintedColoursFollowTheirColumnWhenTheOperatorDragsIt) {
    data.iAddNSStation(station(T0, TNSStation::ABORT_HIGH_CURRENT));
    data.iAddNSStation(station(T0 + 1, TNSStation::ABORT_MOVEMENT));
    data.iAddNSStation(station(T0 + 2));
    Window w(data, *settings);
    QtStringGrid& g = *w.grid;
    ASSERT_EQ(g.model().rowCount(), 3);
    EXPECT_EQ(g.model().headerData(P::ncDepth, Qt::Horizontal).toString(), "Depth (m)");
    EXPECT_EQ(g.model().headerData(P::ncResultFit, Qt::Horizontal).toString(), "Result Fit");

    kvtest::dragGridTitle(g, g.positionOfColumn(P::ncResultFit), 2);
    ASSERT_EQ(g.columnAtPosition(2), P::ncResultFit);
    w.presenter->vRefresh(true);
    g.selectRows(3, 1); // the selection's colour is mixed into the cells it covers
    EXPECT_EQ(kvtest::gridPixel(g, P::ncResultFit, 1), painted(TStationPrinter::COLOR_FAILED));
    EXPECT_EQ(kvtest::gridPixel(g, P::ncResultFit, 2), painted(TStationPrinter::COLOR_MOVEMENT_ABORT));
    EXPECT_NE(kvtest::gridPixel(g, P::ncDirection, 1), painted(TStationPrinter::COLOR_FAILED))
        << "the column moved aside keeps its own look";
    EXPECT_EQ(g.cell(P::ncResultFit, 3), "3.000");
    EXPECT_TRUE(g.hasProgress(P::ncPercentCompleted, 3));
    g.selectRows(2, 1);
    EXPECT_EQ(w.presenter->iSelectedIndex(), T0 + 1);
}

TEST_F(NSGridOnQt, columnStatesSurviveARestartThroughTheSettingsFile) {
    data.iAddNSStation(station(T0));
    {
        Window w(data, *settings);
        kvtest::dragGridTitle(*w.grid, w.grid->positionOfColumn(P::ncStationType), 1);
        w.grid->hideColumn(P::ncAccelGx);
    }
    settings.reset();
    const std::string saved =
        plat::IniFile(dir.file("OrvaneSettings.ini")).readString("StringGridColumns", "NorthSeekingGrid", "");
    EXPECT_FALSE(saved.empty());

    settings = std::make_unique<TSettingsManager>(dir.path());
    Window w(data, *settings);
    EXPECT_EQ(w.grid->columnAtPosition(1), P::ncStationType);
    EXPECT_TRUE(w.grid->isColumnHidden(P::ncAccelGx));
    EXPECT_EQ(w.grid->colWidth(P::ncAccelGx), 0);
    EXPECT_EQ(w.grid->cell(P::ncStationType, 1), "2 Minute - FINISHED");
}

TEST_F(NSGridOnQt, theGridPaintsWhileAnotherThreadHoldsTheSurveyDataLock) {
    for (int i = 0; i < 5; ++i)
        data.iAddNSStation(station(T0 + i));
    Window w(data, *settings);

    // A thread takes the data lock and keeps it until told, or for a bounded
    // time: a paint that needed the lock would wait that time out.
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, release = false, timedOut = false;
    std::thread holder([&] {
        TMXLock lock(data.GetDataMutex());
        std::unique_lock<std::mutex> l(m);
        locked = true;
        cv.notify_all();
        timedOut = !cv.wait_for(l, kvtest::WAIT_LIMIT, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, kvtest::WAIT_LIMIT, [&] { return locked; }));
    }
    w.grid->invalidate();
    const QImage picture = w.grid->view()->viewport()->grab().toImage();
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_FALSE(timedOut) << "painting waited for the survey data's lock";
    EXPECT_FALSE(picture.isNull());
}
