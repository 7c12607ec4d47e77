// Every statement the program's sources spell out whole is prepared by the
// engine that gets it, the file's and the server's, and the forms the data
// layer builds for each table are run on both: a statement one engine does
// not know fails here, not at a counter.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/dblink.h"
#include "data/gridrows.h"
#include "data/pgschema.h"
#include "data/schema.h"
#include "data/store.h"
#include "serverdb.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;

namespace {

enum class engines { both, file, server };

struct statement {
    std::string where;  // file:line
    std::string sql;
    engines on;
};

// The engine a source file's statements are for: the file's own index, its
// migration, its demo shop and its import, or the server's own schema,
// index of names and backup.
engines engines_of(const std::string& path) {
    for (const char* p : {"src/find/", "src/data/fileengine.", "src/data/migrate.", "src/data/demo.",
                          "src/data/schema.cpp", "src/import/", "src/shell/restorecheck."}) {
        if (path.find(p) != std::string::npos) return engines::file;
    }
    for (const char* p :
         {"src/data/serverengine.", "src/data/serversession.", "src/data/serverpipeline.", "src/data/servercopy.",
          "src/data/pgschema.", "src/data/pgroles.", "src/data/serverfind.", "src/shell/serverbackup."}) {
        if (path.find(p) != std::string::npos) return engines::server;
    }
    return engines::both;
}

// Statements of a file of both engines that run on one only, each with its why.
const struct {
    const char* sql;
    engines on;
} only[] = {
    {"update 检索状态 set 版本 = 0", engines::file},  // the file's index is marked for a rebuild
};

struct token {
    bool text;
    std::string value;
    int line;
};

// The string literals of a C++ source (adjacent ones joined) and the
// punctuation between them; comments and character literals left out.
std::vector<token> tokens(const std::string& s) {
    std::vector<token> out;
    int line = 1;
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\n') ++line;
        if (s.compare(i, 2, "//") == 0) {
            i = s.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (s.compare(i, 2, "/*") == 0) {
            const std::size_t end = s.find("*/", i + 2);
            for (std::size_t k = i; k < end && k < s.size(); ++k) line += s[k] == '\n';
            i = end == std::string::npos ? s.size() : end + 2;
            continue;
        }
        if (c == '\'') {
            i += s[i + 1] == '\\' ? 4 : 3;
            continue;
        }
        std::string value;
        const int at = line;
        if (s.compare(i, 3, "R\"(") == 0) {
            const std::size_t end = s.find(")\"", i + 3);
            value = s.substr(i + 3, end - i - 3);
            for (char k : value) line += k == '\n';
            i = end + 2;
        } else if (c == '"') {
            for (++i; i < s.size() && s[i] != '"'; ++i) {
                if (s[i] == '\\') ++i;
                value += s[i];
            }
            ++i;
        } else {
            if (!std::isspace(static_cast<unsigned char>(c))) out.push_back({false, std::string(1, c), line});
            ++i;
            continue;
        }
        if (!out.empty() && out.back().text)
            out.back().value += value;
        else
            out.push_back({true, value, at});
    }
    return out;
}

bool is_dml(const std::string& sql) {
    std::string head;
    for (char c : sql.substr(0, 7)) head += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : {"select ", "insert ", "update ", "delete ", "with "}) {
        if (head.starts_with(w)) return true;
    }
    return false;
}

// The whole statements of the sources: no part of an expression that adds
// to them. A pair of a dbsql gives the file's words, then the server's.
std::vector<statement> statements() {
    std::vector<statement> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RENTORA_SOURCES)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(".cpp") && !path.ends_with(".h")) continue;
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        const auto t = tokens(all.str());
        const std::string name = path.substr(path.find("src/"));
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (!t[i].text) continue;
            const auto punct = [&](std::size_t k, const char* p) {
                return k < t.size() && !t[k].text && t[k].value == p;
            };
            const bool joined =
                (i > 0 && punct(i - 1, "+")) || punct(i + 1, "+") || (punct(i + 1, ")") && punct(i + 2, "+"));
            const std::string& sql = t[i].value;
            if (joined || !is_dml(sql) || sql.back() == ' ') continue;
            engines on = engines_of(name);
            // {"file's words", "server's words"}: a dbsql.
            if (i > 0 && punct(i - 1, "{") && punct(i + 1, ",") && i + 2 < t.size() && t[i + 2].text &&
                punct(i + 3, "}"))
                on = engines::file;
            else if (i > 1 && punct(i - 1, ",") && t[i - 2].text && i > 2 && punct(i - 3, "{") && punct(i + 1, "}"))
                on = engines::server;
            for (const auto& o : only) {
                if (sql == o.sql) on = o.on;
            }
            out.push_back({name + ":" + std::to_string(t[i].line), sql, on});
        }
    }
    return out;
}

int marks(const std::string& sql) {
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            ++n;
        }
    }
    return n;
}

void prepare_all(store& s, engines engine, const std::vector<statement>& all, const char* name) {
    auto conn = s.connect();
    int checked = 0;
    for (const auto& st : all) {
        if (st.on != engines::both && st.on != engine) continue;
        try {
            if (st.sql.starts_with("select * from ")) {
                // The link's own form: it reads the table through the engine.
                dblink link(s);
                link.opendb(st.sql, dbparams(static_cast<std::size_t>(marks(st.sql))));
                link.closedb();
            } else {
                conn->check(st.sql);
            }
            ++checked;
        } catch (const dberror& e) {
            ADD_FAILURE() << name << " cannot take " << st.where << ": " << st.sql << "\n" << e.what();
        }
    }
    EXPECT_GT(checked, 50) << name;
}

// The tables the file's own work makes for the length of one transaction
// (the index's catch-up keeps the old names there): made once in the test's
// file, so that the statements that use them can be prepared. Those of the
// file's index, made by its build, are there already.
void make_work_tables(store& s) {
    auto conn = s.connect();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(RENTORA_SOURCES)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(".cpp") || path.ends_with("schema.cpp") || engines_of(path) != engines::file) continue;
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        for (const auto& t : tokens(all.str())) {
            // Whole statements only: a part that code adds to ends elsewhere.
            if (!t.text || !t.value.starts_with("create table ") || !t.value.ends_with(")") ||
                conn->hastable(t.value.substr(13, t.value.find(' ', 13) - 13)))
                continue;
            conn->execute(t.value);
        }
    }
}

// What the link, the grid's rows and the copy between engines build for each
// table, run on one engine: every read, and every write in a transaction
// that is left without its commit.
void table_forms(store& s, const char* name) {
    for (const auto& t : schema_tables()) {
        SCOPED_TRACE(std::string(name) + " " + t.name);
        dblink link(s);
        dbclose closer(link);
        link.opendb("select * from " + t.name);
        link.myrec.movelast();
        EXPECT_NO_THROW(link.myrec.results());
        dbtxn txn(s);
        dblink writer(s);
        dbclose wcloser(writer);
        writer.opendb("select * from " + t.name);
        writer.myrec.addnew();
        writer.myrec.update();
        for (const auto& c : t.columns) {
            writer.myrec.set(c.name, c.number ? dbvalue(7LL) : dbvalue(std::string("7")));
        }
        writer.myrec.update();
        writer.myrec.remove();
        writer.closedb();
        auto conn = s.transaction_connection();
        EXPECT_TRUE(conn->hastable(t.name));
        conn->rowids_copied(t.name);
    }
}

TEST(statements, every_statement_of_the_program_is_known_to_the_engine_that_gets_it) {
    const auto all = statements();
    ASSERT_GT(all.size(), 80u) << "the sources were not read from " << RENTORA_SOURCES;
    tempfolder folder;
    store file(folder.path(), "jq", pwcost::minimum());
    create_database(file);
    make_work_tables(file);
    prepare_all(file, engines::file, all, "file");
    table_forms(file, "file");
    auto where = rentora::testing::fresh_server_database();
    if (!where) GTEST_SKIP() << "no throwaway server";
    store server(folder.path(), "jq", pwcost::minimum());
    server.useserver(*where);
    create_server_schema(server);
    prepare_all(server, engines::server, all, "server");
    table_forms(server, "server");
}

}  // namespace
