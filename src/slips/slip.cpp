/*
 * Turns a finished counter action into a slip laid out as positioned lines of text, with all
 * lengths in millimetres and type sizes in points. The settings choose the paper, which fixes the
 * width, margin and body type size. Each text is then wrapped by an estimated character width, cut
 * if it runs too long, and placed below the one before it. No font is measured here, so wrapping
 * and eliding must share the same estimate to agree on what fits.
 */
#include "slips/slip.h"

#include <algorithm>
#include <vector>

#include "data/settings.h"

namespace rentora {

namespace {

// An inch is 25.4 mm or 72 points, so 9 points come to 3.175 mm.
constexpr double mmperpoint = 25.4 / 72;

// Width and margin are in millimetres; points is the body size that the headings and gaps scale
// from.
struct papersize {
    double width, margin, points;
};

papersize sizesof(slippaper p) {
    switch (p) {
        case slippaper::mm58:
            return {58, 4, 8};
        case slippaper::a4:
            return {210, 20, 12};
        case slippaper::mm80:
            break;
    }
    return {80, 4, 9};
}

// The length of one UTF-8 sequence that starts with `lead`.
std::size_t seqlen(unsigned char lead) {
    // A stray continuation byte (0x80 to 0xbf) counts as one byte, so a loop over malformed text
    // still moves forward.
    if (lead < 0x80) return 1;
    if (lead >= 0xf0) return 4;
    if (lead >= 0xe0) return 3;
    if (lead >= 0xc0) return 2;
    return 1;
}

std::string money(const std::optional<long long>& price) {
    // A price of 0 prints as "0 元"; only an absent one prints as not priced.
    return price ? std::to_string(*price) + " 元" : std::string("未定价");
}

std::string titleof(const std::string& action) {
    if (action == "销售") return "销售小票";
    if (action == "出租") return "出租小票";
    if (action == "归还") return "归还小票";
    return action;
}

// "YYYY-MM-DDTHH:MM:SS" as "YYYY-MM-DD HH:MM:SS".
std::string spoken(std::string moment) {
    if (moment.size() > 10 && moment[10] == 'T') moment[10] = ' ';
    return moment;
}

}  // namespace

slipsettings readslipsettings(const std::filesystem::path& folder) {
    slipsettings s;
    const auto entries = read_section(folder, "slip");
    if (!entries) return s;
    for (const auto& [key, value] : *entries) {
        // An empty shop name leaves the default standing.
        if (key == "shop" && !value.empty())
            s.shop = value;
        else if (key == "paper") {
            // An unknown size does not stop the reading: the paper set so far stays, and the fault
            // text reports the value.
            if (value == "58")
                s.paper = slippaper::mm58;
            else if (value == "80")
                s.paper = slippaper::mm80;
            else if (value == "A4" || value == "a4")
                s.paper = slippaper::a4;
            else
                s.fault = "rentora.ini 的 [slip] 一节中 paper=" + value + " 不是 58、80 或 A4";
        } else if (key == "printer")
            s.printer = value;
        else if (key == "pdf")
            s.pdf = value;
        else if (key == "print")
            s.print = value == "1";
    }
    return s;
}

namespace {

// The width the wrap reckons for one character of `n` bytes.
double charwidth(std::size_t n, double points) {
    const double em = points * mmperpoint;
    // One-byte characters take two thirds of an em, all longer ones a full em: at 9 points about
    // 2.12 mm and 3.175 mm.
    return n == 1 ? em * 2 / 3 : em;
}

// A line that ends where more was cut: as much of it as leaves room for "…".
std::string elided(const std::string& line, double width, double points) {
    constexpr const char* more = "…";
    // The mark's own width is reserved first. In 72 mm at 9 points, a line of 22 full-width
    // characters keeps 21, which with the mark take 69.85 mm.
    double used = charwidth(3, points);
    std::size_t keep = 0;
    for (std::size_t i = 0; i < line.size();) {
        const std::size_t n = std::min(seqlen(static_cast<unsigned char>(line[i])), line.size() - i);
        used += charwidth(n, points);
        if (used > width) break;
        i += n;
        keep = i;
    }
    return line.substr(0, keep) + more;
}

}  // namespace

std::vector<std::string> wrap(const std::string& text, double width, double points) {
    std::vector<std::string> out;
    std::string line;
    double used = 0;
    for (std::size_t i = 0; i < text.size();) {
        // The min keeps a sequence cut off at the end of the text from reaching past it.
        const std::size_t n = std::min(seqlen(static_cast<unsigned char>(text[i])), text.size() - i);
        const double w = charwidth(n, points);
        // A character wider than the whole line still gets a line to itself, since an empty line
        // is never broken.
        if (used + w > width && !line.empty()) {
            out.push_back(line);
            line.clear();
            used = 0;
        }
        line.append(text, i, n);
        used += w;
        i += n;
    }
    // Empty text yields one empty line, which the gaps of the slip need to take up height.
    if (!line.empty() || out.empty()) out.push_back(line);
    return out;
}

sliplayout layoutslip(const counterdone& done, const slipsettings& s) {
    const papersize size = sizesof(s.paper);
    // A4 text keeps to a 120 mm column instead of the 170 mm between its margins; an 80 mm roll
    // gives 72.
    const double inner = s.paper == slippaper::a4 ? 120 : size.width - 2 * size.margin;
    sliplayout out;
    out.width = size.width;
    double y = size.margin;
    // A text runs to three lines at most, the third cut short with "…", so
    // that a name of any length leaves the rest of the slip on its paper.
    constexpr std::size_t most = 3;
    const auto add = [&](const std::string& text, double points, bool bold, bool centred) {
        const double h = points * mmperpoint * 1.5;
        auto parts = wrap(text, inner, points);
        if (parts.size() > most) {
            parts.resize(most);
            parts.back() = elided(parts.back(), inner, points);
        }
        for (const auto& part : parts) {
            out.lines.push_back({size.margin, y, inner, h, points, bold, centred, part});
            y += h;
        }
    };
    const auto gap = [&] { add(std::string(), size.points / 2, false, false); };
    add(s.shop, size.points * 1.4, true, true);
    add(titleof(done.action), size.points * 1.1, true, true);
    gap();
    add("日期时间：" + spoken(done.moment), size.points, false, false);
    add("管 理 员：" + done.admin, size.points, false, false);
    add("影片编号：" + done.number, size.points, false, false);
    add("影片名称：" + done.film, size.points, false, false);
    add("会    员：" + done.member, size.points, false, false);
    if (done.dateout) add("借盘日期：" + *done.dateout, size.points, false, false);
    add("金    额：" + money(done.price), size.points, true, false);
    gap();
    add("谢谢惠顾！", size.points, false, true);
    // A roll is cut after the last line; a sheet of A4 stays whole.
    out.height = s.paper == slippaper::a4 ? 297 : y + size.margin * 2;
    return out;
}

}  // namespace rentora
