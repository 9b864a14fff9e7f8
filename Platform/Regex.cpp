// Compiles a pattern once with PCRE2 (8-bit units) and tests texts against it. The compiled code
// is kept as an opaque pointer and cast back through code(). A move hands the code to the new
// object and leaves the source holding null, so its destructor frees nothing and run() on it
// returns false. isMatch and isFullMatch share run() and differ only in their anchoring options.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "Platform/Regex.h"

#include "Platform/Exceptions.h"

#include <pcre2.h>
#include <utility>

namespace plat {

namespace {
pcre2_code* code(void* p) {
    return static_cast<pcre2_code*>(p);
}
} // namespace

Regex::Regex(std::string_view pattern) : m_pattern(pattern) {
    int err = 0;
    PCRE2_SIZE offset = 0;
    // The pattern is passed with its length rather than as a zero-terminated string. On failure
    // PCRE2 fills err and the byte offset where compiling stopped.
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(m_pattern.data()), m_pattern.size(),
                           PCRE2_DOLLAR_ENDONLY, &err, &offset, nullptr);
    if (!m_code) {
        PCRE2_UCHAR msg[256];
        pcre2_get_error_message(err, msg, sizeof msg);
        throw EArgumentException("Invalid regular expression '" + m_pattern + "' at offset " +
                                 std::to_string(offset) + ": " + reinterpret_cast<const char*>(msg));
    }
}

Regex::~Regex() {
    if (m_code)
        pcre2_code_free(code(m_code));
}

Regex::Regex(Regex&& other) noexcept
    : m_pattern(std::move(other.m_pattern)), m_code(std::exchange(other.m_code, nullptr)) {}

Regex& Regex::operator=(Regex&& other) noexcept {
    if (this != &other) {
        if (m_code)
            pcre2_code_free(code(m_code));
        m_pattern = std::move(other.m_pattern);
        m_code = std::exchange(other.m_code, nullptr);
    }
    return *this;
}

bool Regex::run(std::string_view text, unsigned options) const {
    if (!m_code)
        return false;
    // Match data per call: one compiled pattern may be used by several threads.
    pcre2_match_data* md = pcre2_match_data_create_from_pattern(code(m_code), nullptr);
    if (!md)
        return false;
    const int rc = pcre2_match(code(m_code), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                               options, md, nullptr);
    pcre2_match_data_free(md);
    // Negative codes mean no match or an error, and both read as false. A result of 0 still means
    // a match.
    return rc >= 0;
}

bool Regex::isMatch(std::string_view text) const {
    return run(text, 0);
}

bool Regex::isFullMatch(std::string_view text) const {
    // ANCHORED fixes the start at offset 0 and ENDANCHORED the end at the text's end. For example,
    // "ab" against "abc" gives isMatch true and isFullMatch false.
    return run(text, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

} // namespace plat
