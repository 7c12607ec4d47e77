#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/session.h"

namespace rentora {

class dbconn;

// The open stock-take: the discs found on the shelves, one row of 盘点清点 per
// scan, each written at once, so that a cut or a closed screen loses none and
// a count can run over several days. At most one count is open (the one row
// of 盘点); sales, rentals and returns go on during it.
namespace stocktake {

// One film of the catalogue that was counted or should be on the shelf.
struct filmline {
    long long rowid = 0;  // of its row in 影片资料
    std::string number, name;
    std::optional<long long> expected;  // 应有: its 总数; nothing when that is no whole number
    long long counted = 0;              // 已清点
    long long out = 0;                  // discs out on rental now
    // What the counter did to 应有 since the count began, e.g. "销售 -1，归还 +1".
    std::string changes;
    // 已清点 minus 应有; nothing when 应有 is not known.
    std::optional<long long> difference() const;
};

// A scanned code that no film has: listed apart, never dropped.
struct unknowncode {
    std::string code;
    long long scans = 0;
};

struct state {
    bool open = false;
    std::string since;  // YYYY-MM-DDTHH:MM:SS the count began
    std::string by;     // the account that began it
    long long scans = 0;
    std::vector<filmline> films;  // by 影片编号
    std::vector<unknowncode> unknown;
};

// The whole count as it stands, read on `conn` in one go.
state read(dbconn& conn);
state read(store& db);

// One film of the list as it stands now, by its 影片编号; `since` is the
// count's beginning. Nothing when no film has that number.
std::optional<filmline> readfilm(store& db, const std::string& since, const std::string& number);

// Begins a count, or finds the open one; true when it was begun now.
bool start(context& ctx);

enum class scanresult { film, unknown, nocount, empty };
struct scanned {
    scanresult result = scanresult::empty;
    std::string number;  // as stored: the film's own spelling of its number, or the code
    std::string name;    // the film's name
    long long counted = 0;
};
// One disc of the film whose 影片编号 is `code` (blanks at either end dropped).
scanned scan(context& ctx, const std::string& code);
// Takes back the newest scan of `code`; false when it has none.
bool takeback(context& ctx, const std::string& code);
// Drops the open count and its scans; false when none was open.
bool abandon(context& ctx);

struct adjusted {
    bool done = false;
    long long films = 0;  // films whose 总数 changed, each with its journal line
    std::string refusal;  // why nothing changed
};
// Sets 总数 of every counted film to what was found, each change with a
// journal line 盘点调整 (the difference, no money), and closes the count, all
// in one transaction; films not counted stay as they are unless `uncountedzero`.
// Only for a senior account, asked again inside the transaction.
adjusted adjust(context& ctx, bool uncountedzero);

// "+2", "-1", "0".
std::string signedtext(long long n);

}  // namespace stocktake
}  // namespace rentora
