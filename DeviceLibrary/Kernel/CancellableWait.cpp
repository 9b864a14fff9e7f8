/*
 * Polls a condition in fixed sleeps on the calling thread, testing the link's cancel flag and an
 * optional stop test first each time. The timed sleep is this poll against a deadline.
 */
#include "DeviceLibrary/Kernel/CancellableWait.h"

#include "DeviceLibrary/Connections/Communicator.h"
#include "DeviceLibrary/Connections/ConnExceptions.h"
#include "DeviceLibrary/Connections/ConnectionState.h"
#include "Platform/Clock.h"

bool bIsLinkCancelled(ICommunicator* comm) {
    if (!comm)
        return false;
    TConnectionState* state = comm->pGetState();
    return state && state->bIsCancelled();
}

void vWaitUnlessCancelled(ICommunicator* comm, const std::function<bool()>& done, uint32_t stepMs,
                          const std::function<bool()>& stop) {
    for (;;) {
        // Cancellation is tested before done(), so a set flag raises even when the wait has
        // already ended.
        if (bIsLinkCancelled(comm) || (stop && stop()))
            throw EConnCancelOverride();
        if (done())
            return;
        plat::Sleep(stepMs);
    }
}

void vSleepUnlessCancelled(ICommunicator* comm, uint32_t ms, uint32_t stepMs,
                           const std::function<bool()>& stop) {
    plat::IClock& clock = plat::clock();
    // With ms 250 and stepMs 100, the deadline is tested at about 0, 100, 200 and 300 ms, so the
    // sleep ends near 300.
    const int64_t until = clock.nowMs() + ms;
    vWaitUnlessCancelled(
        comm, [&] { return clock.nowMs() >= until; }, stepMs, stop);
}
