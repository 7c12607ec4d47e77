/*
 * Builds the default bulk insert. bulk() writes one insert statement with a mark per column, and
 * the sink it returns runs that statement once per row.
 */
#include "data/dbconn.h"

namespace rentora {

namespace {

class insertsink final : public rowsink {
public:
    insertsink(dbconn& conn, const std::string& sql) : insert_(conn, sql) {}
    void add(const dbparams& row) override {
        // rebind() also takes the cursor back to its start, so the one prepared statement serves
        // every row.
        insert_.rebind(row);
        insert_.step();
    }
    // Nothing is held back to flush: add() has already run each insert.
    void finish() override {}

private:
    dbstmt insert_;
};

}  // namespace

std::unique_ptr<rowsink> dbconn::bulk(const std::string& table, const std::vector<std::string>& columns) {
    std::string names, marks;
    for (const auto& c : columns) {
        names += (names.empty() ? "" : ",") + c;
        // Two columns a and b give the names "a,b" and the marks "?,?".
        marks += marks.empty() ? "?" : ",?";
    }
    return std::make_unique<insertsink>(*this,
                                        "insert into " + quoteid(table) + " (" + names + ") values (" + marks + ")");
}

std::string quoteid(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        // The name a"b comes out as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace rentora
