// Program start: the application object with its last-resort exception
// handler, the platform wiring, the day logs and, for now, a plain main
// window with the status list fed by the progress view.

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "DeviceLibrary/Logging/LogManager.h"
#include "DeviceLibrary/Support/ProgressView.h"
#include "Platform/Dialogs.h"
#include "Platform/Exceptions.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtListBox.h"
#include "Platform/Qt/QtPlatform.h"
#include "Platform/Thread.h"

namespace {

constexpr const char* kProgramName = "Kolvexer";

void logError(const std::string& text) {
    if (TLogFile* log = TLogManager::pGetInstance()->pGetSoftwareLog())
        log->vLogError(text, __FILE__, __LINE__);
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
            showException("Unknown exception");
        }
        return false;
    }
};

/// Start-up main window: the status lines and a Close button.
class StartWindow : public QWidget {
public:
    StartWindow() {
        setObjectName("Main");
        setWindowTitle(kProgramName);
        auto* layout = new QVBoxLayout(this);
        m_statusList = new QListWidget(this);
        m_statusList->setObjectName("ProgressCaptionListBox");
        layout->addWidget(m_statusList);
        auto* closeButton = new QPushButton("Close", this);
        layout->addWidget(closeButton);
        connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
        resize(480, 320);
    }
    QListWidget* statusList() const { return m_statusList; }

private:
    QListWidget* m_statusList; // owned by this window
};

int run(int argc, char** argv) {
    // QApplication removes the options it knows from argv: keep ours first.
    const std::vector<std::string> args(argv, argv + argc);
    KvApplication app(argc, argv);
    QApplication::setApplicationName(kProgramName);
    setlocale(LC_NUMERIC, "C");
    plat::qt::installQtPlatform(true);
    TThread::SetFatalHandler(
        [](const std::string& text) { logError("Thread ended by an exception: " + text); });

    bool smoke = false;
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "--smoke")
            smoke = true;

    TLogManager* logs = TLogManager::pGetInstance();
    try {
        logs->vStart(plat::dataRoot());
    } catch (const std::exception& e) {
        showException(std::string("The logs could not be started: ") + e.what());
    }

    int rc = 0;
    {
        auto progressView = std::make_unique<TProgressView>();
        StartWindow window;
        progressView->vAddListBox(window.objectName().toStdString(),
                                  std::make_shared<plat::qt::QtListBox>(window.statusList()));
        window.show();
        progressView->vShowMessage("Starting up");
        progressView->vShowMessage("Day logs: " + plat::path::combine(plat::dataRoot(), "Logs"));
        progressView->vShowMessage("Connecting to a tool or a rig and running a check are not available yet.");
        if (smoke)
            QTimer::singleShot(1000, &window, &QWidget::close);
        rc = QApplication::exec();
    }
    logs->vShutdown();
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
