/*
 * Compares the application object's thread with the calling thread. With no application object the
 * answer is true, so checks made before the application exists or after it is gone pass.
 */
#include "Platform/Qt/QtGuiThread.h"

#include <QCoreApplication>
#include <QThread>

namespace plat::qt {

bool onGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

} // namespace plat::qt
