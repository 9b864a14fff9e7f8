/*
 * Funnels status and progress updates from any thread to the GUI thread. vQueue appends one
 * TUpdateDetails under m_mutex and then synchronously has the GUI thread run vDispatch. vDispatch
 * pops that one update and applies it to every registered view in name order. vDispatch takes the
 * same mutex on the GUI thread, which is why vQueue releases it before the hand-over.
 */
#include "DeviceLibrary/Support/ProgressView.h"

#include <algorithm>

#include "DeviceLibrary/Support/MXLock.h"
#include "Platform/Clock.h"
#include "Platform/GuiDispatcher.h"
#include "Platform/Text.h"
#include "Platform/Thread.h"

TProgressView::TProgressView() = default;

TProgressView::~TProgressView() = default;

void TProgressView::vUpdateProgress(int32_t iPosition, const std::string& sText) {
    vQueue(iPosition, sText, ukSetPosition);
}

void TProgressView::vStartProgress(const std::string& sText) {
    vQueue(0, sText, ukSetPosition);
}

void TProgressView::vShowMessage(const std::string& sText) {
    vQueue(0, sText, ukToMaxNormal);
}

void TProgressView::vShowBusy(const std::string& sText) {
    vQueue(0, sText, ukMarquee);
}

// With 3 seconds it shows the text, "Waiting: 2 seconds." and "Waiting: 1 second.", each followed
// by a one-second sleep, for 3 seconds in all. With 1 or less the loop is skipped, but two seconds
// still pass.
void TProgressView::vCountDown(int32_t iSeconds, const std::string& sText) {
    vStartProgress(sText);
    plat::Sleep(1000);
    for (int32_t k = iSeconds - 1; k >= 2; --k) {
        vStartProgress("Waiting: " + plat::intToStr(k) + " seconds.");
        plat::Sleep(1000);
    }
    vStartProgress("Waiting: 1 second.");
    plat::Sleep(1000);
}

void TProgressView::vAddListBox(const std::string& sName, std::shared_ptr<plat::IListBox> pListBox) {
    TUpdateView view;
    view.pListBox = std::move(pListBox);
    vAddView(sName, std::move(view));
}

void TProgressView::vAddView(const std::string& sName, TUpdateView view) {
    // emplace leaves an existing entry untouched, so registering the same name again is ignored.
    locked(m_mutex, [&] { m_views.emplace(sName, std::move(view)); });
}

size_t TProgressView::iPendingCount() const {
    return locked(m_mutex, [&] { return m_queue.size(); });
}

void TProgressView::vQueue(int32_t iValue, const std::string& sText, int16_t iKind) {
    {
        TMXLock lock(m_mutex);
        m_queue.push_back(TUpdateDetails{iValue, sText, iKind});
    }
    // The mutex is not held across the hand-over: the GUI thread takes it.
    TThread::Synchronize([this] { vDispatch(); });
    plat::GuiDispatcher::instance().processMessages();
}

void TProgressView::vDispatch() {
    TMXLock lock(m_mutex);
    if (m_queue.empty())
        return;
    // Removed before it is applied, so a control that throws cannot leave
    // the same update at the front for every later dispatch.
    const TUpdateDetails update = m_queue.front();
    m_queue.pop_front();
    for (auto& [name, view] : m_views) {
        if (view.pProgressBar)
            vApplyToBar(*view.pProgressBar, update);
        // An empty text leaves the text control as it is, but the list box below still receives an
        // empty line.
        if (view.pTextControl && !update.sText.empty())
            view.pTextControl->setText(update.sText);
        if (view.pListBox)
            vApplyToListBox(*view.pListBox, update.sText);
    }
}

void TProgressView::vApplyToBar(plat::IProgressBar& bar, const TUpdateDetails& update) {
    // Any kind not handled here, ukStep (0) or an unlisted value such as 5, advances the bar by
    // iValue.
    switch (update.iKind) {
    case ukSetMax:
        bar.setMax(update.iValue);
        break;
    case ukSetPosition:
        bar.setPosition(update.iValue);
        break;
    case ukToMin:
        bar.setPosition(bar.min());
        break;
    case ukToMaxNormal:
        bar.setPosition(bar.max());
        bar.setNormal();
        break;
    case ukMarquee:
        bar.setMarquee();
        break;
    default:
        bar.step(update.iValue);
        break;
    }
}

void TProgressView::vApplyToListBox(plat::IListBox& box, const std::string& sText) {
    // A box shorter than one row, or one reporting no row height, still
    // keeps its newest line.
    const int lines = std::max(1, box.height() / std::max(1, box.itemHeight()));
    while (box.count() >= lines) {
        const int before = box.count();
        box.deleteItem(0);
        if (box.count() >= before)
            break; // a box that refuses deletion must not hang the GUI thread
    }
    box.addItem(sText);
}
