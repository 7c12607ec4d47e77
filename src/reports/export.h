#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "reports/reports.h"

namespace rentora {

// A report as CSV: UTF-8 with a byte-order mark, so that a spreadsheet on a
// Chinese system reads it right; the headings first, then every row and the
// total. Fields are quoted where they need it, and a cell that begins like a
// formula gets a leading quote inside its quotes, so that it stays text.
void writecsv(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o);
// The same into a file, written whole under a private temporary name (0600)
// and synced before it takes the name, so that a failure or a power cut never
// leaves half a file there. An existing file is replaced only when `replace`
// says so. Throws std::runtime_error with the reason, or dberror.
void savecsv(const std::filesystem::path& file, store& s, const reportsheet& sheet, const reportoptions& o,
             bool replace = false);
// The name a saved report is offered under: its title and the day it was
// made, or its period, as in 出借中的光盘-2026-12-25.csv.
std::string proposedname(const reportsheet& sheet, const reportoptions& o, const std::string& suffix);

// A report as an aligned text table for a terminal: Chinese characters take
// two columns, and numbers are aligned to the right.
void writetable(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o);

// The columns a text takes on a terminal.
std::size_t textwidth(const std::string& utf8);

}  // namespace rentora
