#include "engine/file/filecheck.h"

#include <algorithm>

#include "data/tables.h"
#include "engine/file/fileengine.h"
#include "engine/file/index.h"

namespace rentora {

namespace {

// One object of a file's schema, as sqlite_master lists it.
struct schemaobject {
    std::string type, name, table, sql;
};

std::string squeezed(const std::string& sql) {
    std::string out;
    bool blank = false;
    for (char c : sql) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::vector<schemaobject> objects(dbconn& db) {
    std::vector<schemaobject> out;
    dbstmt q(db, "select type, name, tbl_name, sql from sqlite_master");
    while (q.step()) {
        out.push_back(
            {q.get(0).value_or(""), q.get(1).value_or(""), q.get(2).value_or(""), squeezed(q.get(3).value_or(""))});
    }
    return out;
}

// What the statements above make, read back from a scratch database in
// memory: the one description that the check of a foreign file compares with,
// so that whatever is added to the statements is known to the check too.
const std::vector<schemaobject>& reference() {
    static const std::vector<schemaobject> made = [] {
        auto conn = fileengine::scratch();
        for (const auto& statement : schema_statements()) conn->execute(statement);
        for (const auto& statement : find::index_ddl()) conn->execute(statement);
        auto out = objects(*conn);
        // A file whose index the previous version made is the shop's own until its next start rebuilds it.
        auto older = fileengine::scratch();
        for (const auto& statement : schema_statements()) older->execute(statement);
        for (const auto& statement : find::older_index_ddl()) older->execute(statement);
        for (auto& o : objects(*older)) out.push_back(std::move(o));
        return out;
    }();
    return made;
}

bool basetable(const std::string& name) { return find_table(name) != nullptr; }

}  // namespace

bool check_schema(dbconn& conn, std::string* why, bool* foreign) {
    if (foreign) *foreign = false;
    const auto& known = reference();
    const auto found = objects(conn);
    for (const auto& t : schema_tables()) {
        if (t.added) continue;  // an older file lacks it until its first open by the program
        const bool there = std::any_of(found.begin(), found.end(),
                                       [&](const schemaobject& o) { return o.type == "table" && o.name == t.name; });
        if (!there) {
            if (why) *why = "数据库中缺少表“" + t.name + "”，或它的列不对！！！";
            return false;
        }
    }
    for (const auto& o : found) {
        const auto same = std::find_if(known.begin(), known.end(), [&](const schemaobject& k) {
            return k.type == o.type && k.name == o.name && k.table == o.table && k.sql == o.sql;
        });
        if (same != known.end()) continue;
        const bool ours = o.type == "table" && basetable(o.name);
        if (foreign) *foreign = !ours;
        if (why) {
            if (ours)
                *why = "数据库中缺少表“" + o.name + "”，或它的列不对！！！";
            else
                *why = "数据库中有本系统没有的内容（" + o.type + " " + o.name + "）！！！";
        }
        return false;
    }
    return true;
}

std::vector<std::string> integrity_problems(dbconn& conn) {
    std::vector<std::string> out;
    dbstmt check(conn, "pragma integrity_check");
    while (check.step()) {
        const std::string line = check.get(0).value_or("");
        // The engine also compares each full-text index with the names it reads
        // them from (or cannot, on a connection without the index's functions);
        // the tables under the index are checked as every table is.
        const auto about_index = [&line](const char* what) {
            return line.starts_with(std::string(what) + "FTS4 table main.") ||
                   line.starts_with(std::string(what) + "FTS5 table main.");
        };
        if (line == "ok" || about_index("malformed inverted index for ") ||
            about_index("unable to validate the inverted index for ")) {
            continue;
        }
        out.push_back(line);
    }
    return out;
}

std::vector<const addition*> missing_additions(dbconn& conn) {
    std::vector<const addition*> out;
    for (const auto& a : schema_additions()) {
        dbstmt q(conn, "select 1 from sqlite_master where type = ? and name = ?",
                 {dbvalue(std::string(a.kind)), dbvalue(std::string(a.name))});
        if (!q.step()) out.push_back(&a);
    }
    return out;
}

}  // namespace rentora
