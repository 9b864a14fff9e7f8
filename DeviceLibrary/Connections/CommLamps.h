#pragma once
// The rule of the two traffic lamps of the connection display: the read lamp
// is light yellow while a read is pending (its label counting down the
// seconds left), then flashes green for a read completed in time or red for
// one that failed, and turns grey 350 ms after; the activity lamp flashes
// green for 350 ms after every send. Reads only the link's statistics, which
// the tool thread updates under their own mutex.

#include <cstdint>
#include <string>

class TConnectionTracker;

class TCommLamps {
public:
    /// How long a lamp shows the outcome of a read or a send (ms).
    static constexpr uint32_t FLASH_MS = 350;

    struct TLook {
        uint32_t colour; ///< 0x00BBGGRR
        std::string label;
    };

    static TLook readLamp(TConnectionTracker& tracker);
    static uint32_t activityLamp(TConnectionTracker& tracker);
};
