#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbconn.h"
#include "data/filmrecord.h"
#include "store/gridrows.h"

namespace rentora {

class store;

// The updatable cursor of a link (`myrec`): the rows of one query over one
// table, read one at a time as the caller moves, never all at once.
class recordset {
public:
    bool isopen() const { return open_; }
    bool eof() const;

    // A column of the current row by name; Null is told apart from text.
    std::optional<std::string> get(std::string_view column) const;
    // The same, with Null read as empty text.
    std::string text(std::string_view column) const;
    // Holds a value for the current (or new) row until update().
    void set(std::string_view column, dbvalue value);

    void addnew();  // a new row becomes current; update() stores it
    void update();  // stores the new or changed row; nothing pending does nothing
    void remove();  // deletes the current row at once
    void movenext();
    void movelast();

    const std::vector<std::string>& fields() const { return columns_; }
    // The engine's row id of the current row: what identifies a row whose
    // names may be shared or changed.
    long long rowid() const { return rowid_; }
    // The rows of the query for the result grid, read on demand on a
    // connection of their own, so that they outlive the link; the first
    // slice of them is found at once (every row of a small result).
    gridrows results() const;

private:
    friend class dblink;
    enum class rowstate { none, current, added, deleted };

    void open(std::shared_ptr<dbconn> conn, const std::string& sql, const dbparams& params);
    void close();
    void fetch();
    int index(std::string_view column) const;
    void require_row(const char* what) const;

    std::shared_ptr<dbconn> conn_;
    store* store_ = nullptr;
    std::string table_;
    std::string rest_;  // what follows the table in the caller's query
    std::string sql_;   // the caller's query
    std::string body_;  // "from ... where ..." of it, for the rowid forms
    dbparams params_;
    dbstmt stmt_;
    std::vector<std::string> columns_;
    std::vector<std::optional<std::string>> values_;
    std::vector<std::optional<dbvalue>> pending_;
    long long rowid_ = 0;
    rowstate state_ = rowstate::none;
    bool open_ = false;
    bool exhausted_ = false;
};

// `mycon`: statements without rows on the link's connection.
class connection {
public:
    bool isopen() const { return conn_ != nullptr; }
    int execute(const std::string& sql, const dbparams& params = {});

private:
    friend class dblink;
    std::shared_ptr<dbconn> conn_;
};

// One connection and one cursor, opened for one query and closed again.
// Values always travel as bound parameters.
class dblink {
public:
    explicit dblink(store& s);
    ~dblink();
    dblink(const dblink&) = delete;
    dblink& operator=(const dblink&) = delete;

    // Opens the connection and the cursor on `dbstring`. Fails on a link that
    // is still open. A failed open leaves the link closed again.
    void opendb(const std::string& dbstring, const dbparams& params = {});
    // The same with a query whose words differ between the engines.
    void opendb(const dbsql& dbstring, const dbparams& params = {});
    void closedb();
    bool isopen() const { return mycon.isopen(); }

    // The catalogue's writers: `sele` is "光盘信息" (the film row) or "演员"
    // (its actor rows); any other text does nothing. modi gives false when no
    // film has the record's number, and then writes nothing.
    void add(const std::string& sele, const filmrecord& rec);
    bool modi(const std::string& sele, const filmrecord& rec);

    store& owner() const { return *store_; }

    connection mycon;
    recordset myrec;

private:
    void opendb(const dbsql& words, const dbparams& params, const std::string* same);
    store* store_;
    std::unique_ptr<dblink> inner_;
};

}  // namespace rentora

namespace rentora {

// Closes a link on every way out of an action, the failing ones included.
class dbclose {
public:
    explicit dbclose(dblink& link) : link_(link) {}
    ~dbclose() {
        if (link_.isopen()) link_.closedb();
    }
    dbclose(const dbclose&) = delete;
    dbclose& operator=(const dbclose&) = delete;

private:
    dblink& link_;
};

}  // namespace rentora
