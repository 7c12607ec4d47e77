#include "reports/export.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace rentora {

namespace {

std::string csvfield(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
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
        if (b >= 0xF0) c = b & 0x07, n = 4;
        else if (b >= 0xE0) c = b & 0x0F, n = 3;
        else if (b >= 0xC0) c = b & 0x1F, n = 2;
        for (std::size_t k = 1; k < n && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
        i += n;
        if (c >= 0x20) w += wide(c) ? 2 : 1;
    }
    return w;
}

void writecsv(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o) {
    out << "\xEF\xBB\xBF";
    csvline(out, {sheet.title, sheet.note});
    csvline(out, sheet.headings);
    eachrow(s, sheet, o, [&out](const reportrow& r) { csvline(out, r.cells); });
    if (!sheet.total.empty()) csvline(out, sheet.total);
}

void savecsv(const std::filesystem::path& file, store& s, const reportsheet& sheet, const reportoptions& o) {
    const std::filesystem::path temp = file.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("无法写入 " + file.string() + "：" + std::strerror(errno));
        writecsv(out, s, sheet, o);
        out.flush();
        if (!out) {
            std::filesystem::remove(temp);
            throw std::runtime_error("写入 " + file.string() + " 时出错：" + std::strerror(errno));
        }
    }
    // The whole file reaches the disc before it takes the name.
    const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    std::error_code ec;
    if (synced) std::filesystem::rename(temp, file, ec);
    if (!synced || ec) {
        std::filesystem::remove(temp);
        throw std::runtime_error("写入 " + file.string() + " 时出错：" + (ec ? ec.message() : std::strerror(errno)));
    }
}

void writetable(std::ostream& out, store& s, const reportsheet& sheet, const reportoptions& o) {
    std::vector<std::vector<std::string>> lines;
    eachrow(s, sheet, o, [&](const reportrow& r) { lines.push_back(r.cells); });
    if (!sheet.total.empty()) lines.push_back(sheet.total);
    std::vector<std::size_t> widths(sheet.headings.size());
    for (std::size_t c = 0; c < widths.size(); ++c) widths[c] = textwidth(sheet.headings[c]);
    for (const auto& l : lines) {
        for (std::size_t c = 0; c < widths.size() && c < l.size(); ++c) widths[c] = std::max(widths[c], textwidth(l[c]));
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
