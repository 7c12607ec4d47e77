#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "shell/diskio.h"
#include "shell/session.h"

namespace rentora {

// The picker's path with the separator at its end; a root already has one.
std::string withseparator(const std::string& folder);

// Told how far a copy has come, in bytes of the whole; false stops it, and
// the copy then changes nothing.
using copyprogress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// "[ 备份数据库 ]" and "[ 恢复数据库 ]": whole-file copies of cd.mdb between the
// program's folder and a folder the user picks. Neither asks first or reports
// success; a cancelled picker does nothing at all.
class dbcopy {
public:
    explicit dbcopy(context& ctx, diskio& io = diskio::system());

    static constexpr const char* title = "请选择文件夹........";

    // Called as the copy goes on; a stop is no failure, so it is not told.
    void onprogress(copyprogress progress) { progress_ = std::move(progress); }

    // Copies the working cd.mdb into the chosen folder, replacing an older
    // backup only once the new one is complete on the disc.
    bool backup();
    // Puts the chosen folder's cd.mdb in place of the working one, if it is a
    // database of ours with the current password. The replaced file stays
    // beside it as cd.mdb.bak.
    bool restore();

private:
    std::optional<std::string> choose();
    void settle();

    context& ctx_;
    diskio& io_;
    copyprogress progress_;
};

}  // namespace rentora
