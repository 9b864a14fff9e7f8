// The station grid over a simulated survey of 1,000 north-seeking stations,
// scrolled to the bottom of the well, the Result Fit column moved beside the
// run direction as an operator might.

#include <QVBoxLayout>

#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/DeviceSettings/SurveySettings.h"
#include "DeviceLibrary/Presenters/NorthSeekingGridPresenter.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "Platform/Qt/QtStringGrid.h"
#include "tools/Screenshots/Shots.h"
#include "tools/sim/SimSurvey.h"

namespace kvshots {

namespace {

constexpr int kStations = 1000;

class StationGridScene : public Scene {
public:
    explicit StationGridScene(const ShotContext& context) : m_settings(context.dataFolder) {
        kvsim::SimSurveySpec spec;
        spec.stations = kStations;
        kvsim::addSimulatedNSSurvey(m_data, spec);
        m_settings.SurveySettings->bSetLatitudeText("52");

        m_window.setWindowTitle("AllStations");
        m_window.resize(1500, 820);
        auto* layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(4, 4, 4, 4);
        m_grid = new plat::qt::QtStringGrid(&m_window);
        layout->addWidget(m_grid);
        m_presenter = std::make_unique<TNorthSeekingGridPresenter>(*m_grid, m_data, m_settings);
        m_grid->moveColumn(m_grid->positionOfColumn(TNorthSeekingGridPresenter::ncResultFit), 3);
        m_presenter->vRefresh(true);
    }
    ~StationGridScene() override {
        m_presenter.reset(); // before the grid it serves
    }
    QWidget& window() override { return m_window; }
    void shown() override {
        // Around the bottom of the well, where the in-run turns into the
        // out-run, with a movement abort and a failed measurement in view.
        m_grid->setTopRow(kStations / 2 - 10);
        m_grid->selectRows(kStations / 2 + 1, 1);
    }

private:
    TSettingsManager m_settings;
    TCollectedData m_data;
    QWidget m_window;
    plat::qt::QtStringGrid* m_grid = nullptr; // owned by the window
    std::unique_ptr<TNorthSeekingGridPresenter> m_presenter;
};

} // namespace

std::unique_ptr<Scene> stationGridShot(const ShotContext& context) {
    return std::make_unique<StationGridScene>(context);
}

} // namespace kvshots
