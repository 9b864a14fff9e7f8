#include "Platform/Qt/QtPlatform.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMetaObject>
#include <memory>

#include "Platform/Controls.h"
#include "Platform/Dialogs.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Qt/QtAnimationDriver.h"
#include "Platform/Qt/QtDialogs.h"

namespace plat::qt {

namespace {

Qt::CursorShape cursorShapeFor(int cursor) {
    switch (cursor) {
    case crHourGlass:
    case -17: // SQL wait
        return Qt::WaitCursor;
    case -19: // application starting
        return Qt::BusyCursor;
    case -3:
        return Qt::CrossCursor;
    case -4:
        return Qt::IBeamCursor;
    case -21:
        return Qt::PointingHandCursor;
    default:
        return Qt::ArrowCursor;
    }
}

std::unique_ptr<QtDialogs>& installedDialogs() {
    static std::unique_ptr<QtDialogs> dialogs;
    return dialogs;
}

void uninstall() {
    auto& dispatcher = GuiDispatcher::instance();
    dispatcher.setWakeUp({});
    dispatcher.setPump({});
    setCursorHooks({}, {});
    setBeepHook({});
    if (installedDialogs()) {
        setDialogs(nullptr);
        installedDialogs().reset();
    }
}

} // namespace

void installQtPlatform(bool withDialogs) {
    auto& dispatcher = GuiDispatcher::instance();
    dispatcher.setGuiThread();
    // Any thread may wake the GUI thread: a queued call into the event loop
    // serves every hand-over waiting at that time.
    dispatcher.setWakeUp([] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { GuiDispatcher::instance().serve(); }, Qt::QueuedConnection);
    });
    dispatcher.setPump([] {
        QCoreApplication::processEvents();
        GuiDispatcher::instance().serve();
    });
    setCursorHooks([](int cursor) { QGuiApplication::setOverrideCursor(QCursor(cursorShapeFor(cursor))); },
                   [] { QGuiApplication::restoreOverrideCursor(); });
    // Qt's beep has no pitch or length; it sounds on the GUI thread.
    setBeepHook([](uint32_t, uint32_t) { GuiDispatcher::instance().post([] { QApplication::beep(); }); });
    if (withDialogs) {
        installedDialogs() = std::make_unique<QtDialogs>();
        setDialogs(installedDialogs().get());
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // The application owns the driver.
        if (!app->findChild<QtAnimationDriver*>(QString(), Qt::FindDirectChildrenOnly))
            (new QtAnimationDriver(app))->install();
        // Once the application is gone nothing may post into it any more.
        QObject::connect(app, &QObject::destroyed, [] { uninstall(); });
    }
}

} // namespace plat::qt
