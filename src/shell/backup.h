#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "shell/diskio.h"
#include "shell/restorecheck.h"
#include "shell/session.h"

namespace rentora {

// The picker's path with the separator at its end; a root already has one.
std::string withseparator(const std::string& folder);

// Told how far a copy is, in bytes done of how many (a backup counts the copy
// and then its reading back, so twice the file; a total of 0 for a step of no
// known size); false cancels the copy, which then changes nothing.
using copyprogress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// "[ 备份数据库 ]" and "[ 恢复数据库 ]": whole-file copies of cd.mdb between the
// program's folder and a folder the user picks. Neither reports success; a
// cancelled picker does nothing at all.
class dbcopy {
public:
    // `checker` is the tool that checks a file chosen for restore in a
    // process of its own: rentora-db beside the program.
    explicit dbcopy(context& ctx, diskio& io = diskio::system(),
                    std::filesystem::path checker = checker_beside_program());

    static constexpr const char* title = "请选择文件夹........";
    // How many dated copies of replaced files a restore keeps.
    static constexpr int keptcopies = 5;

    // Copies the working cd.mdb, read under the engine's read lock, into the
    // chosen folder; the copy is read back under the same lock and compared
    // with what was read, and opened, before it replaces an older backup,
    // which no failure touches.
    bool backup(const copyprogress& progress = {});
    // Puts the chosen folder's cd.mdb in place of the working one, if it is a
    // sound database of ours with the current password and the user agrees.
    // The replaced file stays beside it as cd.mdb.YYYYMMDD-HHMMSS.bak. What
    // goes in place is a private copy, checked in a process of its own and
    // given a search index built anew; a file in the old format is migrated.
    bool restore(const copyprogress& progress = {});

private:
    std::optional<std::string> choose();
    void settle();
    void prune();
    // Why a file chosen for restore is refused at its first page and size,
    // before anything of it is written; empty when the full check is to say.
    std::string first_page_fault(int in, std::uint64_t size);

    context& ctx_;
    diskio& io_;
    std::filesystem::path checker_;
};

}  // namespace rentora
