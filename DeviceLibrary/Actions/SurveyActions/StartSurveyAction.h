#pragma once
// Opens a survey on the tool: runs the survey start window (its worker holds
// the dialogue with the tool while this action keeps the tool thread
// waiting, so nothing else uses the link), then starts depth tracking when
// the tool reports the survey started. Runs on the tool thread; the window
// runs on the GUI thread.

#include <cstdint>
#include <memory>

#include "DeviceLibrary/Kernel/CommAction.h"

class IToolWindows;
class TCollectedData;
class TDepthTracker;
class TSettingsManager;

class TStartSurveyAction : public IQZToolCommAction {
public:
    enum TSurveyKind : int16_t { skWireline = 0, skMemory = 1 };

    /// None is owned; all outlive the action. windows: where the start
    /// window is shown (none: the survey cannot be started).
    TStartSurveyAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool, TCollectedData& data,
                       TDepthTracker& tracker, TSettingsManager& settings, TProgressView* view,
                       std::shared_ptr<IToolWindows> windows);
    TStartSurveyAction(const TStartSurveyAction& other);
    ~TStartSurveyAction() override;

    void vExecute() override;
    /// Only while no survey runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// The start window, shown modally (GUI thread); depth tracking starts
    /// when the survey did.
    void vShowStartWindow();

    void vSetSurveyKind(TSurveyKind kind) { m_kind = kind; }
    TSurveyKind GetSurveyKind() const { return m_kind; }

private:
    TSettingsManager& m_settings;
    TSurveyKind m_kind = skWireline;
    TDepthTracker& m_tracker;
    TCollectedData& m_data;
    std::shared_ptr<IToolWindows> m_windows;
};
