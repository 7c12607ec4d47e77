#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "shell/diskio.h"

namespace rentora::testing {

// What a disc holds when the power goes: only what was synced for certain,
// and of the rest whatever the drive happened to write.
//
// The files of the watched folders are modelled as a disc does: each file's
// bytes as of its last fsync, the writes and truncations made since, and each
// folder's names as of its last fsync with the creations, renames, links and
// removals made since. The program works on the real files all along (they
// are what the operating system's cache shows it); after every step the disc
// notes, for each seed, the folders as they would be found after a power cut
// at that moment. Steps come from the SQLite VFS (powervfs) and from the file
// calls of the program's own copies (powerio).
//
// Of a write not yet synced, a seed keeps all, none, or some of its 512-byte
// sectors (a sector is the unit a drive writes whole). Of a folder's unsynced
// name changes it keeps the oldest few, in order, as a journaling file system
// does. Seed 0 keeps nothing unsynced, seed 1 keeps everything (a killed
// process), the others a mix drawn from the seed.
class powerdisc {
public:
    static constexpr std::size_t sector = 512;

    // One folder as found after a cut: file name to bytes.
    using folderimage = std::map<std::string, std::string>;
    using image = std::map<std::filesystem::path, folderimage>;

    // Files in other folders are not modelled and never changed.
    void watch(const std::filesystem::path& folder);
    // The watched folders' present files are taken as synced; from now on
    // each step notes one cut point for each seed.
    void arm(std::vector<unsigned> seeds);
    void disarm();
    bool armed() const { return armed_; }

    // Steps, each noted once it has been done on the real files. A file is
    // known by a number while it is open. -1 is a file outside the folders.
    int opened(const std::filesystem::path& path);
    void wrote(int file, long long offset, const char* data, std::size_t size);
    void truncated(int file, long long size);
    void synced(int file);
    void removed(const std::filesystem::path& path);
    void renamed(const std::filesystem::path& from, const std::filesystem::path& to);
    void linked(const std::filesystem::path& from, const std::filesystem::path& to);
    void syncedfolder(const std::filesystem::path& folder);
    // Whether a path lies in a watched folder.
    bool watched(const std::filesystem::path& path) const;

    // cut(i, s): the folders after a cut before step i (0 = before anything,
    // steps() = after the last) with seeds()[s].
    std::size_t cuts() const { return cuts_.size(); }
    const image& cut(std::size_t at, std::size_t seed) const { return cuts_[at][seed]; }
    const std::vector<unsigned>& seeds() const { return seeds_; }
    // What step i was, for messages.
    const std::string& step(std::size_t i) const { return steps_[i]; }

    // Makes the watched folders hold exactly an image's files.
    static void restore(const image& disc);

private:
    struct change {
        bool truncate;
        long long offset;  // or the new size
        std::string data;
    };
    struct file {
        std::string synced;
        std::vector<change> since;
    };
    struct nameop {
        std::string name;
        int file;          // -1 removes the name
        std::string from;  // a rename also removes this name
    };
    struct folder {
        std::map<std::string, int> synced;
        std::map<std::string, int> now;
        std::vector<nameop> since;
    };

    folder* folderof(const std::filesystem::path& path);
    int adopt(const std::filesystem::path& path);
    void note(std::string what);
    image imagefor(std::size_t at, unsigned seed) const;
    std::string bytesof(const file& f, unsigned& rng, int mode) const;

    mutable std::recursive_mutex mutex_;
    bool armed_ = false;
    std::map<std::filesystem::path, folder> folders_;
    std::vector<file> files_;
    std::vector<unsigned> seeds_;
    std::vector<std::vector<image>> cuts_;
    std::vector<std::string> steps_;
};

// The program's file calls done for real and noted on a disc.
class powerio : public diskio {
public:
    explicit powerio(powerdisc& disc) : disc_(disc) {}
    int open(const std::string& path, int flags, mode_t mode) override;
    ssize_t write(int fd, const void* buffer, std::size_t size) override;
    int fsync(int fd) override;
    int close(int fd) override;
    int rename(const std::string& from, const std::string& to) override;
    int link(const std::string& from, const std::string& to) override;
    int unlink(const std::string& path) override;

private:
    powerdisc& disc_;
    std::mutex mutex_;
    std::map<int, int> files_;                      // descriptor to disc file
    std::map<int, std::filesystem::path> folders_;  // descriptor to folder
};

}  // namespace rentora::testing
