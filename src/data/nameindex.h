#pragma once

#include <functional>
#include <string>
#include <vector>

// What both engines' indexes of names are made of and tell the logic: the
// names indexed, the steps of a rebuild, what the start must do.
namespace rentora::find {

// What the search index covers: a table and the column of names in it.
struct subject {
    const char* table;   // 影片资料 or 客户
    const char* column;  // 影片名称 or 客户姓名
    const char* prefix;  // names the index's own tables: <prefix>检索, <prefix>首字母
};
const std::vector<subject>& subjects();

// The distinct names of a column, with the number of rows holding each: what
// directors and actors are searched in, kept by the file's own triggers.
struct roll {
    const char* list;   // 导演名单 or 演员名单
    const char* table;  // where the names are written
    const char* column;
};
const std::vector<roll>& rolls();

// Told before each step of a rebuild: the steps done, of how many, and what
// the next one does, in the words the start-up window shows.
using rebuildprogress = std::function<void(int done, int total, const std::string& what)>;
// What the start has to do for the index of an open file: nothing, index the
// names another tool queued (more than a second's worth: a long catch-up), or
// build it all (missing, older version, or so many names queued that a
// rebuild costs less). One row read when current.
enum class indexneed { none, catchup, long_catchup, rebuild };

}  // namespace rentora::find
