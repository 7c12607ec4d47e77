#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/servercursor.h"
#include "data/serversession.h"
#include "data/serversettings.h"

namespace rentora {

// A connection to the shop's server: one session of the store's, while this
// connection holds it.
class serverengine final : public dbconn {
public:
    explicit serverengine(std::shared_ptr<pgsession> session) : session_(std::move(session)) {}

    std::unique_ptr<dbcursor> prepare(const std::string& sql, const dbparams& params) override;
    int execute(const std::string& sql, const dbparams& params = {}) override;
    void send(const std::string& sql, const dbparams& params = {}) override;
    void check(const std::string& sql) override { session_->check(sql); }
    long long insert(const std::string& sql, const dbparams& params) override;
    const char* words(const dbsql& statement) const override { return statement.server; }
    std::string columnlist(const std::string& table) const override;
    std::unique_ptr<dbcursor> tablerows(const std::string& table, const std::string& rest,
                                        const dbparams& params) override;
    void beginwrite(writescope scope = writescope::shop) override {
        recount_ = false;
        session_->beginwrite(scope);
    }
    void beginread() override { session_->beginread(); }
    void commit() override;
    void rollback() override { session_->rollback(); }
    void touch() override;
    bool hastable(const std::string& name) override;
    const char* unkept(const std::string& text) const override;
    void rowids_copied(const std::string& table) override;
    // Through COPY: the rows stream to the server in large writes, not one statement each.
    std::unique_ptr<rowsink> bulk(const std::string& table, const std::vector<std::string>& columns) override;
    std::vector<find::pick> pick(const std::string& column, const std::string& text) override;
    void reindex(const find::rebuildprogress& progress = {}) override;
    // Names another program wrote wait in the server's own queue, emptied by the commit of the transaction that filled
    // it.
    find::indexneed index_need() override { return find::indexneed::catchup; }
    long catch_up_index(const find::rebuildprogress& progress = {}) override;
    // The server's index is read through its own indexes, which it keeps sound itself.
    bool mark_index_broken() override { return false; }
    pgsession& session() const { return *session_; }

private:
    void drain();
    std::shared_ptr<pgsession> session_;
    bool draining_ = false;
    // Rows went in by COPY with the counting triggers off: the commit counts
    // and queues every name once, as a reindex does.
    bool recount_ = false;
    friend class pgcopy;
};

}  // namespace rentora
