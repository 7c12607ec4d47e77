/*
 * Works out the per-user data folder from the environment, creates it on request and words the
 * message for a folder without a database. Finding the path touches no disk; only the creating
 * step does.
 */
#include "data/userfolder.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace rentora {

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// Qt's QDir::cleanPath: one slash between parts, "." and ".." resolved, no
// slash at the end but for the root itself.
std::string cleanpath(const std::string& p) {
    // Empty stays empty, so the caller can still tell that HOME is missing.
    if (p.empty()) return p;
    std::string clean = std::filesystem::path(p).lexically_normal().string();
    while (clean.size() > 1 && clean.back() == '/') clean.pop_back();
    return clean.empty() ? std::string(".") : clean;
}

}  // namespace

std::filesystem::path userdatafolder() {
    std::string base = env("XDG_DATA_HOME");
    if (base.empty()) {
        // A HOME of "/home/a//" becomes "/home/a", which gives "/home/a/.local/share/Rentora".
        std::string home = cleanpath(env("HOME"));
        if (home.empty()) home = "/";
        base = home + "/.local/share";
    }
    return base + "/" + appname;
}

bool makeuserfolder(const std::filesystem::path& folder) {
    std::error_code ec;
    // A folder that already exists keeps the permissions it has.
    if (std::filesystem::is_directory(folder, ec)) return true;
    if (!std::filesystem::create_directories(folder, ec) || ec) return false;
    // Only the last folder is narrowed to its owner, not parents created on the way.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    return !ec;
}

}  // namespace rentora

namespace rentora {

std::string nodatabase_hint(const std::filesystem::path& folder) {
    return "数据文件夹 " + folder.string() +
           " 中还没有数据库文件 cd.mdb。\n"
           "请先在终端中运行下面的命令建立数据库和第一个高级管理员，然后用该管理员登录：\n"
           "    rentora-db init --admin 管理员姓名";
}

}  // namespace rentora
