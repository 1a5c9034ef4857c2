#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace dyx
{

// The shortest text that reads back as the same double ("0.1", "20", "-3.5").
std::string ShortestNumber(double value);

// Prints rows as aligned columns, two blanks apart; rows may have different lengths.
void PrintTable(const std::vector<std::vector<std::string>>& rows, std::ostream& out);

} // namespace dyx
