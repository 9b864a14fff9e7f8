#pragma once
// Comma-separated text as the grids load it: fields split at the delimiter,
// a field in double quotes may hold delimiters, line breaks and "" for a
// quote.

#include <string>
#include <string_view>
#include <vector>

namespace plat {

using CsvRow = std::vector<std::string>;

/// Splits a whole text into rows (CR LF, LF or CR end a row outside quotes;
/// blank lines give no row).
std::vector<CsvRow> parseCsv(std::string_view text, char delimiter = ',');
/// Reads a text file (BOM / UTF-8 / Latin-1 as decodeText) into rows;
/// false when it cannot be read.
bool readCsv(const std::string& path, std::vector<CsvRow>& rows, char delimiter = ',');

} // namespace plat
