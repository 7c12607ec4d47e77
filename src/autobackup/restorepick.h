#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/session.h"

namespace rentora {

class store;

// Asks which of several entries to take; nothing when the person declines.
class choiceport {
public:
    virtual ~choiceport() = default;
    virtual std::optional<std::size_t> choose(const std::string& title, const std::vector<std::string>& items) = 0;
};

// One dated copy offered for restore.
struct offeredcopy {
    std::filesystem::path file;
    std::string when;  // YYYY-MM-DD HH:MM:SS
    std::string what;  // "N 部影片", or why it cannot be used
    bool usable = false;
    std::string line() const { return when + "　" + what; }
};

// The dated copies in `folder`, newest first, at once: the time from each
// name, the film count read by `checker` in one process of its own from each
// copy's first page and smallest index, marked as not yet checked. The copy
// chosen is checked by the restore, which refuses it if it is unfit.
std::vector<offeredcopy> offer_copies(store& db, const std::filesystem::path& folder,
                                      const std::filesystem::path& checker,
                                      const std::function<bool()>& keepgoing = {});

// What a restore reads from: a chosen folder as it is, or, for one dated copy,
// a private folder beside cd.mdb in which that copy is the cd.mdb the restore
// takes. The private folder goes with this object.
class restoresource {
public:
    static restoresource folder(std::filesystem::path f) { return restoresource(std::move(f), false); }
    // Throws std::runtime_error when no private folder can be made.
    static restoresource copy(store& db, const std::filesystem::path& file);
    ~restoresource();
    restoresource(restoresource&& other) noexcept;
    restoresource(const restoresource&) = delete;
    restoresource& operator=(const restoresource&) = delete;
    restoresource& operator=(restoresource&&) = delete;
    const std::filesystem::path& where() const { return where_; }

private:
    restoresource(std::filesystem::path where, bool own) : where_(std::move(where)), own_(own) {}
    std::filesystem::path where_;
    bool own_;
};

// The menu's restore from a chosen folder: one that holds a cd.mdb, or none
// at all, goes to the restore as before; one that holds dated copies and no
// cd.mdb lists them and gives the restore the one chosen. Nothing when the
// person declines, or when the folder's copies are all unusable (said).
std::optional<restoresource> choose_restore_source(context& ctx, choiceport& choices,
                                                   const std::filesystem::path& checker,
                                                   const std::function<bool()>& keepgoing = {});

}  // namespace rentora
