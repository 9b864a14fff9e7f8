/*
 * Keeps copies of the modem pair, oldest first, under its own mutex; bIsDHModemReset reads the
 * uptime difference of the newest pair.
 */
#include "DeviceLibrary/Public/ModemStates.h"

#include <cstdlib>

#include "DeviceLibrary/Support/MXLock.h"

// The copies are made before the list's lock is taken, so the lock covers only the append.
void TModemStates::vAddSnapshot(const TUpholeModem& uphole, const TDownholeModem& downhole) {
    auto up = std::make_unique<TUpholeModem>(uphole);
    auto down = std::make_unique<TDownholeModem>(downhole);
    TMXLock lock(m_mutex);
    m_snapshots.emplace_back(std::move(up), std::move(down));
}

bool TModemStates::bIsEmpty() {
    return locked(m_mutex, [&] { return m_snapshots.empty(); });
}

size_t TModemStates::iCount() {
    return locked(m_mutex, [&] { return m_snapshots.size(); });
}

void TModemStates::vClear() {
    locked(m_mutex, [&] { m_snapshots.clear(); });
}

int32_t TModemStates::iNewestUptimeDifference() {
    TMXLock lock(m_mutex);
    if (m_snapshots.empty())
        return 0;
    auto& [up, down] = m_snapshots.back();
    // The same 16-bit wrap as the pair's own test.
    return std::abs(static_cast<int16_t>(up->iGetUptime() - down->iGetUptime()));
}
