#pragma once

#include "reports/reports.h"

class QPrinter;

namespace rentora::ui {

// Puts a report on paper, or into a PDF: title, note, the chart of the
// takings, then the table with its headings again on every page. The text is
// set in a Chinese font, which the printer embeds. False when the printer
// cannot be started.
bool printsheet(QPrinter& printer, store& s, const reportsheet& sheet, const reportoptions& o);

}  // namespace rentora::ui
