// The Results window and the report's print preview after a simulated check
// of four directions of ten shots each, the West one with an azimuth that
// drifts from shot to shot, so it fails.

#include <QListWidget>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <cmath>

#include "Application/Check/KolvexDirections.h"
#include "Application/Check/KolvexThresholds.h"
#include "Application/KolvexPresenter.h"
#include "Application/ReportGenerator.h"
#include "Application/Results.h"
#include "DeviceLibrary/DeviceSettings/DisplaySettingsEx.h"
#include "DeviceLibrary/DeviceSettings/SettingsManager.h"
#include "DeviceLibrary/SurveyData/CollectedData.h"
#include "DeviceLibrary/SurveyData/NSStation.h"
#include "DeviceLibrary/ToolInfo/CalItem.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "DeviceLibrary/lib/common/CalibrationData.h"
#include "Platform/Qt/QtStringGrid.h"
#include "tools/Screenshots/Shots.h"

namespace kvshots {

namespace {

// Factor from degrees to radians for the station angles below.
constexpr double DEG = 0.017453292519943295;
// A fixed start, so every run produces the same timestamps.
constexpr int32_t FIRST_SHOT = 1765540800; // 2025-12-12 12:00:00 UTC
// Shots per direction, 40 in all.
constexpr int SHOTS = 10;

/// A finished check: the directions with their shots, the tool, the
/// thresholds and a report generator over them.
class CheckBench {
public:
    // Members are built in declaration order. The presenter takes m_data, m_settings, m_list and
    // m_directionGrid, all declared before it, and m_generator, declared last, takes the
    // presenter, settings, tool and thresholds. Reordering the fields would hand unbuilt objects
    // to these constructors.
    explicit CheckBench(const ShotContext& context)
        : m_settings(context.dataFolder), m_presenter(m_data, m_settings, &m_list, m_directionGrid),
          m_tool(context.dataFolder) {
        m_thresholds.vSetDefaults();
        // The thresholds are declared after the presenter but are already built here, because the
        // body runs after every member.
        m_presenter.vSetThresholds(&m_thresholds);
        m_tool.vSetDigest("QZ1-0042", 4.215, 2.0, 12.5, 0x5A17C0DE, 0xFFFFFFFF, 0);
        TCalItem calibration;
        calibration.GetRecord().vSetTimeStamp(FIRST_SHOT - 86400 * 120);
        m_tool.GetCalibration().vSetCurrent(calibration);
        struct Direction {
            const char* name;
            double azimuth, inclination, toolFace, drift;
        };
        const Direction directions[] = {{"North", 0, 45, 45, 0},
                                        {"East", 90, 45, 135, 0},
                                        {"South", 180, 60, 225, 0},
                                        {"West", 270, 60, 315, 0.4}};
        int32_t time = FIRST_SHOT;
        int n = 0;
        for (const Direction& d : directions) {
            m_presenter.vSetDirection(d.name, SHOTS, d.azimuth, d.inclination, d.toolFace);
            // The timestamps step 95 s, so the 40 shots span 39 × 95 = 3705 s.
            for (int i = 0; i < SHOTS; ++i, ++n, time += 95) {
                TNSStation s;
                s.vSetNoPacket(true);
                s.vSetStationFlags(0);
                s.vSetTimestamp(time);
                s.vSetAzimuth((d.azimuth + 0.12 * std::sin(n * 1.7) + 0.05 + d.drift * i) * DEG);
                s.vSetInclination((d.inclination + 0.02 * std::cos(n * 2.3)) * DEG);
                s.vSetGravTF((d.toolFace + 0.06 * std::sin(n * 0.9)) * DEG);
                s.vSetGyroTF((d.toolFace + 0.06 * std::sin(n * 0.9)) * DEG);
                s.vSetTemperatureAndFit(31.5, 0.0012);
                m_data.iAddNSStation(s);
                m_presenter.GetDirections().vIncludeStation(d.name, time);
            }
        }
    }

    TReportGenerator& generator() { return m_generator; }

private:
    TSettingsManager m_settings;
    TCollectedData m_data;
    QListWidget m_list;
    plat::qt::QtStringGrid m_directionGrid;
    TKolvexPresenter m_presenter;
    TKolvexThresholds m_thresholds;
    TQZTool m_tool;
    TReportGenerator m_generator{m_presenter, *m_settings.DisplaySettings, m_tool, m_thresholds};
};

// m_check is declared before m_window, so the generator exists when the window is built and
// outlives it.
class ResultsScene : public Scene {
public:
    // The first argument to TResults is null.
    explicit ResultsScene(const ShotContext& context)
        : m_check(context), m_window(nullptr, m_check.generator()) {
        m_window.resize(980, 480);
    }
    QWidget& window() override { return m_window; }

private:
    CheckBench m_check;
    TResults m_window;
};

// The preview is made from m_results, which is declared before it, and is destroyed first.
class ReportPreviewScene : public Scene {
public:
    explicit ReportPreviewScene(const ShotContext& context)
        : m_check(context), m_results(nullptr, m_check.generator()),
          m_preview(m_results.CreateReportPreview()) {
        m_preview->resize(860, 960);
    }
    QWidget& window() override { return *m_preview; }
    void shown() override {
        // Fits the page to the view once it is laid out. If no preview widget is found, nothing
        // changes.
        if (auto* view = m_preview->findChild<QPrintPreviewWidget*>())
            view->fitInView();
    }

private:
    CheckBench m_check;
    TResults m_results;
    std::unique_ptr<QPrintPreviewDialog> m_preview;
};

} // namespace

std::unique_ptr<Scene> resultsShot(const ShotContext& context) {
    return std::make_unique<ResultsScene>(context);
}

std::unique_ptr<Scene> reportPreviewShot(const ShotContext& context) {
    return std::make_unique<ReportPreviewScene>(context);
}

} // namespace kvshots
