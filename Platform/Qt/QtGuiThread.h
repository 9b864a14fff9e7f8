#pragma once
// The GUI thread as the widget layer knows it: the thread of the
// application object. Widgets are created, changed and destroyed on it
// alone; the controls of this layer (string grid, list box, progress bar,
// texts, gauges, combo boxes, what presenters enable) check every change
// with KV_DCHECK_ON_GUI_THREAD(), which ends a debug build at once when a
// change comes from another thread (see Platform/ThreadChecker.h).

#include "Platform/ThreadChecker.h"

namespace plat::qt {

/// The calling thread is the application object's thread (true while there
/// is no application object: then no widget exists either). Any thread.
bool onGuiThread();

} // namespace plat::qt

/// Aborts a debug build unless the calling thread is the GUI thread.
#define KV_DCHECK_ON_GUI_THREAD()                                                                            \
    KV_DCHECK_THREAD(::plat::qt::onGuiThread(), "a widget changed off the GUI thread")
