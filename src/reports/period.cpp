#include "reports/period.h"

#include <chrono>
#include <cstdio>

#include "shell/ports.h"

namespace rentora {

namespace {

using namespace std::chrono;

constexpr long monthly_after = 62;  // days: two months shown day by day, longer ones by month

std::optional<year_month_day> parse(const std::string& iso) {
    if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (iso[i] < '0' || iso[i] > '9') return std::nullopt;
    }
    const year_month_day d{year(std::stoi(iso.substr(0, 4))), month(static_cast<unsigned>(std::stoi(iso.substr(5, 2)))),
                           day(static_cast<unsigned>(std::stoi(iso.substr(8, 2))))};
    if (!d.ok()) return std::nullopt;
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

std::string isodate(long n) { return format(year_month_day(sys_days(days(n)))); }

bool isdate(const std::string& iso) { return parse(iso).has_value(); }

std::string nextday(const std::string& iso) { return isodate(*daynumber(iso) + 1); }

std::string nextmonth(const std::string& iso) {
    const auto d = *parse(iso);
    const year_month next = year_month(d.year(), d.month()) + months(1);
    return format(next / day(1));
}

period today(const clockport& clock) { return {clock.today(), clock.today()}; }

period thismonth(const clockport& clock) {
    const std::string t = clock.today();
    const auto d = *parse(t);
    const std::string first = format(year_month(d.year(), d.month()) / day(1));
    return {first, isodate(*daynumber(nextmonth(t)) - 1)};
}

bool bymonth(const period& p) { return *daynumber(p.to) - *daynumber(p.from) + 1 > monthly_after; }

}  // namespace rentora
