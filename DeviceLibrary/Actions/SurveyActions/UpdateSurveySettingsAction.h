#pragma once
// Sends the survey parameters to the tool while it surveys, after the
// operator has confirmed it, and keeps the tool's reply (its survey
// parameters packet) in the collected data's list of settings updates. Runs
// on the tool thread.

#include "DeviceLibrary/Kernel/CommAction.h"

class TCollectedData;
class TSettingsManager;

class TUpdateSurveySettingsAction : public ICommAction {
public:
    /// The operator's question.
    static const char* const UPDATE_CAPTION;
    static const char* const UPDATE_TEXT;

    /// None is owned; all outlive the action.
    TUpdateSurveySettingsAction(std::shared_ptr<ICommunicator> comm, TQZTool* tool, TCollectedData& data,
                                TSettingsManager& settings, TProgressView* view);
    TUpdateSurveySettingsAction(const TUpdateSurveySettingsAction& other);
    ~TUpdateSurveySettingsAction() override;

    void vExecute() override;
    /// Only during a survey and not while measuring.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    bool bConfirmUpdate();
    /// True when the tool now runs with the settings; only then is its
    /// reply kept.
    bool bSendSettings();

private:
    TSettingsManager& m_settings;
    TCollectedData& m_data;
};
