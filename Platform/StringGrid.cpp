/*
 * Turns ColumnStates into the saved "v1;order=…;width=…;hidden=…" text and reads it back for a
 * grid of a given column count. Every mismatch throws EConvertError with a "Column states not
 * applicable" prefix. Reading is all-or-nothing: states are returned only after every check has
 * passed. Hidden columns are saved as a list of indices, not as a flag per column.
 */
#include "Platform/StringGrid.h"

#include <string_view>

#include "Platform/Exceptions.h"
#include "Platform/Text.h"

namespace plat {

namespace {

constexpr std::string_view kVersion = "v1";

std::string joinInts(const std::vector<int>& values) {
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += intToStr(values[i]);
    }
    return out;
}

// Keeps empty parts: "a,,b" gives three parts, "" gives one empty part, and "a," ends with an
// empty part.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

[[noreturn]] void refuse(const std::string& why) {
    throw EConvertError("Column states not applicable: " + why);
}

std::vector<int> readInts(std::string_view list, std::string_view name) {
    std::vector<int> values;
    // An empty list is valid and yields no values, as with "hidden=" when nothing is hidden. An
    // empty item inside a list, as in "1,,2", is refused.
    if (list.empty())
        return values;
    for (std::string_view part : split(list, ',')) {
        int32_t v = 0;
        // Digits only: no blanks, signs or hex forms in a saved list.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos ||
            !tryStrToInt(part, v))
            refuse("bad number in " + std::string(name));
        values.push_back(v);
    }
    return values;
}

/// The value of "name=value" when the part has that name.
bool field(std::string_view part, std::string_view name, std::string_view& value) {
    // The name must be followed by '='. "order=" passes with an empty value, while "order" or
    // "orders=1" do not.
    if (part.size() <= name.size() || part.substr(0, name.size()) != name || part[name.size()] != '=')
        return false;
    value = part.substr(name.size() + 1);
    return true;
}

} // namespace

// For example, order {2,0,1}, widths {60,80,40} and hidden {false,true,false} give
// "v1;order=2,0,1;width=60,80,40;hidden=1".
std::string columnStatesToText(const ColumnStates& states) {
    std::vector<int> hidden;
    for (size_t c = 0; c < states.hidden.size(); ++c)
        if (states.hidden[c])
            hidden.push_back(static_cast<int>(c));
    return std::string(kVersion) + ";order=" + joinInts(states.order) + ";width=" + joinInts(states.widths) +
           ";hidden=" + joinInts(hidden);
}

ColumnStates columnStatesFromText(const std::string& text, int colCount) {
    const std::vector<std::string_view> parts = split(text, ';');
    std::string_view order, widths, hidden;
    // The text must have exactly four parts, in this fixed order, under the current version tag.
    if (parts.size() != 4 || parts[0] != kVersion || !field(parts[1], "order", order) ||
        !field(parts[2], "width", widths) || !field(parts[3], "hidden", hidden))
        refuse("unknown form");
    if (colCount < 0)
        refuse("no columns");

    ColumnStates states;
    states.order = readInts(order, "order");
    states.widths = readInts(widths, "width");
    const size_t n = static_cast<size_t>(colCount);
    // Both lists need one entry per column, so a colCount of 0 accepts only empty lists.
    if (states.order.size() != n || states.widths.size() != n)
        refuse("made for another number of columns");
    // With n entries, each in range and none repeated, the order is a permutation of the columns.
    std::vector<bool> seen(n, false);
    for (int col : states.order) {
        if (col < 0 || static_cast<size_t>(col) >= n || seen[col])
            refuse("order is not one of the columns");
        seen[col] = true;
    }
    states.hidden.assign(n, false);
    // A column listed twice in hidden is simply marked again. Widths are not checked further,
    // because digits only already excludes negatives.
    for (int col : readInts(hidden, "hidden")) {
        if (col < 0 || static_cast<size_t>(col) >= n)
            refuse("hidden column outside the grid");
        states.hidden[col] = true;
    }
    return states;
}

} // namespace plat
