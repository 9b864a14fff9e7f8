#pragma once
// The single channel for status text and progress. Any thread queues an
// update; the GUI thread applies it to every registered view (list boxes
// that scroll status lines, progress bars, text controls) before the
// producer's call returns.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "Platform/Controls.h"
#include "Platform/Mutex.h"

class TProgressView {
public:
    enum TUpdateKind : int16_t {
        ukSetMax = 1,
        ukSetPosition = 2,
        ukToMin = 3,
        ukToMaxNormal = 4,
        ukMarquee = 6,
        ukStep = 0, // any kind not listed steps the bar
    };

    struct TUpdateDetails {
        int32_t iValue = 0;
        std::string sText; // UTF-8
        int16_t iKind = ukStep;
    };

    /// One registered view. The controls are not owned by the view: the
    /// window owns its widgets; the adapters are shared so a registration
    /// never points at a freed adapter.
    struct TUpdateView {
        std::shared_ptr<plat::IProgressBar> pProgressBar;
        std::shared_ptr<plat::ITextControl> pTextControl;
        std::shared_ptr<plat::IListBox> pListBox;
    };

    TProgressView();
    ~TProgressView();
    TProgressView(const TProgressView&) = delete;
    TProgressView& operator=(const TProgressView&) = delete;

    void vUpdateProgress(int32_t iPosition, const std::string& sText);
    /// Bar back to 0: the first text of a longer step.
    void vStartProgress(const std::string& sText);
    /// Bar full, normal style: the usual way to show a status line.
    void vShowMessage(const std::string& sText);
    /// Bar in the marquee (busy) style.
    void vShowBusy(const std::string& sText);
    /// Shows the text, then a count-down one second apart; sleeps on the
    /// caller's thread.
    void vCountDown(int32_t iSeconds, const std::string& sText);

    /// Registers a list box under the name; a name already registered keeps
    /// its first view.
    void vAddListBox(const std::string& sName, std::shared_ptr<plat::IListBox> pListBox);
    /// Registers a whole view (bar, text control, list box; each optional)
    /// under the name; a name already registered keeps its first view.
    void vAddView(const std::string& sName, TUpdateView view);

    /// Updates waiting for the GUI thread (for tests and diagnostics).
    size_t iPendingCount() const;

protected:
    /// Queues one update of any kind and has the GUI thread dispatch it.
    void vQueue(int32_t iValue, const std::string& sText, int16_t iKind);

private:
    void vDispatch();
    static void vApplyToBar(plat::IProgressBar& bar, const TUpdateDetails& update);
    static void vApplyToListBox(plat::IListBox& box, const std::string& sText);

    mutable TMutex m_mutex;
    std::deque<TUpdateDetails> m_queue;
    std::map<std::string, TUpdateView> m_views;
};
