#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/period.h"

namespace rentora {

class store;

// The four reports of the shop's books.
enum class reportkind {
    out,      // discs out: the open rentals, oldest first
    takings,  // sales and rentals per day or month, with their sums
    top,      // the films rented most often
    stock,    // films with few discs left
    lines,    // the journal line by line, undone ones shown as such
    // the open stock-take's differences
    stocktake,
    // the cash-ups of the shifts ended in the period
    shifts,
};

struct reportoptions {
    period range;
    std::string today;  // YYYY-MM-DD, from which the days out are counted
    int days = 7;       // discs out longer than this stand out
    int atmost = 2;     // low stock: 总数 at most this
    int limit = 20;     // best renters: this many films
};

struct reportrow {
    std::vector<std::string> cells;
    bool marked = false;  // stands out (a disc out too long)
    // Where the row stands in the report's order, for reading on after it.
    std::string sortkey;
    long long rowid = 0;
};

// One bar of the takings chart.
struct reportbar {
    std::string label;
    long long value;
};

// A report as it is shown, printed and saved: a title, a line saying what it
// covers, headings and rows, and for some a total row and a chart.
struct reportsheet {
    reportkind kind = reportkind::out;
    std::string title;
    std::string note;
    std::vector<std::string> headings;
    std::vector<bool> numeric;  // per column: a number, aligned to the right
    std::vector<reportrow> rows;
    std::vector<std::string> total;  // empty when the report has none
    std::vector<reportbar> bars;     // empty when the report has no chart
    bool more = false;               // rows beyond those given; read them with nextrows()
};

const char* reportname(reportkind k);

// Runs a report with at most `first` of its rows; the rest are read on demand,
// so that a report of a million rows is drawn at once. Throws dberror.
reportsheet runreport(store& s, reportkind k, const reportoptions& o, std::size_t first = 200);
// Up to `n` rows after `last`, in the report's order.
std::vector<reportrow> nextrows(store& s, reportkind k, const reportoptions& o, const reportrow& last, std::size_t n);
// Every row of a report from the first, a window at a time.
void eachrow(store& s, const reportsheet& sheet, const reportoptions& o,
             const std::function<void(const reportrow&)>& visit);

// Checks the options a person gave; the Chinese reason when they cannot be used.
std::string checkoptions(const reportoptions& o);

}  // namespace rentora
