/*
 * Finds, orders and rotates the dated copies by their names alone; file times play no part, so a
 * copied or touched file keeps its place.
 */
#include "autobackup/dated.h"

#include <algorithm>
#include <regex>
#include <system_error>

namespace rentora {

namespace fs = std::filesystem;

std::string datedcopy::when() const {
    // The dash at position 8 is skipped: 20240305-071509 becomes 2024-03-05 07:15:09.
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
           stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

std::vector<datedcopy> dated_copies(const fs::path& folder) {
    static const std::regex dated(R"(cd\.mdb\.(\d{8}-\d{6})(?:-(\d{1,4}))?)");
    std::vector<datedcopy> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch m;
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, m, dated) || !it->is_regular_file(ec)) continue;
        // A name without a suffix counts as 1, so within one second the copy ending in -2 sorts as
        // the newer.
        out.push_back({it->path(), m[1].str(), m[2].matched ? std::stoi(m[2].str()) : 1});
    }
    std::sort(out.begin(), out.end(),
              [](const datedcopy& a, const datedcopy& b) { return std::tie(a.stamp, a.n) > std::tie(b.stamp, b.n); });
    return out;
}

fs::path free_dated_name(const fs::path& folder, const std::string& stamp) {
    std::error_code ec;
    fs::path name = folder / ("cd.mdb." + stamp);
    // The suffix stops at 9999, the longest number that the pattern in dated_copies accepts.
    for (int n = 2; fs::exists(name, ec) && n < 10000; ++n)
        name = folder / ("cd.mdb." + stamp + "-" + std::to_string(n));
    return name;
}

std::vector<fs::path> rotate_copies(const fs::path& folder, int keep, diskio& io) {
    std::vector<fs::path> removed;
    const auto copies = dated_copies(folder);
    // At least the newest copy stays, even when keep is zero or negative. A file that cannot be
    // removed is passed over and left out of the result.
    for (std::size_t i = static_cast<std::size_t>(std::max(keep, 1)); i < copies.size(); ++i) {
        if (io.unlink(copies[i].file.string()) == 0) removed.push_back(copies[i].file);
    }
    if (!removed.empty()) syncfolder(io, folder.string());
    return removed;
}

}  // namespace rentora
