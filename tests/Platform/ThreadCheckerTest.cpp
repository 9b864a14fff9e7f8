// The thread-affinity checker: which thread it answers true on, and the
// debug check that ends the program when an operation is called from
// another thread (live in builds without NDEBUG, such as the test build).
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "Platform/ThreadChecker.h"

namespace {

/// What fn returns when run on a thread of its own.
bool onOtherThread(const std::function<bool()>& fn) {
    bool result = false;
    std::thread([&] { result = fn(); }).join();
    return result;
}

} // namespace

TEST(ThreadChecker, boundAtConstructionAnswersTrueOnTheConstructingThreadOnly) {
    const plat::ThreadChecker checker;
    EXPECT_TRUE(checker.calledOnValidThread());
    EXPECT_FALSE(onOtherThread([&] { return checker.calledOnValidThread(); }));
}

TEST(ThreadChecker, unboundAnswersFalseEverywhereUntilBound_thenOnTheBindingThreadOnly) {
    plat::ThreadChecker checker{plat::ThreadChecker::Unbound{}};
    EXPECT_FALSE(checker.calledOnValidThread());
    EXPECT_FALSE(onOtherThread([&] { return checker.calledOnValidThread(); }));

    EXPECT_TRUE(onOtherThread([&] {
        checker.bindToCurrentThread();
        return checker.calledOnValidThread();
    }));
    EXPECT_FALSE(checker.calledOnValidThread());

    checker.bindToCurrentThread();
    EXPECT_TRUE(checker.calledOnValidThread());
    EXPECT_FALSE(onOtherThread([&] { return checker.calledOnValidThread(); }));
}

TEST(ThreadCheckerDeathTest, aCallFromAnotherThreadAbortsWithThePlace) {
#ifdef NDEBUG
    GTEST_SKIP() << "the checks are compiled out with NDEBUG";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const plat::ThreadChecker checker;
    KV_DCHECK_CALLED_ON_VALID_THREAD(checker); // the owner passes
    EXPECT_DEATH(std::thread([&] { KV_DCHECK_CALLED_ON_VALID_THREAD(checker); }).join(),
                 "Thread check failed: called off the thread that checker is bound to\n"
                 "  at .*ThreadCheckerTest\\.cpp:[0-9]+ in operator\\(\\), on thread");
    EXPECT_DEATH(KV_DCHECK_THREAD(false, "the link belongs to the tool thread"),
                 "Thread check failed: the link belongs to the tool thread");
#endif
}
