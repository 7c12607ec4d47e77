#include "autobackup/restorepick.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <system_error>

#include "autobackup/dated.h"
#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/backup.h"
#include "shell/copysteps.h"
#include "shell/ports.h"
#include "shell/restorecheck.h"
#include "store/store.h"

namespace rentora {

namespace fs = std::filesystem;

namespace {

fs::path privatename(store& db, const char* tag) {
    static std::atomic<unsigned> serial{0};
    // The process number keeps two running programs apart, and the serial keeps apart the names
    // made within one.
    return db.folder() / (std::string(tag) + std::to_string(getpid()) + "-" + std::to_string(serial++));
}

}  // namespace

std::vector<offeredcopy> offer_copies(store& db, const fs::path& folder, const fs::path& checker,
                                      const std::function<bool()>& keepgoing) {
    // The list shows at once: the time comes from the name, the film count
    // from one child of the program that reads only the first page and the
    // films' smallest index of each copy. Only the copy chosen is checked,
    // by the restore itself, before anything is put in place.
    std::vector<offeredcopy> out;
    std::vector<fs::path> files;
    for (const auto& c : dated_copies(folder)) {
        offeredcopy o;
        o.file = c.file;
        o.when = c.when();
        out.push_back(std::move(o));
        files.push_back(c.file);
    }
    const auto counts = count_in_child(checker, files, db.password(), keepgoing);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::string& n = counts[i];
        out[i].usable = n.empty() || n[0] != '!';
        if (!out[i].usable)
            out[i].what = "不能使用（" + n.substr(1) + "）";
        else if (!n.empty() && n != "?")
            out[i].what = n + " 部影片（未检查）";
        else
            out[i].what = "影片数不明（未检查）";
    }
    return out;
}

restoresource restoresource::copy(store& db, const fs::path& file) {
    const fs::path where = privatename(db, ".restore-");
    std::error_code ec;
    if (!fs::create_directory(where, ec)) throw std::runtime_error("程序文件夹中不能建立恢复用的临时文件夹");
    fs::permissions(where, fs::perms::owner_all, ec);
    // The restore opens its source without following a link: the dated copy
    // is given to it under a second name of its own (a hard link), or, on
    // another disc, as a private copy read once by the same rules.
    const fs::path named = where / "cd.mdb";
    if (::link(file.c_str(), named.c_str()) != 0) {
        std::uint64_t size = 0;
        fs::path temp;
        const int in = copysteps::opensource(diskio::system(), file, size);
        if (in < 0 || copysteps::stagefrom(diskio::system(), in, size, named, temp) ||
            ::rename(temp.c_str(), named.c_str()) != 0) {
            fs::remove_all(where, ec);
            throw std::runtime_error("程序文件夹中不能建立恢复用的临时文件夹");
        }
    }
    return restoresource(where, true);
}

restoresource::restoresource(restoresource&& other) noexcept
    : where_(std::move(other.where_)), own_(std::exchange(other.own_, false)) {}

restoresource::~restoresource() {
    std::error_code ec;
    if (own_) fs::remove_all(where_, ec);
}

std::optional<restoresource> choose_restore_source(context& ctx, choiceport& choices, const fs::path& checker,
                                                   const std::function<bool()>& keepgoing) {
    const auto picked = ctx.folders.pick(dbcopy::title);
    if (!picked || picked->empty()) return std::nullopt;
    const fs::path folder = *picked;
    std::error_code ec;
    // A cd.mdb wins even when dated copies lie beside it, and the restore then gets the folder
    // unchanged.
    if (fs::exists(folder / "cd.mdb", ec) || dated_copies(folder).empty()) return restoresource::folder(folder);
    const auto offered = offer_copies(ctx.db, folder, checker, keepgoing);
    std::vector<std::string> lines;
    // The lines keep the order of offered, so the index that comes back fits both lists.
    for (const auto& o : offered) lines.push_back(o.line());
    const auto chosen = choices.choose("所选文件夹中有以下自动备份的副本，请选择要恢复的一份：", lines);
    if (!chosen || *chosen >= offered.size()) return std::nullopt;
    // Unusable copies are listed with their reason and can be picked, so they are turned away
    // here.
    if (!offered[*chosen].usable) {
        ctx.msg.show("恢复数据库失败：这份副本" + offered[*chosen].what + "，当前的数据库没有改变！！！",
                     icon::information);
        return std::nullopt;
    }
    try {
        return restoresource::copy(ctx.db, offered[*chosen].file);
    } catch (const std::exception& e) {
        ctx.msg.show(std::string("恢复数据库失败：") + e.what() + "，当前的数据库没有改变！！！", icon::information);
        return std::nullopt;
    }
}

}  // namespace rentora
