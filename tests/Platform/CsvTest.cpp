/*
 * Checks parseCsv and readCsv on quoted separators, doubled quotes and line breaks, on CRLF, LF
 * and lone-CR row ends, on a chosen separator and on empty input. readCsv is expected to drop a
 * leading UTF-8 byte-order mark and to return false for a missing file.
 */
#include <gtest/gtest.h>

#include "Platform/Csv.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

using namespace plat;

namespace {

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
    // A quoted empty field still makes a row, whereas the blank line in the first input made none.
    EXPECT_EQ(parseCsv("\"\"")[0], (CsvRow{""}));

    kvtest::TempDir dir;
    kvtest::writeAll(dir.file("d.csv"), "\xEF\xBB\xBFN1,1\r\nN2,2\r\n");
    std::vector<CsvRow> fromFile;
    ASSERT_TRUE(readCsv(dir.file("d.csv"), fromFile));
    EXPECT_EQ(fromFile, (std::vector<CsvRow>{{"N1", "1"}, {"N2", "2"}}));
    EXPECT_FALSE(readCsv(dir.file("missing.csv"), fromFile));
}

} // namespace
