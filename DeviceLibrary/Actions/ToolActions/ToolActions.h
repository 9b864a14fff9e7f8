#pragma once
// The tool menu's actions and the two requests that refresh the tool record:
// clear the tool's transient flags, erase its memory, read its digest, fetch
// its log (saved where the operator chooses, then bundled with the day logs),
// reset it to its terminal, set its clock, read its system information. Each
// refuses with a text where the tool's state forbids it, asks first where it
// cannot be undone, runs one command or packet read, stores what was read
// and ends with one of two texts. They run on the tool thread; questions
// and the save dialog are shown on the GUI thread while it waits.

#include <memory>
#include <string>

#include "DeviceLibrary/Kernel/CommAction.h"

/// What the tool menu's actions share: the log lines under the action's own
/// source label and the tool they act on.
class TToolMenuBase : public ICommAction {
public:
    /// comm: the link (shared); view is not owned. source: the log label.
    TToolMenuBase(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool,
                  const char* source);
    TToolMenuBase(const TToolMenuBase& other);
    ~TToolMenuBase() override;

protected:
    void vInfo(const std::string& text, int line);
    void vError(const std::string& text, int line);
    /// The tool; plat::Exception "Cannot convert generic Tool to Veldrin
    /// Tool." when the action holds none.
    TQZTool& qzTool(TQZTool* tool) const;
    /// Refuses (false) with the text (none when empty) while the test holds.
    bool bRefuseWhen(bool refuse, TProgressView* view, const char* text);

private:
    const char* m_source;
};

class TToolClearFlagsAction : public TToolMenuBase {
public:
    TToolClearFlagsAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolClearFlagsAction(const TToolClearFlagsAction& other);
    void vExecute() override;
    /// Refused while a survey runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;
};

class TToolClearMemoryAction : public TToolMenuBase {
public:
    TToolClearMemoryAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolClearMemoryAction(const TToolClearMemoryAction& other);
    void vExecute() override;
    /// Refused while a survey runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// Asks the operator; only Yes goes on.
    bool bConfirm();
    bool bClear();
};

class TToolDigestAction : public TToolMenuBase {
public:
    TToolDigestAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolDigestAction(const TToolDigestAction& other);
    void vExecute() override;
    /// Refused during a measurement.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

private:
    int m_tries = 3;
};

class TToolLogAction : public TToolMenuBase {
public:
    TToolLogAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolLogAction(const TToolLogAction& other);
    void vExecute() override;
    /// Refused while a survey runs.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

    /// Asks for the file, reads the log into it and bundles it with the day
    /// logs into "AllLogs#yy-mm-dd.zip" beside it. True when the log was read.
    bool bGetLog();
};

class TToolResetAction : public TToolMenuBase {
public:
    TToolResetAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolResetAction(const TToolResetAction& other);
    /// The program's record of the tool is reset whatever the tool answers.
    void vExecute() override;
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;
};

class TToolSetTimeAction : public TToolMenuBase {
public:
    TToolSetTimeAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolSetTimeAction(const TToolSetTimeAction& other);
    void vExecute() override;
    /// Refused during a measurement.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;
};

class TToolSystemInfoAction : public TToolMenuBase {
public:
    TToolSystemInfoAction(std::shared_ptr<ICommunicator> comm, TProgressView* view, TQZTool* tool);
    TToolSystemInfoAction(const TToolSystemInfoAction& other);
    void vExecute() override;
    /// Refused, silently, during a measurement.
    bool bCanExecute(TQZTool* tool, TProgressView* view) override;
    ICommAction* pClone() const override;

private:
    int m_tries = 3;
};
