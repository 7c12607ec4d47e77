#include "shell/splash.h"

#include "data/dbconn.h"
#include "data/dberror.h"
#include "shell/ports.h"
#include "store/migrate.h"
#include "store/schema.h"
#include "store/searchindex.h"
#include "store/store.h"

namespace rentora {

void prepare_store(store& db) {
    try {
        auto conn = db.connect();
        conn->touch();
    } catch (const dberror&) {
        // Missing, busy or not ours: the login finds out again and says so.
    }
}

bool long_start(store& db) {
    if (!db.may_start_long()) return false;
    try {
        if (needs_migration(db)) return true;
        const auto need = search_index_need(db);
        return need == find::indexneed::rebuild || need == find::indexneed::long_catchup;
    } catch (const dberror&) {
        return false;
    }
}

void prepare_database(store& db, const startprogress& progress) {
    const auto tell = [&](int done, int total, const std::string& what) {
        if (progress) progress(done, total, what);
    };
    // A migration reads and writes the whole file in one engine call: its length is not known.
    if (needs_migration(db)) tell(0, 0, "正在把数据库转换为新的加密格式");
    // A file from before the journal gets it at this first open.
    upgrade_database(db);
    // A write by another tool left the name index behind.
    refresh_search_index(db, nullptr, [&](int done, int total, const std::string& what) { tell(done, total, what); });
}

std::string second_copy_text(bool first_preparing) {
    if (!first_preparing) return {};
    return "另一个 Rentora 正在准备数据库，请等它打开登录窗口后再使用它，不必再次启动！！！";
}

void loaddesk::start(std::function<void()> done, std::function<void()> prepare) {
    counter_ = 0;
    done_ = std::move(done);
    prepare_ = std::move(prepare);
    timer_.start(1000, [this] { tick(); });
}

void loaddesk::tick() {
    ++counter_;
    if (counter_ == 1 && prepare_) {
        auto prepare = std::move(prepare_);
        prepare_ = nullptr;
        prepare();
    }
    if (counter_ == 3) {
        timer_.stop();
        if (done_) done_();
    }
}

}  // namespace rentora
