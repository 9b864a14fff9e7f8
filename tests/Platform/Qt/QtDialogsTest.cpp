/*
 * Checks the Qt dialogs in two layers. Pure functions are tested by tables: message-box flags to
 * buttons, icon, default and escape buttons; Qt buttons back to platform answers; box text; file
 * filters; default suffixes; and the save-name questions. The real QtDialogs boxes and file
 * dialogs are then driven by ModalRobot. Each robot step receives the current modal window and
 * returns false until it is the kind it expects, so steps run in order as dialogs appear. Each
 * shown dialog is followed by a timedOut check, so a window the watchdog had to reject shows as a
 * failure.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include "ModalRobot.h"
#include "Platform/Dialogs.h"
#include "Platform/Paths.h"
#include "Platform/Qt/QtDialogs.h"
#include "support/TestSupport.h"

namespace {

using plat::qt::MessageBoxLayout;
using SB = QMessageBox::StandardButton;

TEST(QtDialogs, messageBoxLayoutTable) {
    struct Case {
        unsigned flags;
        QList<SB> buttons;
        QMessageBox::Icon icon;
        SB defaultButton;
        SB escapeButton;
        bool foreground;
    };
    // clang-format off
    const Case cases[] = {
        {plat::MB_OK,                                                           {SB::Ok},                      QMessageBox::NoIcon,      SB::Ok,     SB::Ok,     false},
        {36,                                                                    {SB::Yes, SB::No},             QMessageBox::Question,    SB::Yes,    SB::No,     false},
        {48,                                                                    {SB::Ok},                      QMessageBox::Warning,     SB::Ok,     SB::Ok,     false},
        {plat::MB_OKCANCEL | plat::MB_ICONERROR,                                {SB::Ok, SB::Cancel},          QMessageBox::Critical,    SB::Ok,     SB::Cancel, false},
        {plat::MB_YESNOCANCEL | plat::MB_ICONINFORMATION | plat::MB_DEFBUTTON2, {SB::Yes, SB::No, SB::Cancel}, QMessageBox::Information, SB::No,     SB::Cancel, false},
        {plat::MB_YESNO | plat::MB_DEFBUTTON2 | plat::MB_SETFOREGROUND,         {SB::Yes, SB::No},             QMessageBox::NoIcon,      SB::No,     SB::No,     true},
        {plat::MB_YESNOCANCEL | 0x200u,                                         {SB::Yes, SB::No, SB::Cancel}, QMessageBox::NoIcon,      SB::Cancel, SB::Cancel, false},
        {plat::MB_OK | plat::MB_DEFBUTTON2,                                     {SB::Ok},                      QMessageBox::NoIcon,      SB::Ok,     SB::Ok,     false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The layout comes from the flags alone, without creating any widget.
        const MessageBoxLayout layout = plat::qt::messageBoxLayout(c.flags);
        EXPECT_EQ(layout.buttons, c.buttons) << "flags 0x" << std::hex << c.flags;
        EXPECT_EQ(layout.icon, c.icon) << "flags 0x" << std::hex << c.flags;
        EXPECT_EQ(layout.defaultButton, c.defaultButton) << "flags 0x" << std::hex << c.flags;
        EXPECT_EQ(layout.escapeButton, c.escapeButton) << "flags 0x" << std::hex << c.flags;
        EXPECT_EQ(layout.foreground, c.foreground) << "flags 0x" << std::hex << c.flags;
    }
}

// Real buttons map to their platform ID values.
TEST(QtDialogs, answersKeepThePlatformValues) {
    EXPECT_EQ(plat::qt::answerFor(SB::Ok, plat::MB_OK), plat::IDOK);
    EXPECT_EQ(plat::qt::answerFor(SB::Cancel, plat::MB_OKCANCEL), plat::IDCANCEL);
    EXPECT_EQ(plat::qt::answerFor(SB::Yes, plat::MB_YESNO), plat::IDYES);
    EXPECT_EQ(plat::qt::answerFor(SB::No, plat::MB_YESNO), plat::IDNO);
    // Closed without a button: as Esc would answer.
    EXPECT_EQ(plat::qt::answerFor(SB::NoButton, plat::MB_OK), plat::IDOK);
    EXPECT_EQ(plat::qt::answerFor(SB::NoButton, plat::MB_YESNO), plat::IDNO);
    EXPECT_EQ(plat::qt::answerFor(SB::NoButton, plat::MB_YESNOCANCEL), plat::IDCANCEL);
    EXPECT_EQ(plat::qt::answerFor(SB::NoButton, plat::MB_OKCANCEL), plat::IDCANCEL);
}

TEST(QtDialogs, boxTextLineBreaks) {
    // CRLF and lone CRs become LF; markup characters stay as they are, because the box shows plain
    // text.
    EXPECT_EQ(plat::qt::plainBoxText("a\r\n\r\nb"), QString("a\n\nb"));
    EXPECT_EQ(plat::qt::plainBoxText("a\rb\nc\r"), QString("a\nb\nc\n"));
    EXPECT_EQ(plat::qt::plainBoxText("<r> & <b>x</b>"), QString("<r> & <b>x</b>"));
    EXPECT_EQ(plat::qt::plainBoxText("Grad \xC2\xB0"), QString::fromUtf8("Grad \xC2\xB0"));
}

TEST(QtDialogs, filterConversionTable) {
    struct Case {
        const char* in;
        const char* out;
    };
    // "|" separates description and pattern pairs, and the results are joined by ";;". The text
    // before any parentheses is kept, and the parentheses are rebuilt from the pattern, with ';'
    // turned into spaces and "*.*" into "*". An empty pattern gives "(*)", a trailing "|" is
    // dropped, and text without "|" is kept whole.
    const Case cases[] = {
        {"", ""},
        {"Text File (*.txt)|*.txt", "Text File (*.txt)"},
        {"Check data (*.qzcal)|*.qzcal|All files (*.*)|*.*", "Check data (*.qzcal);;All files (*)"},
        {"CSV|*.csv", "CSV (*.csv)"},
        {"Calibrations (*.cal, *.bin)|*.cal;*.bin", "Calibrations (*.cal *.bin)"},
        {"Zip archive (*.zip)|*.zip|", "Zip archive (*.zip)"},
        {"Anything|", "Anything (*)"},
        {"Odd (*.odd)", "Odd (*.odd)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::qt::toQtFilter(c.in).toStdString(), c.out) << c.in;
}

TEST(QtDialogs, defaultSuffixDropsStarAndDot) {
    // A leading "*" and "." are removed; empty input gives a null QString.
    EXPECT_EQ(plat::qt::defaultSuffix(".txt"), QString("txt"));
    EXPECT_EQ(plat::qt::defaultSuffix("*.qzcal"), QString("qzcal"));
    EXPECT_EQ(plat::qt::defaultSuffix("csv"), QString("csv"));
    EXPECT_EQ(plat::qt::defaultSuffix(""), QString());
}

TEST(QtDialogs, saveQuestions_replaceExistingAndCreateNew) {
    kvtest::TempDir dir;
    const std::string existing = dir.file("old.txt");
    kvtest::writeAll(existing, "x");
    const std::string fresh = dir.file("new.txt");

    std::vector<plat::qt::SaveQuestion> asked;
    auto yes = [&](const QString&, plat::qt::SaveQuestion q) {
        asked.push_back(q);
        return true;
    };
    auto no = [&](const QString&, plat::qt::SaveQuestion q) {
        asked.push_back(q);
        return false;
    };
    // An existing file asks Replace and a missing one asks Create; the callback's answer is the
    // result.
    EXPECT_TRUE(plat::qt::confirmSaveName(existing, yes));
    EXPECT_FALSE(plat::qt::confirmSaveName(existing, no));
    EXPECT_TRUE(plat::qt::confirmSaveName(fresh, yes));
    EXPECT_FALSE(plat::qt::confirmSaveName(fresh, no));
    using Q = plat::qt::SaveQuestion;
    // One question per call, in call order.
    EXPECT_EQ(asked, (std::vector<Q>{Q::Replace, Q::Replace, Q::Create, Q::Create}));
    EXPECT_TRUE(plat::qt::saveQuestionText(existing, Q::Replace).contains("replace"));
    EXPECT_TRUE(plat::qt::saveQuestionText(fresh, Q::Create).contains("create"));
}

// The real boxes and dialogs, answered by the robot on the offscreen screen.

bool clickButton(QWidget* w, SB which) {
    // Returns false for any window that is not a message box holding that button, so the robot
    // tries again on its next tick.
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->button(which))
        return false;
    box->button(which)->click();
    return true;
}

TEST(QtDialogs, shownBox_plainTextAndClickedAnswer) {
    plat::qt::QtDialogs dialogs;
    kvtest::ModalRobot robot;
    QString seenText;
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QString seenTitle;
    robot.then([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box)
            return false;
        seenText = box->text();
        seenIcon = box->icon();
        seenTitle = box->windowTitle();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // MB_DEFBUTTON2 makes No the default in the shown box.
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(SB::No));
        return clickButton(w, SB::No);
    });
    const int answer = dialogs.messageBox("Overwrite <data>?\r\n\r\nSure?", "File already exists!",
                                          plat::MB_YESNO | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2);
    EXPECT_FALSE(robot.timedOut());
    EXPECT_EQ(answer, plat::IDNO);
    // The markup stays literal and CRLF becomes LF.
    EXPECT_EQ(seenText, QString("Overwrite <data>?\n\nSure?"));
    EXPECT_EQ(seenIcon, QMessageBox::Question);
    EXPECT_EQ(seenTitle, QString("File already exists!"));
}

TEST(QtDialogs, shownBox_escapeAnswersAsThePlatform) {
    plat::qt::QtDialogs dialogs;
    // Each flag set gets its own robot, so steps and time limit start fresh.
    for (unsigned flags : {plat::MB_OK, plat::MB_YESNO, plat::MB_OKCANCEL, plat::MB_YESNOCANCEL}) {
        kvtest::ModalRobot robot;
        robot.then([](QWidget* w) {
            if (!qobject_cast<QMessageBox*>(w))
                return false;
            // A real Escape key press on the box, not a call to reject.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &press);
            return true;
        });
        const int answer = dialogs.messageBox("Text", "Caption", flags);
        EXPECT_FALSE(robot.timedOut()) << flags;
        // The shown box must answer as escapeAnswer computes for the same flags.
        EXPECT_EQ(answer, plat::escapeAnswer(flags)) << "flags " << flags;
    }
}

bool chooseFile(QWidget* w, const std::string& path) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog)
        return false;
    // The selected path becomes the dialog's result once it is accepted.
    dialog->selectFile(QString::fromStdString(path));
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept is protected
    return true;
}

bool cancelFileDialog(QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog)
        return false;
    dialog->reject();
    return true;
}

// Steps: choose the existing file, answer No to the replace question, choose it again when the
// dialog returns, then answer Yes.
TEST(QtDialogs, saveDialog_asksBeforeReplacing_andNoReturnsToTheDialog) {
    kvtest::TempDir dir;
    const std::string existing = dir.file("report.txt");
    kvtest::writeAll(existing, "keep me");
    plat::qt::QtDialogs dialogs;
    kvtest::ModalRobot robot;
    QString question;
    QStringList filters;
    robot.then([&](QWidget* w) {
        if (auto* d = qobject_cast<QFileDialog*>(w)) {
            filters = d->nameFilters();
            // The first filter is preselected, and the ".txt" suffix argument becomes "txt".
            EXPECT_EQ(d->selectedNameFilter(), filters.value(0));
            EXPECT_EQ(d->defaultSuffix(), QString("txt"));
        }
        return chooseFile(w, existing);
    });
    robot.then([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            question = box->text();
        return clickButton(w, SB::No);
    });
    robot.then([&](QWidget* w) { return chooseFile(w, existing); });
    robot.then([&](QWidget* w) { return clickButton(w, SB::Yes); });
    const std::string name =
        dialogs.getSaveFileName("Tool Log", "Text File (*.txt)|*.txt|All (*.*)|*.*", ".txt");
    EXPECT_FALSE(robot.timedOut());
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(name, existing);
    EXPECT_TRUE(question.contains("replace")) << question.toStdString();
    EXPECT_EQ(filters, (QStringList{"Text File (*.txt)", "All (*)"}));
    // Only a name is returned; the file is not touched.
    EXPECT_EQ(kvtest::readAll(existing), "keep me");
}

TEST(QtDialogs, saveDialog_asksBeforeCreating_andAddsTheDefaultSuffix) {
    kvtest::TempDir dir;
    plat::qt::QtDialogs dialogs;
    kvtest::ModalRobot robot;
    QString question;
    // "fresh" has no extension and does not exist yet, so the create question comes up.
    robot.then([&](QWidget* w) { return chooseFile(w, dir.file("fresh")); });
    robot.then([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            question = box->text();
        return clickButton(w, SB::Yes);
    });
    const std::string name = dialogs.getSaveFileName("Save", "Check data (*.qzcal)|*.qzcal", "*.qzcal");
    EXPECT_FALSE(robot.timedOut());
    // The default suffix from "*.qzcal" is appended.
    EXPECT_EQ(name, dir.file("fresh.qzcal"));
    EXPECT_TRUE(question.contains("create")) << question.toStdString();
}

TEST(QtDialogs, saveDialog_offersTheGivenFileName) {
    plat::qt::QtDialogs dialogs;
    kvtest::ModalRobot robot;
    QStringList offered;
    robot.then([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        if (!d)
            return false;
        offered = d->selectedFiles();
        return cancelFileDialog(w);
    });
    // The fourth argument is the proposed file name; cancelling returns "".
    EXPECT_EQ(
        dialogs.getSaveFileName("Save", "CSV (*.csv)|*.csv", ".csv", "2022-07-21 140307  Kolvex-RESULTS.csv"),
        "");
    EXPECT_FALSE(robot.timedOut());
    ASSERT_EQ(offered.size(), 1);
    EXPECT_TRUE(offered.first().endsWith("/2022-07-21 140307  Kolvex-RESULTS.csv"))
        << offered.first().toStdString();
}

TEST(QtDialogs, saveDialog_opensInTheFolderGiven_whenItIsThere) {
    kvtest::TempDir dir;
    const std::string surveys = dir.file("Surveys");
    ASSERT_TRUE(plat::forceDirectories(surveys));
    const std::string name = "2022-07-21 140307  Kolvex-RESULTS.csv";
    const struct {
        const char* what;
        std::string folder;
        bool opensThere;
    } cases[] = {
        {"the survey folder", surveys, true},
        {"the survey folder, with a delimiter", surveys + "/", true},
        {"a folder that is not there", dir.file("Missing"), false},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with its case.
        SCOPED_TRACE(c.what);
        plat::qt::QtDialogs dialogs;
        kvtest::ModalRobot robot;
        QString opened;
        QStringList offered;
        robot.then([&](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            if (!d)
                return false;
            opened = d->directory().absolutePath();
            offered = d->selectedFiles();
            return cancelFileDialog(w);
        });
        // The fifth argument is the starting folder.
        EXPECT_EQ(dialogs.getSaveFileName("Save", "CSV (*.csv)|*.csv", ".csv", name, c.folder), "");
        EXPECT_FALSE(robot.timedOut());
        ASSERT_EQ(offered.size(), 1);
        EXPECT_TRUE(offered.first().endsWith(QString::fromStdString("/" + name)))
            << offered.first().toStdString();
        if (c.opensThere) {
            EXPECT_EQ(opened.toStdString(), surveys);
            EXPECT_EQ(offered.first().toStdString(), surveys + "/" + name);
        } else {
            EXPECT_NE(opened.toStdString(), c.folder) << "no empty listing of a missing folder";
        }
    }
}

TEST(QtDialogs, fileDialogs_cancelledGiveEmptyName) {
    plat::qt::QtDialogs dialogs;
    {
        kvtest::ModalRobot robot;
        // A plain function serves as a step, since it converts to Step.
        robot.then(cancelFileDialog);
        EXPECT_EQ(dialogs.getOpenFileName("Open", "Text File (*.txt)|*.txt"), "");
        EXPECT_FALSE(robot.timedOut());
    }
    {
        kvtest::ModalRobot robot;
        robot.then(cancelFileDialog);
        EXPECT_EQ(dialogs.getSaveFileName("Save", "Text File (*.txt)|*.txt", ".txt"), "");
        EXPECT_FALSE(robot.timedOut());
    }
}

TEST(QtDialogs, openDialog_returnsAnExistingFile) {
    kvtest::TempDir dir;
    const std::string file = dir.file("directions.txt");
    kvtest::writeAll(file, "N,0,90,0,3\r\n");
    plat::qt::QtDialogs dialogs;
    kvtest::ModalRobot robot;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    robot.then([&](QWidget* w) {
        if (auto* d = qobject_cast<QFileDialog*>(w))
            mode = d->fileMode();
        return chooseFile(w, file);
    });
    EXPECT_EQ(dialogs.getOpenFileName("Open", "Text File (*.txt)|*.txt"), file);
    // An open dialog only accepts a file that exists.
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_FALSE(robot.timedOut());
}

} // namespace
