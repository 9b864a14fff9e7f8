#pragma once
// The long-progress window as its model (TLongProgress) drives it: the
// caption, the history list, the current step with its count-down, the
// buttons, the bar, closing and the clipboard. The Qt window implements it
// (DeviceLibrary/Forms); every call happens on the GUI thread.

#include <cstdint>
#include <string>

/// One finished step of the history: its kind (0 success, 1 warning,
/// 2 failure, 3 note, any other value: no kind) and its text.
struct TLongProgressLine {
    std::string sText;
    int16_t iKind = 3;

    bool operator==(const TLongProgressLine&) const = default;
};

/// How the progress bar looks: busy while the operation runs, normal when it
/// ended, full and red after a failure.
enum class TLongProgressBar { Marquee, Normal, Error };

class ILongProgressView {
public:
    virtual ~ILongProgressView() = default;

    virtual void vShowCaption(const std::string& caption) = 0;
    /// Appends a line at the end of the history list.
    virtual void vAddHistoryLine(const TLongProgressLine& line) = 0;
    /// Removes the oldest line of the history list.
    virtual void vDeleteFirstHistoryLine() = 0;
    virtual void vClearHistory() = 0;
    virtual void vScrollHistoryToBottom() = 0;
    /// The text of the current step (empty: none).
    virtual void vShowStep(const std::string& text) = 0;
    /// The step's number or count-down (empty: none).
    virtual void vShowCountdown(const std::string& text) = 0;
    /// Runs the count-down timer, whose ticks call the model's
    /// CountdownTimerTimer, while a count-down runs; stops it otherwise. A
    /// view without a timer of its own (the model's ticks driven by hand)
    /// ignores it.
    virtual void vRunCountdownTimer(bool /*running*/) {}
    /// Finished: the Copy, Restart and Done buttons instead of Stop.
    virtual void vShowFinished(bool finished) = 0;
    virtual void vShowBar(TLongProgressBar bar) = 0;
    /// Closes the window with that result once the current event has been
    /// handled.
    virtual void vCloseLater(int modalResult) = 0;
    virtual void vCopyToClipboard(const std::string& text) = 0;
};
