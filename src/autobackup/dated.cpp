/*
 * Lists, names and thins out the dated copies in a backup folder. Listing goes by file name alone,
 * while removal goes by the record the caller passes in, so a file that merely carries a dated
 * name is listed but not deleted. That record is rewritten in place as entries go stale or their
 * files are deleted; saving it is left to the caller.
 */
#include "autobackup/dated.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <system_error>

namespace rentora {

namespace fs = std::filesystem;

// Cuts at fixed positions, so the stamp must be in its full form: 20240305-091500 gives 2024-03-05
// 09:15:00.
std::string datedcopy::when() const {
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
           stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

std::vector<datedcopy> dated_copies(const fs::path& folder) {
    static const std::regex dated(R"(cd\.mdb\.(\d{8}-\d{6})(?:-(\d{1,4}))?)");
    std::vector<datedcopy> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list, not an exception.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::smatch m;
        const std::string name = it->path().filename().string();
        if (!std::regex_match(name, m, dated) || !it->is_regular_file(ec)) continue;
        // A name without a suffix counts as number 1, so it ranks as older than the -2 of the same
        // second.
        out.push_back({it->path(), m[1].str(), m[2].matched ? std::stoi(m[2].str()) : 1});
    }
    // The suffix is compared as a number: -10 ranks above -9, which a comparison of names would
    // get wrong.
    std::sort(out.begin(), out.end(),
              [](const datedcopy& a, const datedcopy& b) { return std::tie(a.stamp, a.n) > std::tie(b.stamp, b.n); });
    return out;
}

fs::path free_dated_name(const fs::path& folder, const std::string& stamp) {
    std::error_code ec;
    fs::path name = folder / ("cd.mdb." + stamp);
    // With the plain name and -2 both taken, the result is -3.
    for (int n = 2; fs::exists(name, ec) && n < 10000; ++n)
        name = folder / ("cd.mdb." + stamp + "-" + std::to_string(n));
    return name;
}

namespace {

// The folder a recorded copy lies in is this one: the same folder on the disc,
// however its name was written.
bool samefolder(const fs::path& a, const fs::path& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// How many copies the record remembers at most, those of other folders included.
constexpr std::size_t recorded = 4096;

}  // namespace

std::vector<fs::path> rotate_copies(const fs::path& folder, int keep, std::vector<madecopy>& made,
                                    const fs::path& justmade, diskio& io) {
    std::vector<fs::path> removed;
    std::vector<std::size_t> here;  // indexes into `made` of this folder's copies still whole, oldest first
    std::vector<madecopy> kept;
    for (const auto& m : made) {
        const fs::path file = m.file;
        if (samefolder(file.parent_path(), folder)) {
            const auto now = as_made(file);
            // The entry leaves the record but the file stays where it is.
            if (!now || now->size != m.size || now->mark != m.mark) continue;
            here.push_back(kept.size());
        }
        kept.push_back(m);
    }
    const std::size_t keepn = static_cast<std::size_t>(std::max(keep, 1));
    std::vector<bool> gone(kept.size(), false);
    // With five copies here and a keep of 3, indexes 0 and 1 go. The sum stands on the left
    // because here.size() - keepn would wrap round when there are fewer copies than keepn.
    for (std::size_t i = 0; i + keepn < here.size(); ++i) {
        const madecopy& m = kept[here[i]];
        if (!justmade.empty() && fs::path(m.file) == justmade) continue;
        // A file already gone counts as removed; after another error the entry stays, so the next
        // rotation tries again.
        if (io.unlink(m.file) == 0 || errno == ENOENT) {
            removed.push_back(m.file);
            gone[here[i]] = true;
        }
    }
    made.clear();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!gone[i]) made.push_back(std::move(kept[i]));
    }
    if (made.size() > recorded) made.erase(made.begin(), made.end() - static_cast<long>(recorded));
    if (!removed.empty()) syncfolder(io, folder.string());
    return removed;
}

}  // namespace rentora
