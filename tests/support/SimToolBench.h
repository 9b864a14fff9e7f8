#pragma once
// Shared by the connection, tool-menu, auto-connect and survey tests (header
// only; the including test links the tool operations and the simulators): the
// simulated tool behind the simulated modem pair on one link in virtual
// time, reached through the fake USB driver or a fake serial line; a tool
// model and a connection manager over that link; the operator played by
// the test (message boxes answered by caption, the save dialog given a
// name); and auto-connect windows without widgets, which run the window's
// operation on the GUI thread (the test thread) as the Qt window does and
// keep every line it showed.

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceLibrary/Actions/ActionTestSupport.h"
#include "DeviceLibrary/Connections/ActiveConnection.h"
#include "DeviceLibrary/Connections/LinkTestSupport.h"
#include "DeviceLibrary/LongProgress/AutoConnect/AutoConnectForm.h"
#include "DeviceLibrary/Kernel/LongProgressView.h"
#include "DeviceLibrary/QZCommunicators/ConnectionManager.h"
#include "DeviceLibrary/QZCommunicators/ToolWindows.h"
#include "DeviceLibrary/ToolInfo/QZTool.h"
#include "Platform/Clock.h"
#include "Platform/Dialogs.h"
#include "Platform/Hardware/SerialPort.h"
#include "Platform/Paths.h"
#include "Platform/Testing/FakeFtdiApi.h"
#include "support/FakeSerialPort.h"
#include "support/TestSupport.h"
#include "tools/sim/ModemPair.h"
#include "tools/sim/SimHosts.h"
#include "tools/sim/ToolSim.h"

namespace kvtest {

/// The operator: answers each box by its caption (the answers given for a
/// caption in turn, the last one from then on); a box whose caption has
/// none gets the next pushed answer, then the default answer, and without
/// one is answered as Esc would. Names the file of the save dialog and
/// records every box. Safe from any thread.
class OperatorDialogs : public plat::IDialogs {
public:
    struct Box {
        std::string caption;
        std::string text;
        unsigned flags = 0;
    };

    void answer(const std::string& caption, std::vector<int> answers) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers[caption] = std::deque<int>(answers.begin(), answers.end());
    }
    /// The answer to the next box whose caption has no answers of its own.
    void pushAnswer(int answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pushed.push_back(answer);
    }
    /// The answer once the pushed ones have run out.
    void setDefaultAnswer(int answer) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_default = answer;
    }
    /// Forgets the boxes shown and the pushed answers not given yet.
    void clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pushed.clear();
        m_boxes.clear();
    }
    /// The name the save dialog returns (empty: the operator cancels).
    void saveAs(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_saveName = path;
    }
    std::vector<Box> boxes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> captions() const {
        std::vector<std::string> out;
        for (const Box& b : boxes())
            out.push_back(b.caption);
        return out;
    }
    bool asked(const std::string& caption) const {
        const auto all = captions();
        return std::find(all.begin(), all.end(), caption) != all.end();
    }
    int saveDialogs() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_saveDialogs;
    }

    /// Called (GUI thread) when a box with that caption is shown, before it
    /// is answered: the operator does something else meanwhile.
    void onBox(const std::string& caption, std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hooks[caption] = std::move(fn);
    }

    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override {
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_hooks.find(caption);
            if (it != m_hooks.end())
                hook = it->second;
        }
        if (hook)
            hook();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back({caption, text, flags});
        auto it = m_answers.find(caption);
        if (it == m_answers.end() || it->second.empty()) {
            if (!m_pushed.empty()) {
                const int a = m_pushed.front();
                m_pushed.pop_front();
                return a;
            }
            return m_default >= 0 ? m_default : plat::escapeAnswer(flags);
        }
        const int a = it->second.front();
        if (it->second.size() > 1)
            it->second.pop_front();
        return a;
    }
    std::string getOpenFileName(const std::string&, const std::string&) override { return {}; }
    std::string getSaveFileName(const std::string&, const std::string&, const std::string&,
                                const std::string& = {}, const std::string& = {}) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_saveDialogs;
        return m_saveName;
    }
    std::string getFolder(const std::string&, const std::string&) override { return {}; }
    std::string inputBox(const std::string&, const std::string&, const std::string& def) override {
        return def;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<int>> m_answers;
    std::map<std::string, std::function<void()>> m_hooks;
    std::deque<int> m_pushed;
    int m_default = -1;
    std::vector<Box> m_boxes;
    std::string m_saveName;
    int m_saveDialogs = 0;
};

/// Every line a long-progress window showed, as "S text" (the kind letter,
/// a blank and the text), in order, across restarts (a restart adds "--").
class LineRecorder : public ILongProgressView {
public:
    void vShowCaption(const std::string&) override {}
    void vAddHistoryLine(const TLongProgressLine& line) override {
        lines.push_back(TLongProgress::sKindLetter(line.iKind) + " " + line.sText);
    }
    void vDeleteFirstHistoryLine() override {}
    void vClearHistory() override {
        if (!lines.empty())
            lines.push_back("--");
    }
    void vScrollHistoryToBottom() override {}
    void vShowStep(const std::string&) override {}
    void vShowCountdown(const std::string&) override {}
    void vShowFinished(bool) override {}
    void vShowBar(TLongProgressBar bar) override { lastBar = bar; }
    void vCloseLater(int modalResult) override { closedWith = modalResult; }
    void vCopyToClipboard(const std::string&) override {}

    std::vector<std::string> lines;
    TLongProgressBar lastBar = TLongProgressBar::Marquee;
    int closedWith = TLongProgress::mrNone;
};

/// The library's windows without widgets: the auto-connect window and the
/// long-progress window of an operation (the survey start) run as their
/// first activation would, and the lines of the last one are kept. The
/// connection-options window returns the command the test set.
class HeadlessWindows : public IToolWindows {
public:
    int16_t iShowConnectionOptions(TConnectionManager& manager) override {
        ++optionsShown;
        if (onOptions)
            onOptions(manager);
        return optionsCommand;
    }
    void vShowAutoConnect(TConnectionManager& manager, const std::string& portText) override {
        ports.push_back(portText);
        recorder = LineRecorder();
        TAutoConnectForm form(manager.tool(), manager);
        form.vSetPort(portText);
        form.vAttachView(&recorder);
        current = &form;
        if (onForm)
            onForm(form);
        form.FormActivate();
        // The operator presses Restart after a failed run, as often as the
        // test says.
        for (int i = 0; i < restarts && recorder.closedWith == TLongProgress::mrNone; ++i) {
            if (beforeRestart)
                beforeRestart();
            form.RestartBtnClick();
        }
        form.vAttachView(nullptr);
        current = nullptr;
        succeeded.push_back(recorder.closedWith != TLongProgress::mrNone);
    }
    int iShowLongProgress(TLongProgress& operation) override {
        ++progressShown;
        recorder = LineRecorder();
        operation.vAttachView(&recorder);
        operation.FormActivate();
        operation.vAttachView(nullptr);
        // The step the operation ended on has not gone into the history.
        if (!operation.stepText().empty())
            recorder.lines.push_back(TLongProgress::sKindLetter(operation.stepKind()) + " " +
                                     operation.stepText());
        return operation.closeRequest();
    }
    std::unique_ptr<IToolWindowHandle> pCreateStatusDisplay(TQZToolThread&) override { return nullptr; }

    /// The auto-connect window showing now (null between windows; GUI thread).
    TAutoConnectForm* current = nullptr;
    /// The lines of the last window.
    const std::vector<std::string>& lines() const { return recorder.lines; }
    bool hasLine(const std::string& line) const {
        return std::find(recorder.lines.begin(), recorder.lines.end(), line) != recorder.lines.end();
    }
    /// The lines in this order (others may lie between); the first missing
    /// one, or empty when all are there.
    std::string missingInOrder(const std::vector<std::string>& wanted) const {
        auto at = recorder.lines.begin();
        for (const std::string& w : wanted) {
            at = std::find(at, recorder.lines.end(), w);
            if (at == recorder.lines.end())
                return w;
            ++at;
        }
        return {};
    }
    std::string allLines() const {
        std::string text;
        for (const std::string& l : recorder.lines)
            text += l + "\n";
        return text;
    }

    int16_t optionsCommand = TConnectionManager::ccCancel;
    std::function<void(TConnectionManager&)> onOptions;
    int optionsShown = 0;
    /// Called with the window before it runs (GUI thread).
    std::function<void(TAutoConnectForm&)> onForm;
    int restarts = 0;
    /// Called before each Restart (GUI thread).
    std::function<void()> beforeRestart;
    std::vector<std::string> ports;
    /// Per auto-connect window: it closed by itself (the connection
    /// succeeded).
    std::vector<bool> succeeded;
    /// Long-progress windows shown (GUI thread).
    int progressShown = 0;
    LineRecorder recorder;
};

/// The simulated tool and its modem pair on a link in virtual time, with a
/// tool model and a connection manager over it. The test thread is the GUI
/// thread.
struct SimToolBench {
    SimToolBench()
        : scoped(clock), pair(tool), api(std::make_shared<plat::FakeFtdiApi>()), qzTool(folder.path()),
          windows(std::make_shared<HeadlessWindows>()),
          manager(progress.view, qzTool,
                  std::make_unique<TActiveConnection>(linktest::commsLog(), api,
                                                      [this] { return line.makePort(); }),
                  windows) {
        linktest::ensureLogsStarted();
        plat::setDialogs(&dialogs);
        clock.advance(10000); // a quiet link: the first modem command goes out at once
    }
    ~SimToolBench() {
        manager.bDisconnect();
        line.setWriteHook({});
        plat::setDialogs(nullptr);
    }
    SimToolBench(const SimToolBench&) = delete;
    SimToolBench& operator=(const SimToolBench&) = delete;

    /// The wireline interface on the USB link (a new-style one: revision 1).
    void viaUsbModems(const std::string& description = "VRK Wireline Interface") {
        kvsim::attach(pair, *api);
        api->addDevice(description, "WL1");
    }
    /// The tool itself on the USB link.
    void viaUsbDirect() {
        configurePair([](kvsim::ModemPairConfig& c) { c.present = false; });
        kvsim::attach(pair, *api);
        api->addDevice("VRK 2DNSGyro", "GY1");
    }
    /// The pair (or, with present false, the tool) on the fake serial line;
    /// the manager's link becomes serial port `port`.
    void viaSerial(const std::string& port = "COM5") {
        pair.setOutput([this](const std::string& bytes, uint32_t) { line.feedReceived(bytes); });
        line.setWriteHook([this](const std::string& bytes) { pair.receive(bytes); });
        manager.vUseSerial(port);
    }
    void configurePair(const std::function<void(kvsim::ModemPairConfig&)>& change) {
        auto c = pair.config();
        change(c);
        pair.setConfig(c);
    }
    void configureTool(const std::function<void(kvsim::ToolSimConfig&)>& change) {
        auto c = tool.config();
        change(c);
        tool.setConfig(c);
    }
    /// Opens the manager's current link.
    bool open() { return manager.pGetActiveConnection()->bOpen(); }
    std::shared_ptr<ICommunicator> comm() { return manager.sharedCommunicator(); }
    /// Runs the auto-connect window on the link as it is.
    void autoConnect(const std::string& portText = AUTO_CONNECT_KEEP_LINK) {
        windows->vShowAutoConnect(manager, portText);
    }

    plat::ManualClock clock;
    plat::ScopedClock scoped;
    TempDir folder;
    kvsim::ToolSim tool;
    kvsim::ModemPair pair;
    std::shared_ptr<plat::FakeFtdiApi> api;
    FakeSerialLine line;
    actiontest::ProgressLines progress;
    TQZTool qzTool;
    std::shared_ptr<HeadlessWindows> windows;
    TConnectionManager manager;
    OperatorDialogs dialogs;
};

/// The names of the files in a zip archive (empty when it cannot be read).
inline std::vector<std::string> zipEntries(const std::string& zipPath) {
    std::string out;
    if (FILE* pipe = popen(("unzip -Z1 '" + zipPath + "' 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
            out.append(buf, n);
        pclose(pipe);
    }
    return plat::splitLines(out);
}

} // namespace kvtest
