#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rentora {

class clockport;

// A run of whole days, both ends included, as YYYY-MM-DD.
struct period {
    std::string from;
    std::string to;
};

// The day number of a YYYY-MM-DD date (days since 1970-01-01); nothing when
// the text is no such date of the calendar or lies outside 0001-01-01 to
// 9999-12-31, the dates a report accepts.
std::optional<long> daynumber(const std::string& iso);
// The date of a day number, held within 0001-01-01 and 9999-12-31.
std::string isodate(long day);
bool isdate(const std::string& iso);
// The day after, and the first day of the month after, a valid date before
// the last one.
std::string nextday(const std::string& iso);
std::string nextmonth(const std::string& iso);
// A text that every time of the day `iso` sorts below and every time of the
// days after sorts above or at: the end of a period in SQL, the last day too.
std::string dayafter(const std::string& iso);
// Every day of a period; the first day of every month it touches, the
// period's own first day for the first month.
std::vector<std::string> daysof(const period& p);
std::vector<std::string> monthsof(const period& p);
// The calendar month a valid date lies in.
period monthof(const std::string& iso);

// A period with one end left empty, filled as a person who named one day
// means it: a lone end day starts at the first of its month; a lone first day
// ends with its month, or today when that comes first (and not before the
// first day). Neither end: the month of `today`. Ends that are no dates are
// left as they are, for the check to name.
period fillperiod(const std::string& from, const std::string& to, const std::string& today);

period today(const clockport& clock);
period thismonth(const clockport& clock);

// Long periods are reported month by month, shorter ones day by day.
bool bymonth(const period& p);

}  // namespace rentora
