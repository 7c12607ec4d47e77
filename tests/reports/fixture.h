#pragma once

#include <string>
#include <vector>

#include "data/dbconn.h"
#include "testdb.h"

namespace rentora::testing {

// A file as it was before the journal: the table and the indexes added since
// are dropped again, with everything else kept.
inline void makeolder(testdb& t) {
    t.exec("drop table 交易记录");
    t.exec("drop table 撤销记录");
    t.exec("drop table 柜台记录");
    for (const char* index : {"客户日志_借盘", "影片资料_总数"}) t.exec("drop index " + quoteid(index));
}

// The names of the journal's objects and of the added indexes that the file holds.
inline std::vector<std::string> additions_in(testdb& t) {
    return t.rows(
        "select name from sqlite_master where name in ('交易记录', '交易记录_收入', '交易记录_出租', "
        "'交易记录_排行', '客户日志_借盘', '影片资料_总数') order by name");
}

// One line of the journal, as the counter writes it.
inline void line(testdb& t, const std::string& when, const std::string& kind, const std::string& number,
                 const std::string& name, const std::string& customer, dbvalue charged,
                 const std::string& dateout = {}) {
    t.exec(
        "insert into 交易记录 (交易时间, 交易类型, 影片编号, 影片名称, 客户姓名, 金额, 管理员, 借盘时期) values (?, ?, "
        "?, ?, ?, ?, '店长', ?)",
        {dbvalue(when), dbvalue(kind), dbvalue(number), dbvalue(name), dbvalue(customer), std::move(charged),
         dateout.empty() ? dbvalue() : dbvalue(dateout)});
}

}  // namespace rentora::testing
