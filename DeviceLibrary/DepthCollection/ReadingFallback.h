#pragma once
// The last good reading of an encoder, which may stand in for a failed read
// for a short while only: a unit that drops a line or a datagram now and
// then keeps the depth log going, but a unit that has stopped sending is
// reported after a few failed reads or seconds instead of being repeated
// with fresh time stamps. Ages are taken on plat::clock(). Used under the
// owning encoder's read lock; not shared between threads on its own.

#include <cstdint>
#include <optional>
#include <string>

class TReadingFallback {
public:
    /// Failed reads in a row that the last good reading may stand in for.
    static constexpr int MAX_FAILED_READS = 3;
    /// Age of the last good reading after which it no longer stands in.
    static constexpr int64_t MAX_AGE_MS = 5000;

    /// A good reading: it becomes the fallback and the failures start again.
    void vGood(const std::string& reading);
    /// Counts a failed read and gives the reading to use in its place: the
    /// last good one while the bounds allow, none when there is none or the
    /// bounds are spent.
    std::optional<std::string> fallback();

    bool bHasReading() const { return m_reading.has_value(); }
    /// Failed reads since the last good one.
    int iFailedReads() const { return m_failedReads; }
    /// Milliseconds since the last good reading (0 when there is none).
    int64_t iAgeMs() const;
    /// Says why the last good reading no longer stands in, for the error of
    /// a read that fails; cause is the failure of this read.
    std::string sSpentMessage(const std::string& cause) const;

private:
    std::optional<std::string> m_reading;
    int64_t m_goodAtMs = 0;
    int m_failedReads = 0;
};
