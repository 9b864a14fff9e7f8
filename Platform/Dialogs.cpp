/*
 * Provides the process-wide IDialogs lookup with a headless fallback, and the scripted test
 * double. dialogs() returns the implementation held in an atomic pointer or, when none is set, the
 * fallback, which answers each box as escapeAnswer says and cancels each file dialog.
 * ScriptedDialogs records every call in m_shown and answers from two FIFO queues under one mutex:
 * message boxes from m_answers, and open, save, folder and input dialogs all from the shared
 * m_fileNames queue.
 */
#include "Platform/Dialogs.h"

#include <atomic>

namespace plat {

// Only the low four bits, the button set, decide the answer; icon and default-button flags are
// ignored. MB_YESNO|MB_ICONQUESTION is 0x24, masked to 0x4, and gives IDNO; MB_OKCANCEL and
// MB_YESNOCANCEL fall to IDCANCEL.
int escapeAnswer(unsigned flags) {
    switch (flags & 0xF) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

namespace {

/// Without an installed implementation every box answers as Esc would and
/// every file dialog is cancelled.
class HeadlessDialogs : public IDialogs {
public:
    int messageBox(const std::string&, const std::string&, unsigned flags) override {
        return escapeAnswer(flags);
    }
    std::string getOpenFileName(const std::string&, const std::string&) override { return {}; }
    std::string getSaveFileName(const std::string&, const std::string&, const std::string&,
                                const std::string&, const std::string&) override {
        return {};
    }
    std::string getFolder(const std::string&, const std::string&) override { return {}; }
    std::string inputBox(const std::string&, const std::string&, const std::string& def) override {
        // Returns the default text, the same result a cancelled input box gives.
        return def;
    }
};

HeadlessDialogs g_headless;
// Atomic, so setDialogs and dialogs() on different threads see the whole pointer; the pointed-to
// object is not owned.
std::atomic<IDialogs*> g_dialogs{nullptr};

} // namespace

IDialogs& dialogs() {
    IDialogs* d = g_dialogs.load();
    return d ? *d : g_headless;
}

void setDialogs(IDialogs* d) {
    g_dialogs.store(d);
}

void ScriptedDialogs::pushAnswer(int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(answer);
}

void ScriptedDialogs::pushFileName(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fileNames.push_back(name);
}

void ScriptedDialogs::setDefaultAnswer(int answer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = answer;
}

std::vector<ScriptedDialogs::Shown> ScriptedDialogs::shown() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

// m_default is not reset, so a default answer set earlier stays in force.
void ScriptedDialogs::clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.clear();
    m_fileNames.clear();
    m_shown.clear();
}

int ScriptedDialogs::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The box is recorded before any answer is taken, so a test sees it even when the script has
    // run out.
    m_shown.push_back({text, caption, flags, {}, {}});
    if (m_answers.empty())
        return m_default >= 0 ? m_default : escapeAnswer(flags);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::string ScriptedDialogs::getOpenFileName(const std::string& title, const std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // File dialogs are recorded with a fixed kind word as text and the title as caption.
    m_shown.push_back({"open", title, 0, {}, {}});
    if (m_fileNames.empty())
        return {};
    std::string name = m_fileNames.front();
    m_fileNames.pop_front();
    return name;
}

std::string ScriptedDialogs::getSaveFileName(const std::string& title, const std::string&, const std::string&,
                                             const std::string& fileName, const std::string& folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the save dialog records the offered file name and folder.
    m_shown.push_back({"save", title, 0, fileName, folder});
    if (m_fileNames.empty())
        return {};
    std::string name = m_fileNames.front();
    m_fileNames.pop_front();
    return name;
}

std::string ScriptedDialogs::getFolder(const std::string& title, const std::string&) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({"folder", title, 0, {}, {}});
    if (m_fileNames.empty())
        return {};
    std::string name = m_fileNames.front();
    m_fileNames.pop_front();
    return name;
}

std::string ScriptedDialogs::inputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& def) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The input box takes its text from the same queue as the file dialogs, so a test pushes input
    // answers with pushFileName in call order.
    m_shown.push_back({prompt, caption, 0, {}, {}});
    if (m_fileNames.empty())
        return def;
    std::string text = m_fileNames.front();
    m_fileNames.pop_front();
    return text;
}

} // namespace plat
