#include "engine/server/serverengine.h"

#include <libpq-fe.h>

#include "data/dberror.h"
#include "data/tables.h"
#include "data/utf8.h"
#include "engine/server/pgschema.h"
#include "engine/server/serverfind.h"

namespace rentora {

namespace {

std::string column_list(const table& t) {
    std::string out;
    for (const auto& c : t.columns) out += (out.empty() ? "" : ",") + quoteid(c.name);
    return out;
}

}  // namespace

std::unique_ptr<dbcursor> serverengine::prepare(const std::string& sql, const dbparams& params) {
    return std::make_unique<pgcursor>(*session_, session_->translated(sql), params);
}

int serverengine::execute(const std::string& sql, const dbparams& params) {
    const int changed = session_->execute(sql, params);
    if (changed > 0 && !session_->intransaction()) drain();
    return changed;
}

void serverengine::send(const std::string& sql, const dbparams& params) {
    if (session_->transaction() == pgtxn::counter) return session_->defer(sql, params);
    execute(sql, params);
}

// A change outside a transaction is its own commit: the names it wrote get
// their initials at once, in a transaction of their own that takes the whole
// queue, since its own part is already committed.
void serverengine::drain() {
    if (draining_) return;
    draining_ = true;
    try {
        session_->beginwrite(writescope::shop);
        drain_name_queue(*this);
        session_->commit();
    } catch (...) {
        draining_ = false;
        try {
            session_->rollback();
        } catch (const dberror&) {
        }
        throw;
    }
    draining_ = false;
}

long long serverengine::insert(const std::string& sql, const dbparams& params) {
    const long long row = session_->insert(sql, params);
    if (!session_->intransaction()) drain();
    return row;
}

std::string serverengine::columnlist(const std::string& table) const {
    const struct table* t = find_table(table);
    if (t == nullptr) throw dberror(dberror::kind::misuse, "not a table of the program: " + table);
    return column_list(*t);
}

// The rows come a page at a time, in rowid order, each page larger than the
// one before: the key column after the table's own is the cursor's.
std::unique_ptr<dbcursor> serverengine::tablerows(const std::string& table, const std::string& rest,
                                                  const dbparams& params) {
    pgstatement st = pg_translate("select rowid, " + columnlist(table) + ", rowid as _k from " + table + rest);
    st.paged = "select * from (" + st.sql + ") q where q._k > $" + std::to_string(st.values + 1) +
               " order by q._k limit $" + std::to_string(st.values + 2);
    st.sql += " order by rowid";
    return std::make_unique<pgcursor>(*session_, std::move(st), params);
}

void serverengine::commit() {
    const std::string action = session_->action();
    try {
        if (session_->transaction() == pgtxn::counter) {
            // A counter action queues no names (it changes none): whether it
            // did is asked with its COMMIT, in the same round trip, and the
            // names it did queue get their initials just after, in a
            // transaction of their own.
            const std::string queued = session_->commit_after(server_own_queue());
            if (queued.empty()) return;
            try {
                session_->beginwrite(writescope::shop);
                drain_names_of(*this, queued);
                session_->commit();
            } catch (const dberror&) {
                // The action is kept: its names stay queued for the next
                // start's catch-up, which takes the whole queue.
                try {
                    session_->rollback();
                } catch (const dberror&) {
                }
            }
            return;
        }
        // The initials of the names this transaction wrote are filled here,
        // in it, as the file's triggers do at each write; only its own, so
        // that counters writing at once never take each other's part of the queue.
        if (recount_) {
            recount_ = false;
            recount_and_refill(*this);
        }
        drain_own_names(*this);
        session_->commit();
    } catch (const dberror& e) {
        // The connection went while the commit was on its way: the server may
        // have kept the action and its answer been lost. A new session looks
        // for the action's journal line; found, the action is done, once.
        if (action.empty() || e.what_kind() != dberror::kind::server || !session_->kept(action)) throw;
    }
}

void serverengine::touch() { dbstmt(*this, "select 1").step(); }

bool serverengine::hastable(const std::string& name) { return server_has(*this, "table", name); }

// The server keeps neither a NUL nor bytes that are no UTF-8.
const char* serverengine::unkept(const std::string& text) const {
    if (text.find('\0') != std::string::npos) return "含有 NUL 字符";
    if (!isutf8(text)) return "不是有效的 UTF-8 文字";
    return nullptr;
}

void serverengine::rowids_copied(const std::string& table) {
    execute(
        "select setval(pg_get_serial_sequence(?, 'rowid'), coalesce(max(rowid), 0) + 1, false) from " + quoteid(table),
        {dbvalue(quoteid(table))});
}

}  // namespace rentora
