#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "engine/server/servercursor.h"
#include "engine/server/serverindex.h"
#include "engine/server/serversession.h"
#include "engine/server/serversettings.h"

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
    nameindex& names() override { return names_; }
    pgsession& session() const { return *session_; }

private:
    void drain();
    std::shared_ptr<pgsession> session_;
    bool draining_ = false;
    // Rows went in by COPY with the counting triggers off: the commit counts
    // and queues every name once, as a reindex does.
    bool recount_ = false;
    friend class pgcopy;
    serverindex names_{*this};
};

}  // namespace rentora
