#pragma once

#include <optional>
#include <string>

namespace rentora {

class clockport;

// A run of whole days, both ends included, as YYYY-MM-DD.
struct period {
    std::string from;
    std::string to;
};

// The day number of a YYYY-MM-DD date (days since 1970-01-01); nothing when
// the text is no such date of the calendar.
std::optional<long> daynumber(const std::string& iso);
std::string isodate(long day);
bool isdate(const std::string& iso);
// The day after, and the first day of the month after, a valid date.
std::string nextday(const std::string& iso);
std::string nextmonth(const std::string& iso);

period today(const clockport& clock);
period thismonth(const clockport& clock);

// Long periods are reported month by month, shorter ones day by day.
bool bymonth(const period& p);

}  // namespace rentora
