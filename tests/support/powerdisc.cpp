/*
 * Models what a disc may hold if the power fails after any file step. powerio does the real file
 * calls and reports those that succeed to powerdisc, which keeps synced state apart from later
 * changes, for the bytes of files and for the names in folders separately. After a step, note()
 * stores one possible disc image per seed, and restore() puts such an image back into the real
 * folders. Folders are watched first, then arm() takes the starting state. Helpers such as
 * folderof(), adopt(), note() and imagefor() expect the caller to hold the lock.
 */
#include "powerdisc.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>

namespace rentora::testing {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One spelling per path, without a separator at its end.
fs::path normal(const fs::path& p) {
    // Turns "/tmp/x/../y/" into "/tmp/y". This works on the text alone, so a symlink or a relative
    // spelling of the same folder stays a different key.
    fs::path n = p.lexically_normal();
    if (!n.has_filename() && n != n.root_path()) n = n.parent_path();
    return n;
}

// What a seed does with the steps not yet synced.
enum class keeps { nothing, everything, some };
keeps modeof(unsigned seed) { return seed == 0 ? keeps::nothing : seed == 1 ? keeps::everything : keeps::some; }

}  // namespace

// Call this before arm(): a folder added later counts as empty, whatever files it has.
void powerdisc::watch(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    folders_[normal(folder)];
}

bool powerdisc::watched(const fs::path& path) const {
    std::lock_guard lock(mutex_);
    return folders_.count(normal(path).parent_path()) != 0;
}

// Null when disarmed or when the path's direct parent isn't watched; deeper descendants don't
// count.
powerdisc::folder* powerdisc::folderof(const fs::path& path) {
    if (!armed_) return nullptr;
    auto it = folders_.find(normal(path).parent_path());
    return it == folders_.end() ? nullptr : &it->second;
}

// Takes what the watched folders hold now as fully synced and starts the record afresh. File ids
// are indexes into `files_`, so ids from an earlier arming no longer hold. The first cut stands
// for the moment before any step, and cut k for the moment after k steps.
void powerdisc::arm(std::vector<unsigned> seeds) {
    std::lock_guard lock(mutex_);
    seeds_ = std::move(seeds);
    files_.clear();
    cuts_.clear();
    steps_.clear();
    for (auto& [path, f] : folders_) {
        f = folder{};
        for (const auto& entry : fs::directory_iterator(path)) {
            if (!entry.is_regular_file()) continue;
            files_.push_back(file{slurp(entry.path()), {}});
            const int id = static_cast<int>(files_.size()) - 1;
            f.synced[entry.path().filename().string()] = id;
        }
        f.now = f.synced;
    }
    armed_ = true;
    std::vector<image> first;
    for (std::size_t s = 0; s < seeds_.size(); ++s) first.push_back(imagefor(0, seeds_[s]));
    cuts_.push_back(std::move(first));
}

void powerdisc::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
}

int powerdisc::adopt(const fs::path& path) {
    // A file that came about by other means than the noted steps: none of it
    // is known to be on the disc.
    files_.push_back(file{{}, {}});
    // Reads the real file, so the open, rename or link must have happened already.
    const std::string bytes = slurp(path);
    if (!bytes.empty()) files_.back().since.push_back(change{false, 0, bytes});
    return static_cast<int>(files_.size()) - 1;
}

int powerdisc::opened(const fs::path& path) {
    std::lock_guard lock(mutex_);
    folder* f = folderof(path);
    if (f == nullptr) return -1;
    const std::string name = path.filename().string();
    // A name already known is no new step; its id is simply handed out again.
    if (auto it = f->now.find(name); it != f->now.end()) return it->second;
    const int id = adopt(path);
    f->now[name] = id;
    f->since.push_back(nameop{name, id, {}});
    note("create " + name);
    return id;
}

void powerdisc::wrote(int id, long long offset, const char* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    if (!armed_ || id < 0) return;
    files_[static_cast<std::size_t>(id)].since.push_back(change{false, offset, std::string(data, size)});
    note("write " + std::to_string(size) + " bytes at " + std::to_string(offset) + " of file " + std::to_string(id));
}

void powerdisc::truncated(int id, long long size) {
    std::lock_guard lock(mutex_);
    if (!armed_ || id < 0) return;
    files_[static_cast<std::size_t>(id)].since.push_back(change{true, size, {}});
    note("truncate file " + std::to_string(id) + " to " + std::to_string(size));
}

// Makes the file's bytes lasting but not its name: a new file can still be missing from an image
// until syncedfolder() is called for its folder.
void powerdisc::synced(int id) {
    std::lock_guard lock(mutex_);
    if (!armed_ || id < 0) return;
    // Applying every change is what keeping everything gives.
    unsigned unused = 0;
    file& f = files_[static_cast<std::size_t>(id)];
    f.synced = bytesof(f, unused, static_cast<int>(keeps::everything));
    f.since.clear();
    note("sync file " + std::to_string(id));
}

void powerdisc::removed(const fs::path& path) {
    std::lock_guard lock(mutex_);
    folder* f = folderof(path);
    if (f == nullptr) return;
    const std::string name = path.filename().string();
    // The entry in `files_` stays, since ids are indexes and another name or an open descriptor
    // may still use it.
    f->now.erase(name);
    f->since.push_back(nameop{name, -1, {}});
    note("remove " + name);
}

void powerdisc::renamed(const fs::path& from, const fs::path& to) {
    std::lock_guard lock(mutex_);
    folder* source = folderof(from);
    folder* target = folderof(to);
    const std::string oldname = from.filename().string(), newname = to.filename().string();
    if (source != nullptr && source == target) {
        auto it = source->now.find(oldname);
        const int id = it != source->now.end() ? it->second : adopt(to);
        source->now.erase(oldname);
        source->now[newname] = id;
        // One step carries both names, so no image shows the rename half done.
        source->since.push_back(nameop{newname, id, oldname});
        note("rename " + oldname + " to " + newname);
        return;
    }
    // Across folders a rename is a removal in one and a creation in the other.
    if (source != nullptr) {
        // Each folder keeps its own list of steps, so an image may show the moved file in both
        // folders or in neither.
        source->now.erase(oldname);
        source->since.push_back(nameop{oldname, -1, {}});
    }
    if (target != nullptr) {
        const int id = adopt(to);
        target->now[newname] = id;
        target->since.push_back(nameop{newname, id, {}});
    }
    if (source != nullptr || target != nullptr) note("move " + from.string() + " to " + to.string());
}

void powerdisc::linked(const fs::path& from, const fs::path& to) {
    std::lock_guard lock(mutex_);
    folder* target = folderof(to);
    if (target == nullptr) return;
    folder* source = folderof(from);
    int id = -1;
    if (source != nullptr) {
        if (auto it = source->now.find(from.filename().string()); it != source->now.end()) id = it->second;
    }
    // A known source shares its id, so both names show the same file; an unknown one is read from
    // the new name.
    if (id < 0) id = adopt(to);
    const std::string name = to.filename().string();
    target->now[name] = id;
    target->since.push_back(nameop{name, id, {}});
    note("link " + name);
}

void powerdisc::syncedfolder(const fs::path& path) {
    std::lock_guard lock(mutex_);
    if (!armed_) return;
    auto it = folders_.find(normal(path));
    if (it == folders_.end()) return;
    // Settles the names only; bytes not yet synced in the files can still be lost.
    it->second.synced = it->second.now;
    it->second.since.clear();
    note("sync folder " + path.filename().string());
}

void powerdisc::note(std::string what) {
    steps_.push_back(std::move(what));
    std::vector<image> now;
    // The new cut's index goes into the draw, so the same seed can fare differently at each step.
    // The images are full copies, so memory grows with steps times seeds.
    for (std::size_t s = 0; s < seeds_.size(); ++s) now.push_back(imagefor(cuts_.size(), seeds_[s]));
    cuts_.push_back(std::move(now));
}

std::string powerdisc::bytesof(const file& f, unsigned& rng, int mode) const {
    std::string bytes = f.synced;
    const auto how = static_cast<keeps>(mode);
    if (how == keeps::nothing) return bytes;
    auto draw = [&rng](unsigned n) {
        rng = rng * 1664525u + 1013904223u;
        return (rng >> 16) % n;
    };
    for (const change& c : f.since) {
        // Each change is lost, kept, or torn into the sectors that made it.
        const unsigned fate = how == keeps::everything ? 1 : draw(3);
        if (fate == 0) continue;
        if (c.truncate) {
            bytes.resize(static_cast<std::size_t>(c.offset), '\0');
            continue;
        }
        for (std::size_t done = 0; done < c.data.size();) {
            const std::size_t at = static_cast<std::size_t>(c.offset) + done;
            // Splits at sector borders, since a sector is kept or lost whole. With 512-byte
            // sectors, 1000 bytes at offset 300 would make pieces of 212, 512 and 276. A kept
            // piece beyond the end leaves zeros in the gap.
            const std::size_t n = std::min(sector - at % sector, c.data.size() - done);
            if (fate == 1 || draw(2) == 0) {
                if (bytes.size() < at + n) bytes.resize(at + n, '\0');
                bytes.replace(at, n, c.data, done, n);
            }
            done += n;
        }
    }
    return bytes;
}

// The generator starts from seed and cut alone, so the same record gives the same image again.
// Name steps survive as a prefix in order: of three, the first 0, 1, 2 or 3 are kept. Changes to
// bytes are drawn one by one in bytesof(), so a later one can outlive an earlier one.
powerdisc::image powerdisc::imagefor(std::size_t at, unsigned seed) const {
    std::mt19937 start(seed * 7919u + static_cast<unsigned>(at));
    unsigned rng = static_cast<unsigned>(start());
    const keeps how = modeof(seed);
    image out;
    for (const auto& [path, f] : folders_) {
        std::map<std::string, int> names = f.synced;
        std::size_t kept = 0;
        if (how == keeps::everything) kept = f.since.size();
        if (how == keeps::some) kept = static_cast<std::size_t>(start() % (f.since.size() + 1));
        for (std::size_t i = 0; i < kept; ++i) {
            const nameop& op = f.since[i];
            if (!op.from.empty()) names.erase(op.from);
            if (op.file < 0)
                names.erase(op.name);
            else
                names[op.name] = op.file;
        }
        std::map<int, std::string> bytes;
        // Makes an entry even for a folder left without files, so that restore() still empties it.
        folderimage& files = out[path];
        for (const auto& [name, id] : names) {
            auto it = bytes.find(id);
            // Names linked to one file in this folder must show the same bytes; a second draw
            // could tear them differently.
            if (it == bytes.end()) {
                it = bytes.emplace(id, bytesof(files_[static_cast<std::size_t>(id)], rng, static_cast<int>(how))).first;
            }
            files[name] = it->second;
        }
    }
    return out;
}

void powerdisc::restore(const image& disc) {
    for (const auto& [path, files] : disc) {
        // Gathered first, so that nothing is removed while the directory is being walked.
        // Subfolders are left alone.
        std::vector<fs::path> present;
        for (const auto& entry : fs::directory_iterator(path)) {
            if (entry.is_regular_file()) present.push_back(entry.path());
        }
        for (const auto& p : present) fs::remove(p);
        for (const auto& [name, bytes] : files) {
            std::ofstream out(path / name, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
}

// --- the program's own file calls ---------------------------------------------

int powerio::open(const std::string& path, int flags, mode_t mode) {
    const int fd = diskio::open(path, flags, mode);
    if (fd < 0) return fd;
    std::lock_guard lock(mutex_);
    if ((flags & O_DIRECTORY) != 0) {
        folders_[fd] = fs::path(path);
        return fd;
    }
    const int id = disc_.opened(path);
    // The truncation is a step of its own, so an image may still hold the old bytes. An id of -1
    // is kept below too, and powerdisc ignores it.
    if (id >= 0 && (flags & O_TRUNC) != 0) disc_.truncated(id, 0);
    files_[fd] = id;
    return fd;
}

ssize_t powerio::write(int fd, const void* buffer, std::size_t size) {
    // Read before the write moves it. After a short write, only the `put` bytes that went out are
    // noted.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    const ssize_t put = diskio::write(fd, buffer, size);
    if (put > 0 && at >= 0) {
        std::lock_guard lock(mutex_);
        if (auto it = files_.find(fd); it != files_.end()) {
            disc_.wrote(it->second, at, static_cast<const char*>(buffer), static_cast<std::size_t>(put));
        }
    }
    return put;
}

int powerio::fsync(int fd) {
    const int rc = diskio::fsync(fd);
    if (rc != 0) return rc;
    std::lock_guard lock(mutex_);
    if (auto it = folders_.find(fd); it != folders_.end()) disc_.syncedfolder(it->second);
    if (auto it = files_.find(fd); it != files_.end()) disc_.synced(it->second);
    return rc;
}

int powerio::close(int fd) {
    {
        // Forget the descriptor before closing it: once closed, its number may go to another
        // thread's open(), whose new entry would then be erased.
        std::lock_guard lock(mutex_);
        files_.erase(fd);
        folders_.erase(fd);
    }
    return diskio::close(fd);
}

int powerio::rename(const std::string& from, const std::string& to) {
    const int rc = diskio::rename(from, to);
    // Told only after success, as renamed() may read the file under its new name.
    if (rc == 0) disc_.renamed(from, to);
    return rc;
}

int powerio::link(const std::string& from, const std::string& to) {
    const int rc = diskio::link(from, to);
    if (rc == 0) disc_.linked(from, to);
    return rc;
}

int powerio::unlink(const std::string& path) {
    const int rc = diskio::unlink(path);
    if (rc == 0) disc_.removed(path);
    return rc;
}

}  // namespace rentora::testing
