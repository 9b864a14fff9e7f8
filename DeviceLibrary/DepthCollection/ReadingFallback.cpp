/*
 * Keeps the last good reading together with its time and a count of failed reads since then.
 * fallback() counts first and then tests, so with MAX_FAILED_READS at 3 the first three failures
 * in a row get the old reading and the fourth gets none.
 */
#include "DeviceLibrary/DepthCollection/ReadingFallback.h"

#include "Platform/Clock.h"
#include "Platform/Text.h"

void TReadingFallback::vGood(const std::string& reading) {
    m_reading = reading;
    m_goodAtMs = plat::clock().nowMs();
    m_failedReads = 0;
}

std::optional<std::string> TReadingFallback::fallback() {
    ++m_failedReads;
    // A reading older than 5000 ms is refused even when fewer than three reads have failed.
    if (!m_reading || m_failedReads > MAX_FAILED_READS || iAgeMs() > MAX_AGE_MS)
        return std::nullopt;
    return m_reading;
}

int64_t TReadingFallback::iAgeMs() const {
    return m_reading ? plat::clock().nowMs() - m_goodAtMs : 0;
}

std::string TReadingFallback::sSpentMessage(const std::string& cause) const {
    return "No valid reading from the depth encoder for " +
           plat::formatFloat("0.0", static_cast<double>(iAgeMs()) / 1000.0, '.') + " s (" +
           std::to_string(m_failedReads) + " failed reads in a row): " + cause;
}
