#include <gtest/gtest.h>

#include "Platform/Csv.h"
#include "Platform/Exceptions.h"
#include "Platform/Regex.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

using namespace plat;

namespace {

struct MatchCase {
    const char* text;
    bool match;
};

TEST(Regex, GridCellPatterns) {
    const Regex number("^(-)?([0-9]*)(.[0-9]*)?(/100|/30)?( (m|ft|(\xC2\xB0(C|F)?)))?$");
    const MatchCase numbers[] = {
        {"12.5", true},
        {"-3", true},
        {"12.5/100", true},
        {"7/30 ft", true},
        {"1.5 m", true},
        {"45.0 \xC2\xB0", true},
        {"20 \xC2\xB0"
         "C",
         true},
        {"", true},
        {"12.5\n", false}, // '$' is the true end
        {"abc", false},
        {"12.5 km", false},
        {"1.2.3", false},
        {"12 m ", false},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(number.isMatch(c.text), c.match) << "'" << c.text << "'";

    const Regex time("^([0-9][0-9]-[0-9][0-9]-[0-9][0-9] )?([0-9][0-9]):([0-5][0-9]):([0-5][0-9])$");
    const MatchCase times[] = {
        {"14:03:07", true},    {"22-07-21 14:03:07", true}, {"14:63:07", false},
        {"14:03:07\n", false}, {"x14:03:07", false},        {"22/07/21 14:03:07", false},
    };
    for (const auto& c : times)
        EXPECT_EQ(time.isMatch(c.text), c.match) << "'" << c.text << "'";
}

TEST(Regex, SearchAndWholeAndErrors) {
    const Regex r("[0-9]+");
    EXPECT_TRUE(r.isMatch("ab12cd"));
    EXPECT_FALSE(r.isFullMatch("ab12cd"));
    EXPECT_TRUE(r.isFullMatch("12"));
    EXPECT_FALSE(r.isMatch("abc"));
    EXPECT_TRUE(r.isMatch(std::string("a\0"
                                      "1",
                                      3)));
    Regex source("^x+$");
    Regex moved(std::move(source));
    EXPECT_TRUE(moved.isFullMatch("xx"));
    EXPECT_FALSE(source.isMatch("xx")); // a moved-from pattern matches nothing
    EXPECT_THROW(Regex("(unclosed"), EArgumentException);
}

TEST(Csv, FieldsQuotesAndLines) {
    const auto rows =
        parseCsv("N1,12,10.5,30,90\r\n\r\n\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\nlast,,\n,\rx");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (CsvRow{"N1", "12", "10.5", "30", "90"}));
    EXPECT_EQ(rows[1], (CsvRow{"a,b", "say \"hi\"", "two\nlines"}));
    EXPECT_EQ(rows[2], (CsvRow{"last", "", ""}));
    EXPECT_EQ(rows[3], (CsvRow{"", ""}));
    EXPECT_EQ(rows[4], (CsvRow{"x"}));
    EXPECT_EQ(parseCsv("a;b", ';')[0], (CsvRow{"a", "b"}));
    EXPECT_TRUE(parseCsv("").empty());
    EXPECT_EQ(parseCsv("\"\"")[0], (CsvRow{""}));

    kvtest::TempDir dir;
    kvtest::writeAll(dir.file("d.csv"), "\xEF\xBB\xBFN1,1\r\nN2,2\r\n");
    std::vector<CsvRow> fromFile;
    ASSERT_TRUE(readCsv(dir.file("d.csv"), fromFile));
    EXPECT_EQ(fromFile, (std::vector<CsvRow>{{"N1", "1"}, {"N2", "2"}}));
    EXPECT_FALSE(readCsv(dir.file("missing.csv"), fromFile));
}

} // namespace
