#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "reports/reports.h"

namespace rentora {

// A report as CSV: UTF-8 with a byte-order mark, so that a spreadsheet on a
// Chinese system reads it right; one line for the title and note, then the
// headings, every row and the total. Fields are quoted where they need it.
void writecsv(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o);
// The same into a file, written whole under a temporary name and then moved
// into place, so that a failure never leaves half a file. Throws
// std::runtime_error with the reason.
void savecsv(const std::filesystem::path& file, store& s, const reportsheet& sheet, const reportoptions& o);

// A report as an aligned text table for a terminal: Chinese characters take
// two columns, and numbers are aligned to the right.
void writetable(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o);

// The columns a text takes on a terminal.
std::size_t textwidth(const std::string& utf8);

}  // namespace rentora
