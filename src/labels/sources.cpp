/*
 * Reads the numbers and names of films or members as label items. Both entry points open a
 * `reading` first, take their statement from `sqlof` by kind and turn numbered rows into items
 * with `itemof`. The statements are declared after the `reading`, so they are destroyed before it
 * rolls back.
 */
#include "labels/sources.h"

#include "data/dbconn.h"
#include "store/store.h"

namespace rentora {

namespace {

struct labelsql {
    const char* one;
    const char* all;
    const char* numberless;
};

// A comparison with null is never true, so `<> ''` drops null numbers too: a row falls under
// either `all` or `numberless`, not both.
labelsql sqlof(labelkind kind) {
    if (kind == labelkind::films)
        return {"select 影片编号, 影片名称 from 影片资料 where 影片编号 = ?",
                "select 影片编号, 影片名称 from 影片资料 where 影片编号 <> '' order by 影片编号",
                "select 影片名称 from 影片资料 where 影片编号 is null or 影片编号 = '' order by rowid"};
    return {"select 客户号, 客户姓名 from 客户 where 客户号 = ?",
            "select 客户号, 客户姓名 from 客户 where 客户号 <> '' order by 客户号",
            "select 客户姓名 from 客户 where 客户号 is null or 客户号 = '' order by rowid"};
}

// One moment of the data for all the rows, so that a print of every film does
// not mix two states of the catalogue.
class reading {
public:
    explicit reading(store& s) : conn_(s.connect()) { conn_->beginread(); }
    // An exception leaving a destructor would end the process, so a dberror from the rollback
    // stops here.
    ~reading() {
        try {
            conn_->rollback();
        } catch (const dberror&) {
            // Nothing was written; the connection's end ends the read.
        }
    }
    reading(const reading&) = delete;
    reading& operator=(const reading&) = delete;
    dbconn& conn() { return *conn_; }

private:
    std::shared_ptr<dbconn> conn_;
};

labelitem itemof(const dbstmt& q) { return {q.get(0).value_or(""), q.get(1).value_or("")}; }

}  // namespace

std::vector<labelitem> labelsof(store& s, labelkind kind, const std::vector<std::string>& numbers,
                                std::vector<std::string>& missing) {
    reading r(s);
    std::vector<labelitem> out;
    // Prepared once with an empty number, which the loop replaces before the first step.
    dbstmt q(r.conn(), sqlof(kind).one, {dbvalue(std::string())});
    for (const auto& n : numbers) {
        q.rebind({dbvalue(n)});
        if (q.step())
            out.push_back(itemof(q));
        else
            missing.push_back(n);
    }
    return out;
}

std::vector<labelitem> everylabel(store& s, labelkind kind, std::vector<std::string>* numberless) {
    reading r(s);
    std::vector<labelitem> out;
    for (dbstmt q(r.conn(), sqlof(kind).all); q.step();) out.push_back(itemof(q));
    if (numberless != nullptr) {
        for (dbstmt q(r.conn(), sqlof(kind).numberless); q.step();) numberless->push_back(q.get(0).value_or(""));
    }
    return out;
}

}  // namespace rentora
