/*
 * Maps the platform's message-box flags, file filters and save questions onto Qt dialogs and runs
 * them. Each QtDialogs method wraps its work in onGuiThread, which runs it directly on the GUI
 * thread or blocks the caller until the GUI thread has run it. Each dialog is built on the stack
 * over the active window. messageBox turns the flags into a MessageBoxLayout and the clicked
 * button back into an answer. The file dialogs take their filters from toQtFilter, and
 * getSaveFileName asks its own replace-or-create question through messageBox before it returns a
 * name.
 */
#include "Platform/Qt/QtDialogs.h"
#include "Platform/Qt/QtText.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include "Platform/GuiDispatcher.h"

namespace plat::qt {

namespace {

std::string ss(const QString& s) {
    return s.toUtf8().toStdString();
}

QWidget* dialogParent() {
    // Null when no window of the application is active; the dialogs then open without a parent.
    return QApplication::activeWindow();
}

// Runs fn on the GUI thread: the dialogs are widgets.
template <typename R, typename F> R onGuiThread(F&& fn) {
    auto& dispatcher = GuiDispatcher::instance();
    if (dispatcher.isGuiThread())
        return fn();
    // R must be default-constructible. The blocking call fills it by reference, so the lambda's
    // captures stay valid until the GUI thread is done.
    R result{};
    dispatcher.invokeBlocking([&] { result = fn(); });
    return result;
}

QMessageBox::StandardButton buttonFor(int answer) {
    switch (answer) {
    case IDOK:
        return QMessageBox::Ok;
    case IDCANCEL:
        return QMessageBox::Cancel;
    case IDYES:
        return QMessageBox::Yes;
    case IDNO:
        return QMessageBox::No;
    default:
        // Answers with no Qt button of their own map to NoButton, which is never one of a layout's
        // buttons.
        return QMessageBox::NoButton;
    }
}

void selectFirstFilter(QFileDialog& dialog, const std::string& filter) {
    const QString qtFilter = toQtFilter(filter);
    // A filter that maps to nothing leaves the dialog's own name filter untouched.
    if (qtFilter.isEmpty())
        return;
    dialog.setNameFilter(qtFilter);
    const QStringList filters = dialog.nameFilters();
    // The first listed filter is selected, which matches the first pair of the platform filter
    // string.
    if (!filters.isEmpty())
        dialog.selectNameFilter(filters.first());
}

} // namespace

MessageBoxLayout messageBoxLayout(unsigned flags) {
    MessageBoxLayout layout;
    // The low four bits choose the button set and the next four choose the icon. Any other
    // button-set value gets a lone OK.
    switch (flags & 0x0Fu) {
    case MB_OKCANCEL:
        layout.buttons = {QMessageBox::Ok, QMessageBox::Cancel};
        break;
    case MB_YESNOCANCEL:
        layout.buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
        break;
    case MB_YESNO:
        layout.buttons = {QMessageBox::Yes, QMessageBox::No};
        break;
    default: // MB_OK and the button sets we never use
        layout.buttons = {QMessageBox::Ok};
        break;
    }
    switch (flags & 0xF0u) {
    case MB_ICONERROR:
        layout.icon = QMessageBox::Critical;
        break;
    case MB_ICONQUESTION:
        layout.icon = QMessageBox::Question;
        break;
    case MB_ICONWARNING:
        layout.icon = QMessageBox::Warning;
        break;
    case MB_ICONINFORMATION:
        layout.icon = QMessageBox::Information;
        break;
    default:
        layout.icon = QMessageBox::NoIcon;
        break;
    }
    // MB_DEFBUTTON1..4 pick the n-th button; one beyond the set falls back
    // to the first, as the platform did.
    const auto index = static_cast<qsizetype>((flags >> 8) & 0x0Fu);
    // Bits 8 to 11 are a zero-based index into the button set. With Yes/No/Cancel, index 1 makes
    // No the default, while index 3 lies beyond the three buttons and falls back to Yes.
    layout.defaultButton = index < layout.buttons.size() ? layout.buttons[index] : layout.buttons.first();
    layout.escapeButton = buttonFor(escapeAnswer(flags));
    // When the escape answer has no button in this set, Esc acts as the last button. For Yes/No, a
    // Cancel answer becomes No.
    if (!layout.buttons.contains(layout.escapeButton))
        layout.escapeButton = layout.buttons.last();
    layout.foreground = (flags & MB_SETFOREGROUND) != 0;
    return layout;
}

int answerFor(QMessageBox::StandardButton clicked, unsigned flags) {
    switch (clicked) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return escapeAnswer(flags);
    }
}

QString plainBoxText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // For a, CR, LF, b, CR, c the output is a, LF, b, LF, c. Each CR is written as LF, and an
        // LF right after it is skipped, so the pair gives one break, not two.
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return qs(out);
}

QString toQtFilter(const std::string& filter) {
    const QStringList parts = qs(filter).split(QLatin1Char('|'));
    QStringList out;
    // Parts come in name/pattern pairs. "Text (*.txt)|*.txt;*.log" gives the name "Text (*.txt)"
    // and the patterns "*.txt" and "*.log", which end up as "Text (*.txt *.log)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QString name = parts[i].trimmed();
        if (i + 1 >= parts.size()) {
            if (!name.isEmpty())
                out << name;
            // An odd last part has no patterns and is passed on as it is; a blank one is dropped.
            break;
        }
        QStringList patterns;
        for (const QString& p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            if (pattern.isEmpty())
                continue;
            patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        // A pair whose pattern part is blank still matches every file, not none.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        // Qt reads the patterns from the last parentheses of the name, so the
        // description's own "(*.ext)" is replaced by the real pattern list.
        if (name.endsWith(QLatin1Char(')'))) {
            const qsizetype open = name.lastIndexOf(QLatin1Char('('));
            if (open >= 0)
                name = name.left(open).trimmed();
        }
        const QString list = patterns.join(QLatin1Char(' '));
        // A blank description shows just the patterns. For example, "(*.txt)|*.txt" strips to an
        // empty name and yields "*.txt".
        out << (name.isEmpty() ? list : name + QStringLiteral(" (") + list + QLatin1Char(')'));
    }
    return out.join(QStringLiteral(";;"));
}

QString defaultSuffix(const std::string& extension) {
    QString s = qs(extension).trimmed();
    // At most one leading '*' and then one '.' are removed: " .csv " gives "csv", and "txt" stays
    // "txt".
    if (s.startsWith(QLatin1Char('*')))
        s.remove(0, 1);
    if (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    return s;
}

SaveQuestion saveQuestionFor(const std::string& path) {
    // Any existing entry at the path counts as Replace, a folder as well as a file.
    return QFileInfo::exists(qs(path)) ? SaveQuestion::Replace : SaveQuestion::Create;
}

QString saveQuestionText(const std::string& path, SaveQuestion question) {
    const QString name = qs(path);
    if (question == SaveQuestion::Replace)
        return name + QStringLiteral(" already exists.\nDo you want to replace it?");
    return name + QStringLiteral("\nThis file does not exist.\nDo you want to create it?");
}

bool confirmSaveName(const std::string& path,
                     const std::function<bool(const QString& text, SaveQuestion question)>& ask) {
    const SaveQuestion question = saveQuestionFor(path);
    return ask(saveQuestionText(path, question), question);
}

int QtDialogs::messageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return onGuiThread<int>([&] {
        const MessageBoxLayout layout = messageBoxLayout(flags);
        QMessageBox box(dialogParent());
        // Plain text, so markup-like characters in the message show as written.
        box.setTextFormat(Qt::PlainText);
        box.setIcon(layout.icon);
        box.setWindowTitle(qs(caption));
        box.setText(plainBoxText(text));
        QMessageBox::StandardButtons set;
        for (QMessageBox::StandardButton b : layout.buttons)
            set |= b;
        box.setStandardButtons(set);
        box.setDefaultButton(layout.defaultButton);
        box.setEscapeButton(layout.escapeButton);
        if (layout.foreground) {
            // Queued to run once exec's event loop starts, so the box is raised after it is
            // visible. Because the timer is tied to &box, it is dropped along with the box.
            QTimer::singleShot(0, &box, [&box] {
                box.raise();
                box.activateWindow();
            });
        }
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        return answerFor(clicked ? box.standardButton(clicked) : QMessageBox::NoButton, flags);
    });
}

std::string QtDialogs::getOpenFileName(const std::string& title, const std::string& filter) {
    return onGuiThread<std::string>([&]() -> std::string {
        QFileDialog dialog(dialogParent(), qs(title));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        selectFirstFilter(dialog, filter);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList files = dialog.selectedFiles();
        return files.isEmpty() ? std::string() : ss(files.first());
    });
}

std::string QtDialogs::getSaveFileName(const std::string& title, const std::string& filter,
                                       const std::string& defaultExt, const std::string& fileName,
                                       const std::string& folder) {
    return onGuiThread<std::string>([&]() -> std::string {
        QFileDialog dialog(dialogParent(), qs(title));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // We ask ourselves, for a new file as for an existing one.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        selectFirstFilter(dialog, filter);
        const QString suffix = defaultSuffix(defaultExt);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        // A folder that is not there (yet) leaves the dialog where it opens
        // by itself, rather than in an empty listing.
        if (!folder.empty() && QFileInfo(qs(folder)).isDir())
            dialog.setDirectory(qs(folder));
        if (!fileName.empty())
            dialog.selectFile(qs(fileName));
        for (;;) {
            if (dialog.exec() != QDialog::Accepted)
                return {};
            const QStringList files = dialog.selectedFiles();
            if (files.isEmpty() || files.first().isEmpty())
                return {};
            std::string name = ss(files.first());
            // This already runs on the GUI thread, so the messageBox call inside runs directly
            // instead of blocking on itself.
            const bool accepted = confirmSaveName(name, [&](const QString& text, SaveQuestion question) {
                const unsigned icon = question == SaveQuestion::Replace ? MB_ICONWARNING : MB_ICONQUESTION;
                return messageBox(ss(text), title, MB_YESNO | icon) == IDYES;
            });
            if (accepted)
                return name;
            // On No, the dialog reopens with the rejected name preselected, so the operator can
            // edit it instead of starting over.
            dialog.selectFile(files.first());
        }
    });
}

std::string QtDialogs::getFolder(const std::string& title, const std::string& start) {
    return onGuiThread<std::string>(
        [&] { return ss(QFileDialog::getExistingDirectory(dialogParent(), qs(title), qs(start))); });
}

std::string QtDialogs::inputBox(const std::string& caption, const std::string& prompt,
                                const std::string& def) {
    return onGuiThread<std::string>([&] {
        bool ok = false;
        const QString text =
            QInputDialog::getText(dialogParent(), qs(caption), qs(prompt), QLineEdit::Normal, qs(def), &ok);
        // Cancel returns the default text unchanged rather than an empty string, so callers cannot
        // tell cancelling from accepting the default.
        return ok ? ss(text) : def;
    });
}

} // namespace plat::qt
