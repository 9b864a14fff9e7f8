#pragma once
// Snapshots of the modem pair (copies of the uphole and downhole records),
// oldest first. The reset test of the downhole modem compares against the
// newest one.

#include <memory>
#include <utility>
#include <vector>

#include "DeviceLibrary/Public/DownholeModem.h"
#include "DeviceLibrary/Public/UpholeModem.h"
#include "Platform/Mutex.h"

class TModemStates {
public:
    using TSnapshot = std::pair<std::unique_ptr<TUpholeModem>, std::unique_ptr<TDownholeModem>>;

    /// Appends copies of the two records as the newest snapshot.
    void vAddSnapshot(const TUpholeModem& uphole, const TDownholeModem& downhole);
    bool bIsEmpty();
    size_t iCount();
    void vClear();
    /// Uptime difference of the newest snapshot (16-bit, absolute); 0 when empty.
    int32_t iNewestUptimeDifference();

private:
    TMutex m_mutex;
    std::vector<TSnapshot> m_snapshots;
};
