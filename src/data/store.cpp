#include "data/store.h"

#include <openssl/evp.h>
#include <sodium.h>
#include <sqlcipher/sqlite3.h>

#include <array>
#include <chrono>
#include <fstream>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "find/index.h"

namespace rentora {

namespace {

constexpr int kdf_iterations = 64000;  // SQLCipher 3's default for a passphrase
constexpr std::size_t salt_size = 16;

std::string hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 0xf];
    }
    return out;
}

}  // namespace

std::string filesalt(const std::filesystem::path& file) {
    std::string salt(salt_size, '\0');
    std::ifstream in(file, std::ios::binary);
    in.read(salt.data(), static_cast<std::streamsize>(salt.size()));
    if (!in) throw dberror(dberror::kind::notadb, "file too short to be a database: " + file.string());
    return salt;
}

pwcost pwcost::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

pwcost pwcost::minimum() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

store::store(std::filesystem::path folder, std::string password, pwcost cost)
    : folder_(std::move(folder)), password_(std::move(password)), cost_(cost) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
}

store::~store() {
    // Nothing of the password or the keys derived from it stays in freed memory.
    wipekeys();
    sodium_memzero(password_.data(), password_.size());
}

void store::wipekeys() {
    for (auto& [salt, key] : keys_) sodium_memzero(key.data(), key.size());
    keys_.clear();
}

void store::setpassword(std::string password) {
    wipekeys();
    sodium_memzero(password_.data(), password_.size());
    password_ = std::move(password);
}

int store::onbusy(void* self, int count) {
    auto& s = *static_cast<store*>(self);
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
    if (count == 0 && s.givenup_ms_ >= 0 && now - s.givenup_ms_ < s.busy_.quiet_ms) return 0;
    constexpr int step_ms = 10;
    if (static_cast<long long>(count) * step_ms >= s.busy_.wait_ms) {
        ++s.busywaits_;
        s.givenup_ms_ = now;
        return 0;
    }
    sqlite3_sleep(step_ms);
    return 1;
}

std::string store::rawkey(const std::string& salt) {
    if (auto it = keys_.find(salt); it != keys_.end()) return it->second;
    std::array<unsigned char, 32> key{};
    if (PKCS5_PBKDF2_HMAC_SHA1(password_.data(), static_cast<int>(password_.size()),
                               reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                               kdf_iterations, static_cast<int>(key.size()), key.data()) != 1) {
        throw dberror(dberror::kind::engine, "key derivation failed");
    }
    ++derivations_;
    std::string raw = "x'" + hex(key.data(), key.size()) +
                      hex(reinterpret_cast<const unsigned char*>(salt.data()), salt.size()) + "'";
    sodium_memzero(key.data(), key.size());
    return keys_.emplace(salt, std::move(raw)).first->second;
}

void store::adoptkeys(const store& other) {
    if (other.password_ == password_) keys_.insert(other.keys_.begin(), other.keys_.end());
}

std::shared_ptr<dbconn> store::connect() { return connect(file()); }

std::shared_ptr<dbconn> store::connect(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        throw dberror(dberror::kind::missing, "no database file at " + path.string());
    }
    const auto size = std::filesystem::file_size(path, ec);
    std::string head(32, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw dberror(dberror::kind::notwritable, "cannot read " + path.string());
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
    }
    // The shop's old program kept an Access file under the same name.
    if (head.size() >= 19 && (head.compare(4, 15, "Standard Jet DB") == 0 || head.compare(4, 15, "Standard ACE DB") == 0)) {
        throw dberror(dberror::kind::oldfile, "an Access file, not converted yet: " + path.string());
    }
    if (head.size() < salt_size) throw dberror(dberror::kind::notadb, "file too short to be a database: " + path.string());
    const std::string salt = head.substr(0, salt_size);
    // An encrypted file is a whole number of pages and has no plain SQLite header.
    if (ec || size < 512 || size % 512 != 0 || salt.compare(0, 15, "SQLite format 3") == 0) {
        throw dberror(dberror::kind::notadb, "not an encrypted database: " + path.string());
    }
    sqlite3* db = nullptr;
    // Each connection serves one thread, so the engine need not take a mutex
    // on every call made on it (a cell read makes three).
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    auto conn = std::make_shared<dbconn>(db);
    if (rc != SQLITE_OK) raise_engine(db, rc, "open");
    const std::string& key = rawkey(salt);
    if (sqlite3_key(db, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
        raise_engine(db, SQLITE_ERROR, "key");
    }
    sqlite3_busy_handler(db, &store::onbusy, this);
    // A commit ends by removing the journal. Until the folder is synced too, a
    // power cut can bring the journal back, and the next open rolls back a
    // change whose success was already shown. EXTRA syncs the folder after
    // the removal: one more sync per commit.
    conn->execute("PRAGMA synchronous = EXTRA");
    find::attach(db);
    return conn;
}

dbtxn::dbtxn(store& s) : store_(s) {
    if (store_.txn_) {
        done_ = true;  // an inner action joins the transaction that is already running
        return;
    }
    auto conn = store_.connect();
    conn->execute("BEGIN IMMEDIATE");
    store_.txn_ = std::move(conn);
}

dbtxn::~dbtxn() {
    if (done_) return;
    auto conn = std::move(store_.txn_);
    try {
        conn->execute("ROLLBACK");
    } catch (const dberror&) {
        // The connection closes below; the engine undoes the rest from its journal.
    }
}

void dbtxn::commit() {
    if (done_) return;
    done_ = true;
    auto conn = std::move(store_.txn_);
    try {
        conn->execute("COMMIT");
    } catch (const dberror&) {
        try {
            conn->execute("ROLLBACK");
        } catch (const dberror&) {
        }
        throw;
    }
}

}  // namespace rentora
