/*
 * Checks that TMXLock is a re-entrant scoped lock. Other threads can take the mutex only after the
 * last hold ends, and an early vRelease is not repeated by the destructor. A null mutex locks
 * nothing. The locked helper runs a body under a TMutex or a std::mutex, returns a copy of the
 * result, and releases the mutex even when the body throws.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <string>

#include "DeviceLibrary/Support/MXLock.h"

namespace {

/// Whether another thread could take the mutex right now.
bool freeForOthers(TMutex& mutex) {
    // The probe runs on a separate thread because a re-entrant mutex would let the holding thread
    // take it again. get() waits for the answer.
    return std::async(std::launch::async,
                      [&mutex] {
                          if (!mutex.TryAcquire())
                              return false;
                          mutex.Release();
                          return true;
                      })
        .get();
}

TEST(MXLock, holderMayLockAgainAndOthersWaitUntilTheLastRelease) {
    TMutex mutex;
    {
        TMXLock outer(mutex);
        {
            TMXLock inner(mutex); // re-entrant: must not block
            EXPECT_FALSE(freeForOthers(mutex));
        }
        EXPECT_FALSE(freeForOthers(mutex)) << "the outer lock still holds it";
    }
    EXPECT_TRUE(freeForOthers(mutex));
}

TEST(MXLock, earlyReleaseIsNotRepeatedByTheDestructor) {
    TMutex mutex;
    TMXLock outer(mutex);
    {
        TMXLock inner(mutex);
        inner.vRelease();
        // A second release of the same lock must do nothing, or it would drop the outer lock's
        // hold.
        inner.vRelease(); // nothing left to release
        EXPECT_FALSE(freeForOthers(mutex));
    } // the destructor must not release the outer lock's hold
    EXPECT_FALSE(freeForOthers(mutex));
    outer.vRelease();
    EXPECT_TRUE(freeForOthers(mutex));
}

TEST(MXLock, nullMutexIsNoLock) {
    // The pointer constructor accepts null, and release and destruction then do nothing.
    TMXLock lock(static_cast<TMutex*>(nullptr));
    lock.vRelease();
    SUCCEED();
}

TEST(MXLock, lockedRunsUnderTheMutexAndHandsBackACopy) {
    TMutex mutex;
    std::string field = "before";
    bool heldInside = false;
    const std::string got = locked(mutex, [&]() -> const std::string& {
        heldInside = !freeForOthers(mutex);
        return field;
    });
    // Changing the field afterwards shows that got was copied while the lock was held, not bound
    // to field.
    field = "after"; // the copy was taken under the mutex
    EXPECT_TRUE(heldInside);
    EXPECT_EQ(got, "before");
    EXPECT_TRUE(freeForOthers(mutex));

    // A throwing body releases the mutex too.
    EXPECT_THROW(locked(mutex, [] { throw std::runtime_error("x"); }), std::runtime_error);
    EXPECT_TRUE(freeForOthers(mutex));
}

TEST(MXLock, lockedTakesAStandardMutexToo) {
    std::mutex mutex;
    const auto othersMayLock = [&mutex] {
        return std::async(std::launch::async,
                          [&mutex] {
                              if (!mutex.try_lock())
                                  return false;
                              mutex.unlock();
                              return true;
                          })
            .get();
    };
    // The probe itself is the body, so false means the mutex was held while it ran.
    EXPECT_FALSE(locked(mutex, othersMayLock));
    EXPECT_TRUE(othersMayLock());
}

} // namespace
