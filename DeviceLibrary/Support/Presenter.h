#pragma once
// Base of the presenters: one refresh that redraws the presenter's controls
// from its model on the GUI thread.

class IPresenter {
public:
    virtual ~IPresenter() = default;
    /// Redraws the controls (GUI thread). Empty in the base.
    virtual void vRefresh();
    /// Runs vRefresh on the GUI thread and returns when it has run; inline
    /// on the GUI thread. Callable from any thread.
    void vRefreshThreadSafe();
};
