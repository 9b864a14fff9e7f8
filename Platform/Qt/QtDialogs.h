#pragma once
// The operator's message boxes and file dialogs over Qt Widgets. Runs on the
// GUI thread; a call from another thread is handed over and waited for.
// The mapping from the platform's flags and filters to Qt is kept in free
// functions so it can be tested without showing anything.

#include <QList>
#include <QMessageBox>
#include <QString>
#include <functional>
#include <string>

#include "Platform/Dialogs.h"

namespace plat::qt {

/// How a message box looks for a set of MB_ flags.
struct MessageBoxLayout {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QMessageBox::StandardButton> buttons; // in the platform's order
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
    bool foreground = false;
};
MessageBoxLayout messageBoxLayout(unsigned flags);
/// The platform's answer for a clicked button; NoButton (Esc, title-bar
/// close) answers as escapeAnswer(flags).
int answerFor(QMessageBox::StandardButton clicked, unsigned flags);
/// Box text: CR LF and lone CR become LF.
QString plainBoxText(const std::string& text);

/// "Name (*.ext)|*.ext|All (*.*)|*.*" -> "Name (*.ext);;All (*)". Pattern
/// lists separated by ';' become blank-separated; "*.*" becomes "*" (every
/// file, as on the platform). A trailing description without pattern is kept.
QString toQtFilter(const std::string& filter);
/// Default extension without the "*." or "." callers pass ("*.txt" -> "txt").
QString defaultSuffix(const std::string& extension);

/// Questions of the save dialog after a name was chosen.
enum class SaveQuestion { Create, Replace };
SaveQuestion saveQuestionFor(const std::string& path);
QString saveQuestionText(const std::string& path, SaveQuestion question);
/// Asks the question that fits the chosen path (replace an existing file,
/// or create a new one) and returns the operator's consent.
bool confirmSaveName(const std::string& path,
                     const std::function<bool(const QString& text, SaveQuestion question)>& ask);

class QtDialogs : public IDialogs {
public:
    int messageBox(const std::string& text, const std::string& caption, unsigned flags) override;
    std::string getOpenFileName(const std::string& title, const std::string& filter) override;
    std::string getSaveFileName(const std::string& title, const std::string& filter,
                                const std::string& defaultExt, const std::string& fileName = {},
                                const std::string& folder = {}) override;
    std::string getFolder(const std::string& title, const std::string& start) override;
    std::string inputBox(const std::string& caption, const std::string& prompt,
                         const std::string& def) override;
};

} // namespace plat::qt
