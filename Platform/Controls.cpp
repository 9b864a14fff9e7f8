/*
 * Keeps a process-wide cursor stack and a beep hook, each in its own mutex-guarded state object.
 * pushCursor and popCursor change the stack under the lock, copy the installed hook, and call that
 * copy only after the lock is released, so a hook that calls back into these functions does not
 * block on the non-recursive mutex. currentCursor reads the top of the stack, and beep forwards to
 * a copy of the beep hook.
 */
#include "Platform/Controls.h"

#include <mutex>
#include <vector>

namespace plat {

namespace {
struct CursorState {
    std::mutex mutex;
    std::function<void(int)> push;
    std::function<void()> pop;
    std::vector<int> stack;
};

// The function-local static is built on first use with thread-safe initialisation, so callers from
// other files' static initialisers still find it constructed.
CursorState& cursorState() {
    static CursorState state;
    return state;
}
} // namespace

void setCursorHooks(std::function<void(int)> push, std::function<void()> pop) {
    auto& s = cursorState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.push = std::move(push);
    s.pop = std::move(pop);
}

int pushCursor(int cursor) {
    auto& s = cursorState();
    std::function<void(int)> push;
    // Stays crDefault when the stack is empty, so the first push reports the default cursor.
    int previous = crDefault;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.stack.empty())
            previous = s.stack.back();
        s.stack.push_back(cursor);
        // The hook is copied while locked, so a concurrent setCursorHooks cannot replace it while
        // it is being called.
        push = s.push;
    }
    if (push)
        push(cursor);
    return previous;
}

void popCursor() {
    auto& s = cursorState();
    std::function<void()> pop;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // An unmatched pop leaves the stack alone and calls no hook, so the stack never
        // underflows.
        if (s.stack.empty())
            return;
        s.stack.pop_back();
        pop = s.pop;
    }
    if (pop)
        pop();
}

int currentCursor() {
    auto& s = cursorState();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.stack.empty() ? crDefault : s.stack.back();
}

namespace {
struct BeepState {
    std::mutex mutex;
    std::function<void(uint32_t, uint32_t)> hook;
};

BeepState& beepState() {
    static BeepState state;
    return state;
}
} // namespace

void setBeepHook(std::function<void(uint32_t, uint32_t)> hook) {
    auto& s = beepState();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.hook = std::move(hook);
}

void beep(uint32_t frequencyHz, uint32_t durationMs) {
    std::function<void(uint32_t, uint32_t)> hook;
    {
        auto& s = beepState();
        std::lock_guard<std::mutex> lock(s.mutex);
        // The hook is copied under the lock and called outside it, so a slow sound does not hold
        // up setBeepHook.
        hook = s.hook;
    }
    if (hook)
        hook(frequencyHz, durationMs);
}

} // namespace plat
