#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace rentora {

// The hidden files and folders a copy, a check or a restore makes in the
// program's folder carry the number of the process that made them:
// `prefix` PID "-" N, and the engine's "-journal" after a file's name.

// The process number in a name of that form, exactly; nothing otherwise.
std::optional<pid_t> leftover_pid(const std::string& name, const std::string& prefix);
// Whether that process runs on this machine (one of another user counts).
bool process_alive(pid_t pid);
// Removes what runs of this program that ended without their own cleanup
// (a kill, a cut, an exit that skipped it) left in `folder`: only names of
// those forms, only of processes that no longer run, only files and folders
// of this user, never a link's target and never a folder's folder.
void sweep_leftovers(const std::filesystem::path& folder);
// The same for names of one `prefix`; `self` sweeps this process's own too,
// and `filesonly` leaves a folder of such a name alone (where none is made).
void sweep_leftovers(const std::filesystem::path& folder, const std::string& prefix, bool self = false,
                     bool filesonly = false);
// The working file's second name a restore keeps while it swaps files in
// (".cd.mdb.old-" PID "-" N), left by a restore of a process that no longer
// runs: removed when it is still the working file itself (stopped before the
// swap), kept as a dated copy cd.mdb.YYYYMMDD-HHMMSS.bak when cd.mdb is
// another file (stopped after it), put back as cd.mdb when there is none.
// Never deleted while it may be the only copy of the data.
void settle_kept_aside(const std::filesystem::path& folder);

}  // namespace rentora
