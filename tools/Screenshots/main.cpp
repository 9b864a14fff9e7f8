// kolvexer-screenshots: takes the screenshots of the documentation from
// windows filled with simulated data and saves them as PNG files.
//
//   kolvexer-screenshots [--out FOLDER] [--list] [NAME...]
//
// Without names every shot is taken. Run it on a display (scripts/screenshots.sh
// runs it under a virtual X server, so every run looks the same).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <set>
#include <string>

#include "Platform/Qt/QtPlatform.h"
#include "tools/Screenshots/Shots.h"

namespace {

using kvshots::Scene;
using kvshots::ShotContext;

struct Shot {
    const char* name; ///< to pick it on the command line
    const char* file; ///< PNG file name in the output folder
    std::unique_ptr<Scene> (*make)(const ShotContext&);
};

/// Every shot, in the order they are taken.
const Shot kShots[] = {
    {"station-grid", "station-grid.png", kvshots::stationGridShot},
    {"results", "results.png", kvshots::resultsShot},
    {"report-preview", "report-preview.png", kvshots::reportPreviewShot},
    {"status-window", "status-window.png", kvshots::statusWindowShot},
    {"main-window", "main-window.png", kvshots::mainWindowShot},
};

/// Serves the event loop until the window is on screen and painted.
void settle(QWidget& window) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.windowHandle() && window.windowHandle()->isExposed() && timer.elapsed() > 300)
            break;
        QThread::msleep(10);
    }
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

bool take(const Shot& shot, const ShotContext& context, const QString& folder) {
    std::unique_ptr<Scene> scene = shot.make(context);
    QWidget& window = scene->window();
    window.show();
    settle(window);
    scene->shown();
    settle(window);
    const QString path = QDir(folder).filePath(QString::fromUtf8(shot.file));
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", shot.name, path.toLocal8Bit().constData());
        return false;
    }
    std::printf("%s -> %s\n", shot.name, path.toLocal8Bit().constData());
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: kolvexer-screenshots [--out FOLDER] [--list] [NAME...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setlocale(LC_NUMERIC, "C"); // numbers as the documentation shows them
    plat::qt::installQtPlatform(/*withDialogs=*/false);

    QString folder = "docs/screenshots";
    std::set<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            folder = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--list") == 0) {
            for (const Shot& shot : kShots)
                std::printf("%s\t%s\n", shot.name, shot.file);
            return 0;
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            wanted.insert(argv[i]);
        }
    }
    for (const std::string& name : wanted) {
        bool known = false;
        for (const Shot& shot : kShots)
            known = known || name == shot.name;
        if (!known) {
            std::fprintf(stderr, "no shot named %s\n", name.c_str());
            return usage();
        }
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", folder.toLocal8Bit().constData());
        return 1;
    }

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "no scratch folder\n");
        return 1;
    }
    int failures = 0;
    for (const Shot& shot : kShots) {
        if (!wanted.empty() && !wanted.count(shot.name))
            continue;
        // Each shot gets settings of its own.
        const QString data = scratch.filePath(QString::fromUtf8(shot.name));
        QDir().mkpath(data);
        try {
            if (!take(shot, ShotContext{data.toStdString()}, folder))
                ++failures;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", shot.name, e.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
