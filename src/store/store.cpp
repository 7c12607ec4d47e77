#include "store/store.h"

#include <sodium.h>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/file/pageone.h"
#include "engine/server/serverengine.h"

namespace rentora {

std::string filesalt(const std::filesystem::path& file) {
    std::string salt = read_head(file, salt_size);
    if (salt.size() != salt_size)
        throw dberror(dberror::kind::notadb, "file too short to be a database: " + file.string());
    return salt;
}

pwcost pwcost::interactive() { return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE}; }

pwcost pwcost::minimum() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

store::store(std::filesystem::path folder, std::string password, pwcost cost)
    : folder_(std::move(folder)), password_(std::move(password)), cost_(cost), files_(file(), password_) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium failed to start");
}

store::~store() {
    // Nothing of the password or the keys derived from it stays in freed memory.
    files_.wipekeys();
    sodium_memzero(password_.data(), password_.size());
}

void store::setpassword(std::string password) {
    files_.wipekeys();
    sodium_memzero(password_.data(), password_.size());
    password_ = std::move(password);
}

std::shared_ptr<void> store::hold_autobackup() {
    if (const serversettings* where = server()) return hold_server_backup(*where);
    return std::make_shared<int>(0);
}

bool store::awaits_data() const {
    std::error_code ec;
    return server() == nullptr && !std::filesystem::exists(file(), ec);
}

std::unique_ptr<store> store::twin() const {
    auto other = std::make_unique<store>(folder_, password_, cost_);
    other->adoptkeys(*this);
    if (const serversettings* where = server()) other->useserver(*where);
    return other;
}

void store::useserver(serversettings where) {
    // A fresh pool: no session of the server chosen before is taken again.
    server_ = std::make_unique<serverpool>(std::move(where));
    engine_ = server_.get();
}

dbtxn::dbtxn(store& s, writescope scope) : store_(s) {
    if (store_.txn_) {
        done_ = true;  // an inner action joins the transaction that is already running
        return;
    }
    auto conn = store_.connect();
    conn->beginwrite(scope);
    store_.txn_ = std::move(conn);
}

dbtxn::~dbtxn() {
    if (done_) return;
    auto conn = std::move(store_.txn_);
    try {
        conn->rollback();
    } catch (const dberror&) {
        // The connection closes below; the engine undoes the rest from its journal.
    }
}

void dbtxn::commit() {
    if (done_) return;
    done_ = true;
    auto conn = std::move(store_.txn_);
    try {
        conn->commit();
    } catch (const dberror&) {
        try {
            conn->rollback();
        } catch (const dberror&) {
        }
        throw;
    }
}

}  // namespace rentora
