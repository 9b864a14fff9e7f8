// Safe file names from outside text: nothing that can climb out of a folder,
// name a hidden file or carry a path survives.
#include <gtest/gtest.h>

#include "DeviceLibrary/Support/FileNames.h"

namespace {

TEST(FileNamesTest, safeFileName_keepsLettersDigitsDashUnderscoreOnly) {
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"ordinary serial", "QZ1-0001", "QZ1-0001"},
        {"underscore and case kept", "ab_CD-9", "ab_CD-9"},
        {"empty", "", "unknown"},
        {"dot", ".", "_"},
        {"dot dot", "..", "__"},
        {"climbing path", "../../etc/passwd", "______etc_passwd"},
        {"absolute path", "/tmp/x", "_tmp_x"},
        {"backslash path", "..\\Windows", "___Windows"},
        {"hidden file", ".bashrc", "_bashrc"},
        {"blank inside", "QZ1 0001", "QZ1_0001"},
        {"shell characters", "a;rm -rf $(x)|`y`", "a_rm_-rf___x___y_"},
        {"control and NUL", std::string("a\r\n\0b", 5), "a___b"},
        {"multi-byte character", "\xC3\xA9t\xC3\xA9", "__t__"},
        {"wildcards", "*?[]", "____"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sSafeFileName(c.in), c.out) << c.name;
}

} // namespace
