#pragma once
// The survey start as a long-progress operation: its worker
// (TStartSurveyThread) holds the long dialogue with the tool while the
// window shows every step, and the window reports the survey started or not
// when the worker has ended. The survey start action shows it on the GUI
// thread while the tool thread waits, so the worker alone uses the link.
//
// Threads: bRun and vCancel on the GUI thread; the worker reads the members
// and reports through the line operations of TLongProgress.

#include <memory>

#include "DeviceLibrary/Kernel/LongProgress.h"

class ICommunicator;
class TCollectedData;
class TLogFile;
class TQZTool;
class TSettingsManager;

class TStartSurveyForm : public TLongProgress {
public:
    /// wireline: a wireline survey (else a memory survey). data, settings
    /// and tool are not owned and outlive the form; comm is the link the
    /// worker talks through.
    TStartSurveyForm(bool wireline, TCollectedData& data, TSettingsManager& settings, TQZTool& tool,
                     std::shared_ptr<ICommunicator> comm);
    ~TStartSurveyForm() override;

    /// Runs the worker to its end; true when the tool state reports a
    /// running survey afterwards.
    bool bRun() override;
    /// Sets the link's cancel flag: the read or send in progress ends.
    void vCancel() override;

    bool bIsWireline() const { return m_wireline; }
    TCollectedData& collectedData() const { return m_data; }
    ICommunicator* pGetCommunicator() const { return m_comm.get(); }
    TLogFile* pGetPacketsLog() const { return m_packetsLog; }
    TLogFile* pGetLog() const { return pGetSoftwareLog(); }
    TSettingsManager& settingsManager() const { return m_settings; }
    TQZTool& tool() const { return m_tool; }

private:
    TCollectedData& m_data;
    std::shared_ptr<ICommunicator> m_comm;
    TLogFile* m_packetsLog; ///< not owned
    TSettingsManager& m_settings;
    TQZTool& m_tool;
    bool m_wireline;
};
