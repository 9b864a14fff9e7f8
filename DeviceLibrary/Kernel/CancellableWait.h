#pragma once
// Waits of the tool operations that the link's cancel flag must be able to
// cut short: the Stop button of a progress window, a removed device and the
// program closing all set it, and none of them should sit out a wait of
// many seconds. Time runs on the process clock (plat::clock()). Runs on the
// thread that holds the link.

#include <cstdint>
#include <functional>

class ICommunicator;

/// True when the link's cancel flag is set (false without a link).
bool bIsLinkCancelled(ICommunicator* comm);

/// Sleeps in steps of stepMs until done() holds (checked before each step).
/// Raises EConnCancelOverride as soon as the link's cancel flag is set or
/// stop() (when given) holds.
void vWaitUnlessCancelled(ICommunicator* comm, const std::function<bool()>& done, uint32_t stepMs,
                          const std::function<bool()>& stop = {});

/// vWaitUnlessCancelled for a fixed time of ms.
void vSleepUnlessCancelled(ICommunicator* comm, uint32_t ms, uint32_t stepMs = 100,
                           const std::function<bool()>& stop = {});
