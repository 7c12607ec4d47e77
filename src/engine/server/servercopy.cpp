// Many rows into one table of the server through COPY, in its text format.
#include <libpq-fe.h>

#include "data/dberror.h"
#include "engine/server/serverengine.h"
#include "engine/server/serverraise.h"

namespace rentora {

namespace {

// What goes to the server in one write: large enough that the rows travel
// in few packets, small enough to stay the same whatever the shop's size.
constexpr std::size_t chunk = 1u << 18;

// A value as COPY's text format reads it: \N is Null, and a backslash, a tab
// or a line end in a text is written as its escape.
void put(std::string& out, const dbvalue& v) {
    if (std::holds_alternative<std::monostate>(v)) {
        out += "\\N";
    } else if (const auto* n = std::get_if<long long>(&v)) {
        out += std::to_string(*n);
    } else if (const auto* d = std::get_if<double>(&v)) {
        out += std::to_string(*d);
    } else {
        for (const char c : std::get<std::string>(v)) {
            switch (c) {
                case '\\':
                    out += "\\\\";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                default:
                    out += c;
            }
        }
    }
}

}  // namespace

class pgcopy final : public rowsink {
public:
    pgcopy(serverengine& engine, const std::string& table, const std::vector<std::string>& columns)
        : engine_(engine), table_(quoteid(table)), conn_(engine.session().handle()) {
        // Row by row, the triggers would count each director and actor and
        // queue each name as the row goes in; with them off, the commit
        // counts and queues all of them once. Only the tables' owner may
        // turn them off (a migration runs as the owner); anyone else's rows
        // go in with the triggers on.
        dbstmt own(engine,
                   "select pg_catalog.pg_get_userbyid(c.relowner) = current_user from pg_catalog.pg_class c "
                   "where c.oid = pg_catalog.to_regclass(?)",
                   {dbvalue(table_)});
        quiet_ = own.step() && own.view(0) == "t";
        if (quiet_) engine.execute("alter table " + table_ + " disable trigger user");
        std::string names;
        for (const auto& c : columns) names += (names.empty() ? "" : ",") + c;
        engine.session().begin_copy("copy " + table_ + " (" + names + ") from stdin");
        open_ = true;
        buffer_.reserve(chunk + 4096);
    }
    ~pgcopy() override {
        if (!open_) return;
        // Cut off half-way: the server is told the copy failed, so that it
        // keeps none of it and the session is ready for the rollback.
        PQputCopyEnd(conn_, "copy abandoned");
        while (pg_result* res = PQgetResult(conn_)) PQclear(res);
    }
    pgcopy(const pgcopy&) = delete;
    pgcopy& operator=(const pgcopy&) = delete;

    void add(const dbparams& row) override {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) buffer_ += '\t';
            put(buffer_, row[i]);
        }
        buffer_ += '\n';
        if (buffer_.size() >= chunk) send();
    }

    void finish() override {
        send();
        open_ = false;
        if (PQputCopyEnd(conn_, nullptr) != 1) raise_pg(conn_, nullptr, "copy");
        pg_result* res = PQgetResult(conn_);
        const bool ok = res != nullptr && PQresultStatus(res) == PGRES_COMMAND_OK;
        // The answers after the first belong to the same copy: none is left for the next statement.
        pg_result* rest = nullptr;
        while ((rest = PQgetResult(conn_)) != nullptr) PQclear(rest);
        if (!ok) raise_pg(conn_, res, "copy");
        PQclear(res);
        if (!quiet_) return;
        engine_.execute("alter table " + table_ + " enable trigger user");
        engine_.recount_ = true;
    }

private:
    void send() {
        if (buffer_.empty()) return;
        if (PQputCopyData(conn_, buffer_.data(), static_cast<int>(buffer_.size())) != 1) {
            open_ = false;
            raise_pg(conn_, nullptr, "copy");
        }
        buffer_.clear();
    }

    serverengine& engine_;
    std::string table_;
    pg_conn* conn_;
    bool quiet_ = false;  // its triggers are off until the end
    bool open_ = false;
    std::string buffer_;
};

std::unique_ptr<rowsink> serverengine::bulk(const std::string& table, const std::vector<std::string>& columns) {
    return std::make_unique<pgcopy>(*this, table, columns);
}

}  // namespace rentora
