#pragma once
// Wires the platform core into a running QApplication: the GUI thread of the
// hand-over, its wake-up through the event loop, the message pump and (in
// the program) the Qt message boxes and file dialogs.

namespace plat::qt {

/// Call on the GUI thread once the QApplication exists.
void installQtPlatform(bool withDialogs = true);

} // namespace plat::qt
