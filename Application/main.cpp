// Program start: the application object with its last-resort exception
// handler, the platform wiring, and the main window over the program's real
// parts (the tool actions, the library's windows, the tool poll, the serial
// device events and the session's idle timer). The main window builds the
// rest of the program and takes it down again when it closes.
//
//   kolvexer [CHECKFILE] [-P<n>] [-N<name>] [-D<folder>] [--smoke]
//
// --smoke opens the main window and closes it once the start-up connection
// has ended, at the earliest after a second, with every box answered as Esc
// would answer it and logged (a check that the program starts and ends
// cleanly; see Application/SmokeRun.h).

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Application/CheckRun.h"
#include "Application/CommandLine.h"
#include "Application/MainForm.h"
#include "Application/SmokeRun.h"
#include "DeviceLibrary/Actions/ToolActionFactoryImpl.h"
#include "DeviceLibrary/Forms/LibraryWindows.h"
#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/QZCommunicators/ToolThreadParts.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Hardware/DeviceMonitor.h"
#include "Platform/Qt/QtPlatform.h"
#include "Platform/Qt/QtTimer.h"
#include "Platform/Session/ScreenSaverIdleTimer.h"
#include "Platform/Thread.h"

namespace {

constexpr const char* kProgramName = "Kolvexer";
constexpr const char* kSmokeOption = "--smoke";

void logError(const std::string& text) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogError(text, "Kolvexer", __LINE__);
}

void logWarning(const std::string& text) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogWarning(text, "Kolvexer", __LINE__);
}

/// Shows an exception that nothing else caught (on the GUI thread).
void showException(const std::string& text) {
    static bool showing = false;
    logError(text);
    if (showing) // an exception while one is shown: logged only
        return;
    showing = true;
    try {
        plat::dialogs().messageBox(text, kProgramName, plat::MB_OK | plat::MB_ICONERROR);
    } catch (...) {
    }
    showing = false;
}

/// The application object; exceptions must not cross Qt's event handlers,
/// so every event is delivered under a last-resort handler that shows the
/// message (nothing for a silent abort) and keeps the program running.
class KvApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const plat::EAbort&) {
        } catch (const std::exception& e) {
            showException(e.what());
        } catch (...) {
            showException("");
        }
        return false;
    }
};

/// The tool thread's parts of the program: the real actions, the library's
/// windows centred on the main window, the 100 ms tool poll, the serial
/// device events and the session's idle timer.
TToolThreadParts programToolParts(QWidget& mainWindow, std::shared_ptr<plat::ISessionIdleTimer> idleTimer) {
    auto windows = std::make_shared<TLibraryWindows>(&mainWindow);
    TToolThreadParts parts;
    parts.actions = std::make_unique<TToolActionFactory>(windows);
    parts.windows = windows;
    parts.pollTimer = std::make_unique<plat::qt::QtTimer>();
    parts.deviceMonitor = std::make_unique<plat::DeviceMonitor>();
    parts.idleTimer = std::move(idleTimer);
    return parts;
}

int run(int argc, char** argv) {
    // QApplication removes the options it knows from argv: take ours first.
    TCommandLine commandLine = TCommandLine::FromArgv(argc, argv);
    bool smoke = false;
    std::vector<std::string> parameters;
    for (const std::string& p : commandLine.parameters()) {
        if (p == kSmokeOption)
            smoke = true;
        else
            parameters.push_back(p);
    }

    KvApplication app(argc, argv);
    QApplication::setApplicationName(kProgramName);
    // Before any other thread starts.
    setlocale(LC_NUMERIC, "C"); // NOLINT(concurrency-mt-unsafe)
    plat::qt::installQtPlatform(true);
    TThread::SetFatalHandler(
        [](const std::string& text) { logError("Thread ended by an exception: " + text); });

    // A smoke run answers the boxes until the program's end, the
    // shutdown's included.
    std::unique_ptr<TSmokeRun> smokeRun;
    if (smoke)
        smokeRun = std::make_unique<TSmokeRun>();
    int rc = 0;
    try {
        TMainParts parts;
        parts.commandLine = TCommandLine(std::move(parameters));
        // One for the program's life: a missing bus or screen saver is
        // logged once.
        auto idleTimer = std::make_shared<plat::ScreenSaverIdleTimer>(
            plat::ScreenSaverIdleTimer::sessionBusAddress(), logWarning);
        parts.toolParts = [idleTimer](QWidget& mainWindow) {
            return programToolParts(mainWindow, idleTimer);
        };
        parts.checkRun = [](TMain& mainWindow) { return std::make_unique<TCheckRun>(mainWindow); };
        TMain window(std::move(parts));
        window.show();
        if (smokeRun)
            smokeRun->vWatch(window);
        rc = QApplication::exec();
    } catch (const plat::EAbort&) {
        rc = 1;
    } catch (const std::exception& e) {
        // A start that failed is shown as any other error, then the program ends.
        showException(e.what());
        rc = 1;
    }
    TLogManager::pGetInstance()->vShutdown();
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const plat::EAbort&) {
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
        return 1;
    }
}
