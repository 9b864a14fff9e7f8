/*
 * Marshals the base's empty refresh onto the GUI thread through TThread::Synchronize.
 */
#include "DeviceLibrary/Support/Presenter.h"

#include "Platform/Thread.h"

void IPresenter::vRefresh() {}

void IPresenter::vRefreshThreadSafe() {
    TThread::Synchronize([this] { vRefresh(); });
}
