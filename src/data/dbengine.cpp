#include "data/dbengine.h"

#include <sodium.h>

#include <chrono>
#include <thread>

#include "data/dberror.h"
#include "data/fileengine.h"
#include "data/pageone.h"
#include "data/serverengine.h"

namespace rentora {

fileopener::fileopener(std::filesystem::path main, const std::string& password)
    : main_(std::move(main)), password_(password) {}

fileopener::~fileopener() { wipekeys(); }

void fileopener::wipekeys() {
    for (auto& [salt, key] : keys_) sodium_memzero(key.data(), key.size());
    keys_.clear();
}

int fileopener::onbusy(void* self, int count) {
    auto& s = *static_cast<fileopener*>(self);
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (count == 0 && s.givenup_ms_ >= 0 && now - s.givenup_ms_ < s.busy_.quiet_ms) return 0;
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
    if (auto it = keys_.find(slot); it != keys_.end()) return it->second;
    std::string raw = derive_rawkey(password_, salt, format);
    ++derivations_;
    return keys_.emplace(slot, std::move(raw)).first->second;
}

void fileopener::adoptkeys(const fileopener& other) {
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
        if (p.use_count() == 1) return std::make_shared<serverengine>(p);
    }
    sessions_.push_back(std::make_shared<pgsession>(where_));
    return std::make_shared<serverengine>(sessions_.back());
}

}  // namespace rentora
