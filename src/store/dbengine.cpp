#include "store/dbengine.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "data/dberror.h"
#include "engine/file/fileengine.h"
#include "engine/file/pageone.h"
#include "engine/server/serverengine.h"
#include "engine/server/serverlend.h"

namespace rentora {

// What identifies the file a kept connection reads: the folder's cd.mdb as
// it was when the connection was opened, and the store's count of the files
// it put in its place since. A file renamed over cd.mdb (a restore, a
// migration, an import) has another inode: the old one stays allocated while
// the kept connection holds it open, so the number is never taken again.
struct fileidentity {
    dev_t device = 0;
    ino_t inode = 0;
    unsigned long generation = 0;
    bool operator==(const fileidentity&) const = default;
};

// When cd.mdb was last written, as the connection last found it: a file
// copied over it in place is looked at only after a write.
struct filestamp {
    long long seconds = 0, nanoseconds = 0, size = 0;
    bool operator==(const filestamp&) const = default;
};

struct keptconnection {
    std::shared_ptr<fileengine> conn;
    fileidentity identity;
    filestamp seen;
};

struct keptfiles {
    std::mutex mutex;
    std::vector<keptconnection> free;
    unsigned long generation = 0;
    // Enough for a report's own and those of its four threads to stay open
    // too, with a grid's beside them; each holds a page cache of about 2 MB.
    static constexpr std::size_t most = 8;
};

namespace {

// The folder's cd.mdb looked up from the folder's own descriptor (one name
// to resolve, not the whole path), or by its path before the folder is open.
// A look at the folder's entry only: no descriptor of the file is opened, and
// so none closed, which would drop this process's locks on it.
std::optional<fileidentity> identity_of(int folder, const std::filesystem::path& file, unsigned long generation,
                                        filestamp* stamp = nullptr) {
    struct stat st {};
    // Once the folder opened holds no cd.mdb (it was removed), the path decides.
    const bool found =
        (folder >= 0 && ::fstatat(folder, file.filename().c_str(), &st, 0) == 0) || ::stat(file.c_str(), &st) == 0;
    if (!found) return std::nullopt;
    if (stamp != nullptr) *stamp = {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
    return fileidentity{st.st_dev, st.st_ino, generation};
}

// Given back by the action that held it: settled, and kept for the next
// one while the store still keeps connections of that file.
void give_back(const std::weak_ptr<keptfiles>& to, const keptconnection& k) {
    if (!k.conn->settle()) return;
    const auto pool = to.lock();
    if (!pool || !engine_files_only()) return;
    const std::lock_guard lock(pool->mutex);
    if (k.identity.generation != pool->generation || pool->free.size() >= keptfiles::most) return;
    pool->free.push_back(k);
}

}  // namespace

fileopener::fileopener(std::filesystem::path main, const std::string& password)
    : main_(std::move(main)), kept_(std::make_shared<keptfiles>()), password_(password) {}

fileopener::~fileopener() {
    wipekeys();
    if (folder_ >= 0) ::close(folder_);
}

void fileopener::wipekeys() {
    forget_connections();
    const std::lock_guard lock(keylock_);
    for (auto& [salt, key] : keys_) sodium_memzero(key.data(), key.size());
    keys_.clear();
}

void fileopener::forget_connections() {
    std::vector<keptconnection> closing;
    {
        const std::lock_guard lock(kept_->mutex);
        ++kept_->generation;
        closing.swap(kept_->free);
    }
}

void fileopener::usetempfiles() {
    const std::lock_guard lock(kept_->mutex);
    tempfiles_ = true;
    // A kept connection is outside any transaction, where the setting may change.
    for (auto& k : kept_->free) k.conn->usetempfiles(true);
}

std::shared_ptr<dbconn> fileopener::connect() {
    std::optional<fileidentity> now;
    filestamp stamp;
    std::optional<keptconnection> taken;
    {
        const std::lock_guard lock(kept_->mutex);
        if (folder_ < 0) folder_ = ::open(main_.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        now = identity_of(folder_, main_, kept_->generation, &stamp);
        // A connection of a file that is no longer cd.mdb is closed here.
        std::erase_if(kept_->free, [&](const keptconnection& k) { return !now || k.identity != *now; });
        if (!engine_files_only()) kept_->free.clear();
        if (!kept_->free.empty()) {
            taken = std::move(kept_->free.back());
            kept_->free.pop_back();
        }
    }
    if (!taken) {
        std::shared_ptr<dbconn> opened = open(main_);
        ++mainopens_;
        auto* file = fileengine::of(*opened);
        // Kept only when cd.mdb is still the file it was just before the open.
        if (!now || file == nullptr || !engine_files_only() ||
            identity_of(folder_, main_, now->generation, &stamp) != now)
            return opened;
        taken = keptconnection{std::static_pointer_cast<fileengine>(opened), *now, stamp};
    } else if (taken->seen != stamp && !taken->conn->samesalt()) {
        taken.reset();  // closed here: another file was copied over cd.mdb in place
        return connect();
    } else {
        taken->seen = stamp;
        taken->conn->resume();
    }
    fileengine* raw = taken->conn.get();
    return std::shared_ptr<dbconn>(
        raw, [pool = std::weak_ptr<keptfiles>(kept_), k = *taken](dbconn*) { give_back(pool, k); });
}

int fileopener::onbusy(void* self, int count) {
    auto& s = *static_cast<fileopener*>(self);
    // Read before the clock: a wait another thread gave up on meanwhile is
    // then never taken for one in the future.
    const long long givenup = s.givenup_ms_.load();
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (count == 0 && givenup >= 0 && now - givenup < s.busy_.quiet_ms) return 0;
    constexpr int step_ms = 10;
    if (static_cast<long long>(count) * step_ms >= s.busy_.wait_ms) {
        ++s.busywaits_;
        s.givenup_ms_ = now;
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    return 1;
}

std::string fileopener::rawkey(const std::string& salt, cipherformat format) {
    // The two formats derive different keys from the same salt.
    const std::string slot = (format == cipherformat::current ? "4" : "3") + salt;
    const std::lock_guard lock(keylock_);
    if (auto it = keys_.find(slot); it != keys_.end()) return it->second;
    std::string raw = derive_rawkey(password_, salt, format);
    ++derivations_;
    return keys_.emplace(slot, std::move(raw)).first->second;
}

void fileopener::adoptkeys(const fileopener& other) {
    if (&other == this) return;
    const std::scoped_lock lock(keylock_, other.keylock_);
    if (other.password_ == password_) keys_.insert(other.keys_.begin(), other.keys_.end());
}

std::shared_ptr<dbconn> fileopener::open(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw dberror(dberror::kind::missing, "no database file at " + path.string());
    }
    const auto size = std::filesystem::file_size(path, ec);
    // One read of the first page serves every check below.
    const std::string head = read_head(path, static_cast<std::size_t>(format_pagesize(cipherformat::current)));
    if (head.empty() && size > 0) throw dberror(dberror::kind::notwritable, "cannot read " + path.string());
    // The shop's Access file was kept under the same name.
    if (head.size() >= 19 &&
        (head.compare(4, 15, "Standard Jet DB") == 0 || head.compare(4, 15, "Standard ACE DB") == 0)) {
        throw dberror(dberror::kind::oldfile, "an Access file, not converted yet: " + path.string());
    }
    if (head.size() < salt_size)
        throw dberror(dberror::kind::notadb, "file too short to be a database: " + path.string());
    // An encrypted file is a whole number of pages and has no plain SQLite header.
    if (ec || size < 512 || size % 512 != 0 || head.compare(0, 15, "SQLite format 3") == 0) {
        throw dberror(dberror::kind::notadb, "not an encrypted database: " + path.string());
    }
    // The first page is read here before the engine sees any of the file: a
    // header that lies about its pages is refused, and the format is known.
    // A crash in the middle of a commit may have left page one torn, with the
    // journal that mends it beside the file: then the engine rolls the
    // journal back at its first read, and the header is checked after that.
    const auto keyof = [this](const std::string& salt, cipherformat f) { return rawkey(salt, f); };
    const auto first = decode_head(head, keyof);
    const bool journal = std::filesystem::exists(path.string() + "-journal", ec);
    const auto refuse = [&path](const std::optional<pageone>& p) {
        if (!p) throw dberror(dberror::kind::wrongkey, "file is not a database or is encrypted with another password");
        if (const std::string fault = pageone_fault(*p); !fault.empty()) {
            throw dberror(dberror::kind::damaged, fault + ": " + path.string());
        }
    };
    if (!journal) refuse(first);
    if (first && pageone_fault(*first).empty()) return open(path, head.substr(0, salt_size), first->format, false);
    // The journal's own header, which the engine writes in the clear, says
    // the page size and so the format of the file it belongs to.
    const std::string jh = read_head(path.string() + "-journal", 28);
    static const char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    const bool small = jh.size() == 28 && jh.compare(0, 8, magic, 8) == 0 &&
                       (static_cast<unsigned char>(jh[24]) << 24 | static_cast<unsigned char>(jh[25]) << 16 |
                        static_cast<unsigned char>(jh[26]) << 8 | static_cast<unsigned char>(jh[27])) ==
                           format_pagesize(cipherformat::legacy);
    const cipherformat format = first ? first->format : small ? cipherformat::legacy : cipherformat::current;
    auto conn = open(path, head.substr(0, salt_size), format, true);
    refuse(read_pageone(path, keyof));
    return conn;
}

std::shared_ptr<dbconn> fileopener::open(const std::filesystem::path& path, const std::string& salt,
                                         cipherformat format, bool probe) {
    fileopening how;
    how.format = format;
    how.probe = probe;
    how.busy = &fileopener::onbusy;
    how.busyarg = this;
    how.tempfiles = tempfiles_;
    return fileengine::open(path, rawkey(salt, format), how);
}

serverpool::serverpool(serversettings where) : where_(std::move(where)) {}

serverpool::~serverpool() = default;

std::shared_ptr<dbconn> serverpool::connect() {
    // A session the server dropped is replaced here, so the next action reconnects.
    std::erase_if(sessions_, [](const auto& p) { return p.use_count() == 1 && !p->healthy(); });
    for (const auto& p : sessions_) {
        if (p.use_count() == 1) return lend(p);
    }
    sessions_.push_back(std::make_shared<pgsession>(where_));
    return lend(sessions_.back());
}

}  // namespace rentora
