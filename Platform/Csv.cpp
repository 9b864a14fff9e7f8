/*
 * Splits text into rows with a small state machine that keeps the current field, the current row
 * and a quoted flag. Outside quotes, each character extends the field, ends it at the delimiter,
 * or ends the row at a line break. Inside quotes everything is literal except a closing quote or a
 * doubled quote. readCsv reads the file's bytes, decodes them with decodeText and hands the text
 * to parseCsv.
 */
#include "Platform/Csv.h"

#include "Platform/Paths.h"

namespace plat {

std::vector<CsvRow> parseCsv(std::string_view text, char delimiter) {
    std::vector<CsvRow> rows;
    CsvRow row;
    std::string field;
    bool quoted = false;     // inside a quoted field
    bool rowStarted = false; // the current line holds anything at all
    size_t i = 0;
    // The last field is added only when the line held anything, so blank lines give no row; "a,"
    // gives the row ["a", ""].
    auto endRow = [&] {
        if (rowStarted) {
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
        }
        row.clear();
        field.clear();
        rowStarted = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                field.push_back(c);
            }
            ++i;
            continue;
        }
        // A quote opens quoting only at the start of a field; in a"b it is an ordinary character.
        if (c == '"' && field.empty()) {
            quoted = true;
            rowStarted = true;
        } else if (c == delimiter) {
            row.push_back(std::move(field));
            field.clear();
            rowStarted = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
        } else {
            field.push_back(c);
            rowStarted = true;
        }
        ++i;
    }
    // Closes the final row when the text has no trailing line break; an unterminated quote keeps
    // the rest of the text as one field.
    endRow();
    return rows;
}

bool readCsv(const std::string& path, std::vector<CsvRow>& rows, char delimiter) {
    std::string bytes;
    if (!readFile(path, bytes))
        return false;
    // rows is replaced entirely on success and left untouched when the file cannot be read.
    rows = parseCsv(decodeText(bytes), delimiter);
    return true;
}

} // namespace plat
