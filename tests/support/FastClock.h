#pragma once
// Real time run faster for tests over real transports (pseudo-terminals): the
// link's waits and deadlines shrink by the factor, while the bytes still move
// in real time. Enough slack stays that a loaded machine does not turn a late
// thread into a time-out.

#include <chrono>
#include <cstdint>
#include <thread>

#include "Platform/Clock.h"

namespace kvtest {

class FastClock : public plat::IClock {
public:
    explicit FastClock(int factor) : m_factor(factor), m_start(std::chrono::steady_clock::now()) {}
    int64_t nowMs() override {
        const auto real =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_start)
                .count();
        return 1000000 + real * m_factor / 1000;
    }
    int64_t nowUnixMs() override { return 1700000000000LL + nowMs(); }
    void sleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::microseconds(int64_t(ms) * 1000 / m_factor));
    }

private:
    int m_factor;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace kvtest
