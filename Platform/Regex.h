#pragma once
// Regular expressions (PCRE2, 8-bit): a pattern compiled once, tested
// against texts. '$' means the true end of the text (DOLLAR_ENDONLY), so a
// trailing line break does not slip through. Texts are matched as bytes:
// UTF-8 literals in a pattern match the same UTF-8 bytes.

#include <string>
#include <string_view>

namespace plat {

class Regex {
public:
    /// Compiles the pattern; throws EArgumentException when it is invalid.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;
    Regex(Regex&& other) noexcept;
    Regex& operator=(Regex&& other) noexcept;

    /// True when the pattern matches somewhere in the text (as TRegEx.IsMatch).
    bool isMatch(std::string_view text) const;
    /// True when the pattern matches the whole text.
    bool isFullMatch(std::string_view text) const;
    const std::string& pattern() const { return m_pattern; }

private:
    bool run(std::string_view text, unsigned options) const;

    std::string m_pattern;
    void* m_code = nullptr; // pcre2_code_8*
};

} // namespace plat
