#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "shell/backup.h"

namespace rentora {

class dberror;
class store;

// The steps that whole-file copies of cd.mdb are made of: backup and restore
// share them, so that both put a file in place the same way.
namespace copysteps {

constexpr const char* dbname = "cd.mdb";
constexpr mode_t privatemode = 0600;

// Where a copy failed, on the side it reads or the side it writes, and why.
struct failure {
    bool writing;
    int err;
};
using outcome = std::optional<failure>;

outcome readfail();
outcome writefail();

// A hidden name of its own beside `target`, for a file that is not in place yet.
std::filesystem::path tempname(const std::filesystem::path& target, const char* tag);

// Runs `work` beside the caller's thread when someone is to be told of its
// progress, and tells them from the caller's thread (where the windows are)
// until it is done: the copy's reads, writes and syncs, its check, and the
// rename over an older file, which frees all of that file's room on the disc,
// never hold up the event loop. A cancel reaches the work at its next step.
// The caller is told `done0` of `total0` at once, before the work begins, so
// that a cancel given then is seen at the work's first step; a total of 0
// stands for work of no known size (a check, a rename).
template <class F>
auto offloop(const copyprogress& progress, std::uint64_t done0, std::uint64_t total0, F work) {
    if (!progress) return work(copyprogress());
    std::atomic<std::uint64_t> done{done0}, total{total0};
    std::atomic<bool> cancel{!progress(done0, total0)};
    auto result = std::async(std::launch::async, [&] {
        return work(copyprogress([&](std::uint64_t d, std::uint64_t t) {
            done = d;
            total = t;
            return !cancel.load();
        }));
    });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (!progress(done, total)) cancel = true;
    }
    return result.get();
}

// Opens a file chosen to be copied in, once: never following a link at its
// last step, never waiting (a FIFO), and only a regular file, whose size it
// gives. The descriptor, or -1 with errno (EINVAL: not a regular file).
int opensource(diskio& io, const std::filesystem::path& file, std::uint64_t& size);
// A complete, synced copy of at most `size` bytes of the open `in` under a
// hidden name beside `target`; `in` is closed.
outcome stagefrom(diskio& io, int in, std::uint64_t size, const std::filesystem::path& target,
                  std::filesystem::path& temp, const copyprogress& progress = {});
// The working file under a hidden second name, so that it outlives the swap:
// a hard link costs nothing; where the file system has none, a copy.
outcome keepaside(diskio& io, const std::filesystem::path& working, std::filesystem::path& kept);

// A failed copy in words, naming the folder and the file it was between.
std::string reason(const failure& f, const std::string& folder, const std::string& file);
// Why the working file cannot be backed up as it is.
std::string unfit(const dberror& e);
// A file at any path opens with the store's password and holds the
// program's schema; `why` receives the reason otherwise.
bool opens_as_ours(store& keys, const std::filesystem::path& file, std::string* why);
// The dated copies of replaced files in `folder`, newest first.
std::vector<std::filesystem::path> datedcopies(const std::filesystem::path& folder);

}  // namespace copysteps

}  // namespace rentora
