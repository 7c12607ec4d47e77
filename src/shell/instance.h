#pragma once

#include <filesystem>
#include <string>

namespace rentora {

// rentora.lock in the program's folder: held (an advisory lock on the open
// file) for as long as a copy of the program runs, or while rentora-db changes
// the file under it. What the file holds does not matter, only whether a live
// process holds its lock, so a lock left by a crash, an empty one, one written
// on another computer or one nobody can read never keeps the program out.
class instancelock {
public:
    enum class state { mine, running, cannot };

    explicit instancelock(std::filesystem::path folder);
    ~instancelock();
    instancelock(const instancelock&) = delete;
    instancelock& operator=(const instancelock&) = delete;

    // Takes the lock. `running` when a live copy holds it; `cannot` when the
    // folder does not allow it, with the reason in why().
    state acquire();
    const std::string& why() const { return why_; }

    // While this copy holds the lock: says in the lock file that it is
    // preparing the database (a migration, a rebuild of the name index), or
    // that it is done.
    void preparing(bool on);
    // After acquire() said `running`: whether the copy holding the lock says
    // it is preparing the database.
    bool holder_preparing() const;

    static std::filesystem::path file(const std::filesystem::path& folder) { return folder / "rentora.lock"; }

private:
    void write_holder(bool preparing);

    std::filesystem::path folder_;
    int fd_ = -1;
    std::string why_;
};

// Turns core dumps off for this process: a dump would hold the database password.
void nocoredumps();

// The database, its journal, its setting file and the copies a restore keeps,
// made readable by their owner only, as an older install may have left them
// readable by all. Files that are not there or not ours are left alone.
void privatefiles(const std::filesystem::path& folder);

}  // namespace rentora
