#pragma once
// The operator's message boxes and file dialogs, behind one interface so the
// core builds without Qt and tests can script the operator's answers.
// Implementations are called on the GUI thread only (callers hand over).

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

// Message-box flags and answers keep the platform's values.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x0,
    MB_DEFBUTTON2 = 0x100,
    MB_SETFOREGROUND = 0x10000,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class IDialogs {
public:
    virtual ~IDialogs() = default;
    /// Shows a box and returns the answer (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int messageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
    /// Open dialog; filter in "Name (*.ext)|*.ext|..." form. Empty = cancelled.
    virtual std::string getOpenFileName(const std::string& title, const std::string& filter) = 0;
    /// Save dialog; asks before creating a new file and before replacing an
    /// existing one. fileName, when given, is offered as the name; folder,
    /// when given and present, is the folder the dialog opens in (else the
    /// platform's choice). Empty = cancelled.
    virtual std::string getSaveFileName(const std::string& title, const std::string& filter,
                                        const std::string& defaultExt, const std::string& fileName = {},
                                        const std::string& folder = {}) = 0;
    /// Folder picker. Empty = cancelled.
    virtual std::string getFolder(const std::string& title, const std::string& start) = 0;
    /// Text input; returns def when cancelled.
    virtual std::string inputBox(const std::string& caption, const std::string& prompt,
                                 const std::string& def) = 0;
};

/// The process's dialogs (Qt's in the program, scripted in tests). Without
/// an installed implementation every box answers as Esc would.
IDialogs& dialogs();
void setDialogs(IDialogs* d); // not owned; nullptr restores the default

/// Test double: answers from a script and records every box shown.
class ScriptedDialogs : public IDialogs {
public:
    struct Shown {
        std::string text;
        std::string caption;
        unsigned flags = 0;
        std::string fileName; ///< the name a save dialog offered
        std::string folder;   ///< the folder a save dialog was asked to open in
    };
    void pushAnswer(int answer);
    void pushFileName(const std::string& name);
    /// Answer given when the script is empty (default: as Esc would).
    void setDefaultAnswer(int answer);
    std::vector<Shown> shown() const;
    void clear();

    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::string getOpenFileName(const std::string& title, const std::string& filter) override;
    std::string getSaveFileName(const std::string& title, const std::string& filter,
                                const std::string& defaultExt, const std::string& fileName = {},
                                const std::string& folder = {}) override;
    std::string getFolder(const std::string& title, const std::string& start) override;
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& def) override;

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::deque<std::string> m_fileNames;
    std::vector<Shown> m_shown;
    int m_default = -1;
};

/// What Esc or the title-bar close answers for a box with these flags.
int escapeAnswer(unsigned flags);

} // namespace plat
