#pragma once
// Shows the program's two settings dialogs (the Settings window and the
// Expert Options window) on the GUI thread whichever thread asks, saves the
// device settings afterwards, has changed survey parameters or flip planes
// sent to the tool, and runs the auto-measure timer (a wireline or memory
// measurement each gyro period while the survey is idle).
//
// Owned by the controller and built and freed with it on the GUI thread.
// bShowSettings and bShowExpertSettings may be called from any thread
// (the controller thread reports invalid settings through it); the timer
// runs on the GUI thread. The controller outlives it.

#include <cstdint>
#include <memory>

class TMainPresenter;
class TLogFile;
class TQZTool;
class TSettingsManager;
namespace plat {
class ITimer;
}

class TSettingsPresenter {
public:
    static constexpr const char* SOURCE = "Settings\\SettingsPresenter";
    /// The Settings window's results.
    static constexpr int16_t SETTINGS_SAVE = 0;
    static constexpr int16_t SETTINGS_CANCEL = 1;
    static constexpr int16_t SETTINGS_UPDATE_TOOL = 2;

    /// timer: the auto-measure timer (none: a Qt timer of the GUI thread).
    explicit TSettingsPresenter(TMainPresenter& controller, std::unique_ptr<plat::ITimer> timer = nullptr);
    ~TSettingsPresenter();
    TSettingsPresenter(const TSettingsPresenter&) = delete;
    TSettingsPresenter& operator=(const TSettingsPresenter&) = delete;

    /// Shows the Settings window modally; true when the settings were saved
    /// and the main window should be refreshed. Any thread.
    bool bShowSettings();
    /// Shows the Expert Options window modally; true when they were saved
    /// with "Save Parameters". Any thread.
    bool bShowExpertSettings();

    /// The timer runs exactly while the gyro updates are switched on, at
    /// the gyro period; when it runs, one auto-measurement is made at once.
    void vApplyAutoMeasureTimer();
    /// One tick of the auto-measure timer.
    void vAutoMeasure();
    /// Stops the timer for good (the controller is about to end; GUI
    /// thread).
    void vStop();

    int32_t iGetPageIndex() const { return m_pageIndex; }
    int16_t iGetSettingsResult() const { return m_settingsResult; }
    int16_t iGetExpertResult() const { return m_expertResult; }
    plat::ITimer& timer() { return *m_timer; }

private:
    void vVerbose(const char* text, int line);
    void vInfo(const char* text, int line);

    TSettingsManager& m_settings;
    TMainPresenter& m_controller;
    TQZTool& m_tool;
    TLogFile* m_log;
    std::unique_ptr<plat::ITimer> m_timer;
    int32_t m_pageIndex = 0;
    int16_t m_expertResult = 2;
    int16_t m_settingsResult = SETTINGS_CANCEL;
    bool m_stopped = false;
};
