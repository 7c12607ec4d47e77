#include "reports/period.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "shell/ports.h"

namespace rentora {

namespace {

using namespace std::chrono;

constexpr long firstday = sys_days(year(1) / January / 1).time_since_epoch().count();
constexpr long lastday = sys_days(year(9999) / December / 31).time_since_epoch().count();

std::optional<year_month_day> parse(const std::string& iso) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
    }
    const year_month_day d{year(std::stoi(iso.substr(0, 4))), month(static_cast<unsigned>(std::stoi(iso.substr(5, 2)))),
                           day(static_cast<unsigned>(std::stoi(iso.substr(8, 2))))};
    // Four digits of year and no year 0: 0001-01-01 to 9999-12-31.
    if (!d.ok() || d.year() < year(1)) return std::nullopt;
    return d;
}

std::string format(const year_month_day& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

}  // namespace

std::optional<long> daynumber(const std::string& iso) {
    const auto d = parse(iso);
    if (!d) return std::nullopt;
    return sys_days(*d).time_since_epoch().count();
}

std::string isodate(long n) {
    // Days beyond the calendar's ends are held at its ends, which every date
    // of the shop lies between.
    return format(year_month_day(sys_days(days(std::clamp(n, firstday, lastday)))));
}

bool isdate(const std::string& iso) { return parse(iso).has_value(); }

std::string nextday(const std::string& iso) { return isodate(*daynumber(iso) + 1); }

std::string nextmonth(const std::string& iso) {
    const auto d = *parse(iso);
    const year_month next = year_month(d.year(), d.month()) + months(1);
    return format(next / day(1));
}

std::string dayafter(const std::string& iso) {
    // "9999-12-32" is no date, but sorts after every time of the last day,
    // where the day after would be written 10000-01-01 and sort before it.
    return iso == isodate(lastday) ? "9999-12-32" : nextday(iso);
}

std::vector<std::string> daysof(const period& p) {
    std::vector<std::string> out;
    const long first = *daynumber(p.from), last = *daynumber(p.to);
    if (last >= first) out.reserve(static_cast<std::size_t>(last - first + 1));
    // Each month's first day in the period is written out in full; the days
    // after it in the same month differ only in their last two digits.
    for (long n = first; n <= last;) {
        std::string text = isodate(n);
        const year_month_day d{sys_days(days(n))};
        const unsigned end = static_cast<unsigned>(year_month_day_last(d.year(), month_day_last(d.month())).day());
        for (unsigned at = static_cast<unsigned>(d.day()); at <= end && n <= last; ++at, ++n) {
            text[8] = static_cast<char>('0' + at / 10);
            text[9] = static_cast<char>('0' + at % 10);
            out.push_back(text);
        }
    }
    return out;
}

std::vector<std::string> monthsof(const period& p) {
    std::vector<std::string> out;
    const auto from = *parse(p.from), to = *parse(p.to);
    out.push_back(p.from);
    for (year_month m = year_month(from.year(), from.month()) + months(1); m <= year_month(to.year(), to.month());
         m += months(1)) {
        out.push_back(format(m / day(1)));
    }
    return out;
}

period monthof(const std::string& iso) {
    const auto d = *parse(iso);
    return {format(year_month(d.year(), d.month()) / day(1)), format(d.year() / d.month() / last)};
}

period fillperiod(const std::string& from, const std::string& to, const std::string& today) {
    if (from.empty() && to.empty()) return isdate(today) ? monthof(today) : period{};
    if (from.empty()) return {isdate(to) ? monthof(to).from : from, to};
    if (to.empty()) {
        if (!isdate(from)) return {from, to};
        const std::string end = monthof(from).to;
        return {from, isdate(today) && today < end && today >= from ? today : end};
    }
    return {from, to};
}

period today(const clockport& clock) { return {clock.today(), clock.today()}; }

period thismonth(const clockport& clock) { return monthof(clock.today()); }

bool bymonth(const period& p) {
    // Longer than two months on the calendar: the period reaches the day two
    // months after its first (or the month's last day, where that month is
    // shorter). 2026-07-01 to 2026-08-31 is two months of 62 days, shown day
    // by day; 2026-01-01 to 2026-03-03, also 62 days, is longer, by month.
    const auto from = *parse(p.from);
    const year_month later = year_month(from.year(), from.month()) + months(2);
    const day last_of_later = year_month_day_last(later.year(), month_day_last(later.month())).day();
    const year_month_day reach{later.year(), later.month(), std::min(from.day(), last_of_later)};
    return *daynumber(p.to) >= sys_days(reach).time_since_epoch().count();
}

}  // namespace rentora
