#pragma once
// The screenshots of the documentation. Each shot builds a scene: a window
// filled with simulated data, and whatever has to live as long as the window
// (data, settings, presenters), in the order of their destruction. The
// program (main.cpp) shows each scene, lets it settle and saves the window
// as a PNG file.
//
// Adding a shot: write a function that makes its scene (one source file in
// this folder, e.g. StatusWindowShot.cpp), declare it below and add a row
// to the table in main.cpp.

#include <QSize>
#include <QWidget>
#include <memory>
#include <string>

namespace kvshots {

/// What every shot may use.
struct ShotContext {
    /// A scratch folder for the settings files a scene writes; removed when
    /// the program ends.
    std::string dataFolder;
};

/// One shot's window and what it needs; destroyed after the picture is taken.
class Scene {
public:
    virtual ~Scene() = default;
    virtual QWidget& window() = 0;
    /// Called once the window is on screen and laid out: scroll, select or
    /// open what the picture should show.
    virtual void shown() {}
};

/// The all-stations grid with 1,000 simulated north-seeking stations.
std::unique_ptr<Scene> stationGridShot(const ShotContext& context);
/// The Results window after a simulated check of four directions, one failing.
std::unique_ptr<Scene> resultsShot(const ShotContext& context);
/// The print preview of that check's report.
std::unique_ptr<Scene> reportPreviewShot(const ShotContext& context);
/// The tool thread's status window over a tool on the USB link with its
/// modem pair.
std::unique_ptr<Scene> statusWindowShot(const ShotContext& context);
/// The main window during a check, a measurement under way.
std::unique_ptr<Scene> mainWindowShot(const ShotContext& context);

} // namespace kvshots
