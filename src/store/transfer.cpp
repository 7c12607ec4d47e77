#include "store/transfer.h"

#include "data/dbconn.h"
#include "data/dberror.h"
#include "store/schema.h"
#include "store/store.h"

namespace rentora {

namespace {

void copy_tables(dbconn& reader, store& to, const std::function<void(const std::string&, long long)>& progress);

// Runs `copy` inside one consistent read of `from`, which ends with it either way.
void inoneread(store& from, const std::function<void(dbconn&)>& copy) {
    auto reader = from.connect();
    reader->beginread();
    try {
        copy(*reader);
    } catch (...) {
        try {
            reader->rollback();
        } catch (const dberror&) {
        }
        throw;
    }
    // It wrote nothing: the read ends as a rollback does.
    reader->rollback();
}

}  // namespace

void copy_all_tables(store& from, store& to, const std::function<void(const std::string&, long long)>& progress) {
    inoneread(from, [&](dbconn& reader) { copy_tables(reader, to, progress); });
}

namespace {

void copy_tables(dbconn& reader, store& to, const std::function<void(const std::string&, long long)>& progress) {
    dbtxn txn(to);
    copy_rows(reader, *to.transaction_connection(), progress);
    txn.commit();
}

}  // namespace

void copy_rows(dbconn& reader, dbconn& writer, const std::function<void(const std::string&, long long)>& progress) {
    for (const auto& t : schema_tables()) {
        writer.execute("delete from " + quoteid(t.name));
        // An older file may lack a table that later versions added; it copies as empty.
        if (!reader.hastable(t.name)) continue;
        std::string names;
        std::vector<std::string> columns = {"rowid"};
        for (const auto& c : t.columns) {
            names += "," + quoteid(c.name);
            columns.push_back(quoteid(c.name));
        }
        // Each row keeps its rowid: the order rows were added in, and the
        // account row a session names, are the same on both sides.
        dbstmt rows(reader, "select rowid" + names + " from " + quoteid(t.name) + " order by rowid");
        const auto sink = writer.bulk(t.name, columns);
        long long n = 0;
        dbparams values(t.columns.size() + 1);
        while (rows.step()) {
            values[0] = rows.integer(0);
            const auto where = [&] {
                return "表 " + t.name + " 中 rowid 为 " + std::to_string(rows.integer(0)) + " 的行";
            };
            for (std::size_t i = 0; i < t.columns.size(); ++i) {
                const int at = static_cast<int>(i) + 1;
                if (rows.null(at))
                    values[i + 1] = std::monostate();
                else if (t.columns[i].number)
                    values[i + 1] = rows.integer(at);
                else
                    values[i + 1] = std::string(rows.view(at));
                if (!std::holds_alternative<std::string>(values[i + 1])) continue;
                // A text the writer cannot keep as it is would be cut or the
                // copy stopped without a word of where. It is named instead,
                // and nothing is copied.
                if (const char* why = writer.unkept(std::get<std::string>(values[i + 1]))) {
                    throw dberror(dberror::kind::engine,
                                  where() + "的 " + t.columns[i].name + " " + why + "，服务器无法保存；请先改正这个值");
                }
            }
            try {
                sink->add(values);
            } catch (const dberror& e) {
                throw dberror(e.what_kind(), where() + "：" + e.what(), e.code());
            }
            if (progress && ++n % 1000 == 0) progress(t.name, n);
        }
        try {
            sink->finish();
        } catch (const dberror& e) {
            throw dberror(e.what_kind(), "表 " + t.name + "：" + e.what(), e.code());
        }
        writer.rowids_copied(t.name);
        if (progress) progress(t.name, n);
    }
}

void snapshot_to_file(store& from, const std::filesystem::path& file, const std::string& password,
                      const std::function<void(const std::string&, long long)>& progress) {
    inoneread(from, [&](dbconn& reader) {
        build_database(file, password, [&](dbconn& writer) { copy_rows(reader, writer, progress); });
    });
}

long long count_rows(store& s) {
    auto conn = s.connect();
    long long n = 0;
    for (const auto& t : schema_tables()) {
        dbstmt q(*conn, "select count(*) from " + quoteid(t.name));
        if (q.step()) n += q.integer(0);
    }
    return n;
}

bool holds_no_data(store& s) {
    auto conn = s.connect();
    for (const auto& t : schema_tables()) {
        if (t.name == "自定义") continue;
        dbstmt q(*conn, "select count(*) from " + quoteid(t.name));
        if (q.step() && q.integer(0) > 0) return false;
    }
    return true;
}

}  // namespace rentora
