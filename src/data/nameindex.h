#pragma once

#include <functional>
#include <string>
#include <vector>

#include "find/complete.h"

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

namespace rentora {

// Find as you type, on one connection: each engine keeps its index of names
// its own way and hands this out (dbconn::names), and both rank what they
// find by find::rank_of.
class nameindex {
public:
    virtual ~nameindex() = default;
    // The names of `column` (影片名称, 客户姓名, 名字, 导演 or 演员) that match `text`, best first.
    virtual std::vector<find::pick> picks(const std::string& column, const std::string& text) = 0;
    // Fills the index again from the tables; the caller holds the write transaction.
    virtual void rebuild(const find::rebuildprogress& progress = {}) = 0;
    // What the start must do for names other programs wrote: nothing, catch
    // up with them, or build the index anew. One row read when current.
    virtual find::indexneed need() = 0;
    // Indexes what other programs wrote, in the caller's write transaction;
    // the count of rows it indexed.
    virtual long catch_up(const find::rebuildprogress& progress = {}) = 0;
    // After a pick list could not read the index: marks it to be built again
    // at the next start, where the index can be; true when it is marked.
    virtual bool mark_broken() = 0;
};

}  // namespace rentora
