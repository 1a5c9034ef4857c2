/*
 * Turns a number into its shortest exact text and lays out rows of text, measuring the columns
 * over all rows before printing any.
 */
#include "app/console/TextTable.h"

#include <algorithm>
#include <charconv>

namespace dyx
{

std::string ShortestNumber(double value)
{
    char text[32];
    // The longest such text, like -2.2250738585072014e-308, takes 24 characters, so 32 suffice.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out)
{
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
    {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    for (const auto& row : rows)
    {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c)
        {
            line += row[c];
            // The last cell of a row gets no padding, so padding never ends a line.
            if (c + 1 < row.size())
                line += std::string(widths[c] - row[c].size() + 2, ' ');
        }
        out << line << '\n';
    }
}

} // namespace dyx
