#pragma once
// The long-progress window in Qt: the history list with a coloured mark per
// line, the current step with its number or count-down, the busy bar, the
// Stop button and, once the operation has ended, Copy, Restart and Done.
// It shows a TLongProgress (the operation and its logic), which it attaches
// to itself; the model must outlive the window. Its first showing runs the
// operation, which keeps the event loop and the hand-overs of its worker
// going until it has ended. While the operation runs the window cannot be
// closed: closing it (or Esc) asks the operation to stop, as Stop does.
// GUI thread only.

#include <QDialog>

#include "DeviceLibrary/Kernel/LongProgressView.h"

class QFrame;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTimer;
class QWidget;
class TLongProgress;

class TLongProgressForm : public QDialog, public ILongProgressView {
public:
    /// How often a running count-down is brought up to date with the clock
    /// (the timer runs only while the model has one running).
    static constexpr int COUNTDOWN_POLL_MS = 100;

    /// model: the operation shown (not owned); owner: the window it is
    /// centred on (may be null).
    explicit TLongProgressForm(TLongProgress& model, QWidget* owner = nullptr);
    ~TLongProgressForm() override;
    TLongProgressForm(const TLongProgressForm&) = delete;
    TLongProgressForm& operator=(const TLongProgressForm&) = delete;

    /// Shows the window modally until it closes; the result is one of
    /// TLongProgress::TModalResult.
    int iShowModal();

    void vShowCaption(const std::string& caption) override;
    void vAddHistoryLine(const TLongProgressLine& line) override;
    void vDeleteFirstHistoryLine() override;
    void vClearHistory() override;
    void vScrollHistoryToBottom() override;
    void vShowStep(const std::string& text) override;
    void vShowCountdown(const std::string& text) override;
    void vRunCountdownTimer(bool running) override;
    void vShowFinished(bool finished) override;
    void vShowBar(TLongProgressBar bar) override;
    void vCloseLater(int modalResult) override;
    void vCopyToClipboard(const std::string& text) override;

    QListWidget* progressList() const { return ProgressListBox; }
    QLabel* countdownEdit() const { return CountdownEdit; }
    QLabel* countdownLabel() const { return CountdownLabel; }
    QProgressBar* progressBar() const { return ProgressBar; }
    QPushButton* cancelButton() const { return CancelBtn; }
    QWidget* buttonPanel() const { return BtnGridPanel; }
    QPushButton* copyButton() const { return CopyBtn; }
    QPushButton* restartButton() const { return RestartBtn; }
    QPushButton* doneButton() const { return DoneBtn; }
    QTimer* countdownTimer() const { return CountdownTimer; }
    /// The bar's state as last shown.
    TLongProgressBar barState() const { return m_bar; }

    /// Data role of a history item holding its line kind.
    static constexpr int KIND_ROLE = Qt::UserRole + 1;

    /// Esc and the title-bar close: Stop while the operation runs, else
    /// close with mrCancel.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void vBuildControls();

    TLongProgress& m_model;
    bool m_bShown = false;
    TLongProgressBar m_bar = TLongProgressBar::Marquee;

    QListWidget* ProgressListBox = nullptr;
    QFrame* CountdownPanel = nullptr;
    QLabel* CountdownEdit = nullptr;
    QLabel* CountdownLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* CancelBtn = nullptr;
    QWidget* BtnGridPanel = nullptr;
    QPushButton* CopyBtn = nullptr;
    QPushButton* RestartBtn = nullptr;
    QPushButton* DoneBtn = nullptr;
    QTimer* CountdownTimer = nullptr;
};
