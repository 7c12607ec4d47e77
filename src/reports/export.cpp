#include "reports/export.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "reports/savedfile.h"

namespace rentora {

namespace {

// A whole number or a decimal, which a spreadsheet reads as a number and
// never as a formula, a minus sign and all.
bool plainnumber(const std::string& s) {
    std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0, digits = 0, points = 0;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9')
            ++digits;
        else if (s[i] == '.' && ++points == 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

std::string csvfield(std::string s) {
    // A name that begins like a formula (=HYPERLINK(…), +, -, @, a tab or a
    // carriage return) would run in a spreadsheet: a leading quote inside
    // the quoted cell makes it text, as OWASP advises against CSV injection.
    const bool formula = !s.empty() && std::strchr("=+-@\t\r", s[0]) != nullptr && !plainnumber(s);
    if (formula) s.insert(0, 1, '\'');
    if (!formula && s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

void csvline(std::ostream& out, const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) out << (i ? "," : "") << csvfield(cells[i]);
    out << "\r\n";
}

// East Asian wide and full-width characters take two columns.
bool wide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t textwidth(const std::string& s) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        char32_t c = b;
        std::size_t n = 1;
        if (b >= 0xF0)
            c = b & 0x07, n = 4;
        else if (b >= 0xE0)
            c = b & 0x0F, n = 3;
        else if (b >= 0xC0)
            c = b & 0x1F, n = 2;
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
        i += n;
        if (c >= 0x20) w += wide(c) ? 2 : 1;
    }
    return w;
}

void writecsv(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o) {
    // The headings come first, as a spreadsheet or a script reads the first
    // line; the title and the period are in the file's proposed name.
    out << "\xEF\xBB\xBF";
    csvline(out, sheet.headings);
    eachrow(s, sheet, o, [&out](const reportrow& r) { csvline(out, r.cells); });
    if (!sheet.total.empty()) csvline(out, sheet.total);
}

namespace {

// Hands what a stream writes to a saved file, a buffer at a time.
class savedbuf : public std::streambuf {
public:
    explicit savedbuf(savedfile& file) : file_(file) { setp(buffer_, buffer_ + sizeof buffer_); }
    int sync() override {
        file_.write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(buffer_, buffer_ + sizeof buffer_);
        return 0;
    }
    int_type overflow(int_type c) override {
        sync();
        if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

private:
    savedfile& file_;
    char buffer_[1 << 16];
};

}  // namespace

void savecsv(const std::filesystem::path& file, store& s, const reportsheet& sheet, const reportoptions& o,
             bool replace) {
    savedfile out(file);
    {
        savedbuf buffer(out);
        std::ostream stream(&buffer);
        // The stream passes on the write's own exception, with its reason.
        stream.exceptions(std::ios::badbit);
        writecsv(stream, s, sheet, o);
        buffer.pubsync();
    }
    out.put(replace);
}

std::string proposedname(const reportsheet& sheet, const reportoptions& o, const std::string& suffix) {
    // What stands now is named by the day it was made, a period by its ends.
    const bool now =
        sheet.kind == reportkind::out || sheet.kind == reportkind::stock || sheet.kind == reportkind::stocktake;
    const std::string when = now                          ? o.today
                             : o.range.from == o.range.to ? o.range.from
                                                          : o.range.from + "至" + o.range.to;
    return sheet.title + "-" + when + suffix;
}

void writetable(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o) {
    std::vector<std::vector<std::string>> lines;
    eachrow(s, sheet, o, [&](const reportrow& r) { lines.push_back(r.cells); });
    if (!sheet.total.empty()) lines.push_back(sheet.total);
    std::vector<std::size_t> widths(sheet.headings.size());
    for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = textwidth(sheet.headings[c]);
    for (const auto& l : lines) {
        for (std::size_t c = 0; c < widths.size() && c < l.size(); ++c)
            widths[c] = std::max(widths[c], textwidth(l[c]));
    }
    const auto print = [&](const std::vector<std::string>& cells) {
        std::string line;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string cell = c < cells.size() ? cells[c] : std::string();
            const std::string pad(widths[c] - textwidth(cell), ' ');
            if (c) line += "  ";
            line += (c < sheet.numeric.size() && sheet.numeric[c]) ? pad + cell : cell + pad;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out << line << "\n";
    };
    out << sheet.title << "\n" << sheet.note << "\n\n";
    print(sheet.headings);
    std::size_t rule = 0;
    for (auto w : widths) rule += w + 2;
    out << std::string(rule > 2 ? rule - 2 : 0, '-') << "\n";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!sheet.total.empty() && i + 1 == lines.size()) out << std::string(rule > 2 ? rule - 2 : 0, '-') << "\n";
        print(lines[i]);
    }
}

}  // namespace rentora
