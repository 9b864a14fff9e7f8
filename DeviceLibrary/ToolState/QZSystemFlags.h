#pragma once
// The tool's 32-bit system flag word, active-low (a 0 bit is a raised flag),
// with the fatal and transient classes and the texts that tell the operator
// which faults the tool reports. Guarded by its own mutex.

#include <cstdint>
#include <string>

#include "Platform/Mutex.h"

class TQZSystemFlags {
public:
    static constexpr uint32_t FATAL_MASK = 0x80030da1u;
    static constexpr uint32_t TRANSIENT_MASK = 0x3ca040u;
    static constexpr uint32_t RESET_VALUE = 0xFFFFFFFFu;

    TQZSystemFlags() = default;
    TQZSystemFlags(const TQZSystemFlags&) = delete;
    TQZSystemFlags& operator=(const TQZSystemFlags&) = delete;

    void vReset();
    void vSet(uint32_t flagWord);
    uint32_t iGet() const;

    bool bHasFatalFlags() const;
    bool bHasTransientFlags() const;
    /// "0x" + the flag word in 8 upper-case hex digits.
    std::string sGetFlagWordText() const;
    /// "## " + text + " ##\r\n" for each raised fatal bit (0, 5, 7, 8, 10,
    /// 11, 16, 17, 31).
    std::string sGetFatalList() const;
    /// The texts of the raised transient bits (6, 13, 15, 20, 18, 19, 21).
    std::string sGetTransientList() const;
    /// Box texts; the fatal text is empty when no fatal bit is raised.
    std::string sGetFatalText() const;
    std::string sGetTransientText() const;
    std::string sGetClearQuestionText() const;
    std::string sGetContinueQuestionText() const;

    /// Text of one bit in the lists (empty for a bit of neither class).
    static const char* pGetBitText(int bit);

private:
    mutable TMutex m_mutex;
    uint32_t m_flagWord = RESET_VALUE;
};
