/*
 * Replaces each byte that is not allowed with '_', keeping the length, so "a.b/c" becomes "a_b_c".
 */
#include "DeviceLibrary/Support/FileNames.h"

std::string sSafeFileName(std::string_view text) {
    if (text.empty())
        return "unknown";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_';
        out += safe ? c : '_';
    }
    return out;
}
