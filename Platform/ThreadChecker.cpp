/*
 * Ends the program when a thread-affinity check fails. It writes what failed, the check's file,
 * line and function, and the calling thread's system name to stderr, then flushes and aborts.
 */
#include "Platform/ThreadChecker.h"

#include <cstdio>
#include <cstdlib>
#include <pthread.h>

namespace plat {

void threadCheckFailed(const char* what, const char* file, int line, const char* function) noexcept {
    char name[32] = "?";
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::fprintf(stderr, "Thread check failed: %s\n  at %s:%d in %s, on thread \"%s\"\n", what, file, line,
                 function, name);
    std::fflush(stderr);
    std::abort();
}

} // namespace plat
