#include "engine/file/complete.h"

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "base/dberror.h"
#include "engine/file/fileengine.h"
#include "find/keys.h"
#include "find/pinyin.h"

namespace rentora::find {

namespace {

// Greater than any character a name can hold after the text typed: the end
// of the range of names that start with it.
const std::string past_all = "\xf4\x8f\xbf\xbf";

// A statement of the search through the engine's own cursor, its values all
// texts; a Null column reads as empty text.
class query {
public:
    query(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts)
        : cursor_(engine_cursor(db, sql, dbparams(texts.begin(), texts.end()))) {}

    bool step() { return cursor_->step(); }
    std::string text(int c) const { return std::string(cursor_->view(c)); }
    long long integer(int c) const { return cursor_->integer(c); }
    bool null(int c) const { return cursor_->null(c); }

private:
    std::unique_ptr<dbcursor> cursor_;
};

// A searched table: the names, and the columns that tell two rows apart.
struct source {
    const char* table;
    const char* prefix;
    const char* name;
    const char* detail;  // over the row f
    // The columns the detail is made of, joined by a full-width space: what
    // the first rows read, of which only the few shown need their detail.
    const char* parts;
};

// The detail of the row q stands on from its columns `from` on, as the
// source's detail makes it (a Null reads as nothing).
std::string detail_of(const query& q, const source& s, int from) {
    if (*s.parts == '\0') return {};
    std::string out = q.text(from);
    for (const char* c = s.parts; *c != '\0'; ++c) {
        if (*c == ',') out += "　" + q.text(++from);
    }
    return out;
}

// The spellings the index keeps beside a row, when they are of the name it
// holds now; else worked out from the name (a row another tool wrote).
std::string spelled(const std::string& name, bool kept, long long check, std::string line) {
    return kept && check == name_check(name) ? line : spelling_line(name);
}

// The columns a query reads after the row's own for the rule's check of
// initials: the spellings kept beside it.
const char* const spelling_columns = ", w.验, w.拼写";
std::string spelling_join(const std::string& prefix) { return " left join " + prefix + "拼写 w on w.行号 = f.rowid"; }

// The rank of the row q stands on: its columns 3 and 4 are the spellings'
// when the text is initials.
rank ranked(const query& q, const std::string& name, std::string_view text, bool letters) {
    if (!letters) return rank_of(name, text);
    return rank_with(name, spelled(name, !q.null(3), q.integer(3), q.text(4)), text);
}

void collect(query& q, rank wanted, std::string_view text, bool letters, int limit, std::set<long long>& seen,
             std::vector<pick>& out) {
    while (static_cast<int>(out.size()) < limit && q.step()) {
        const long long rowid = q.integer(0);
        if (seen.count(rowid)) continue;
        std::string name = q.text(1);
        // The index leads to rows; the rule itself decides, so that a row
        // changed behind the index's back is never shown for the wrong text.
        if (ranked(q, name, text, letters) != wanted) continue;
        seen.insert(rowid);
        out.push_back({std::move(name), q.text(2), rowid});
    }
}

std::vector<pick> complete(sqlite3* db, const source& s, std::string_view typed, int limit) {
    std::vector<pick> out;
    if (typed.empty() || limit <= 0) return out;
    const std::string text(typed);
    const std::string name = std::string("f.") + s.name;
    const std::string p = s.prefix;
    const bool letters = initials_text(text);
    // Initials are checked against the spellings kept beside each row, read
    // with it; any other text by the name alone.
    const std::string select =
        "select f.rowid, " + name + ", " + s.detail + (letters ? spelling_columns : "") + " from ";
    const std::string join = letters ? spelling_join(p) : "";
    std::set<long long> seen;
    {
        query q(db, select + s.table + " f" + join + " where " + name + " >= ?1 and " + name + " < ?2 order by " + name,
                {text, text + past_all});
        collect(q, rank::starts, text, letters, limit, seen, out);
    }
    const std::string low = fold(text);
    if (letters && static_cast<int>(out.size()) < limit) {
        query q(db,
                select + p + "首字母 k join " + s.table + " f on f.rowid = k.行号" + join +
                    " where k.首字母 >= ?1 and k.首字母 < ?2 order by k.首字母",
                {low, low + "\x7f"});
        collect(q, rank::initials_start, text, letters, limit, seen, out);
    }
    // A part that many names hold has a long list in the index (a single
    // character: every run of two it begins; "片0": nearly every name), but is
    // met at once in the first rows of the table; a rare one is quick to find
    // in the index. So the first rows are read before the index, in the order
    // the index gives them too.
    std::vector<pick> inside, in_initials;
    // The first names, folded, to tell the rare runs of the text from the
    // common, and their spellings for initials: kept only for a text of more
    // runs than the index is asked for.
    const gramquery by_name = name_query(text), by_initials = letters ? initials_query(text) : gramquery{};
    const bool keep_sample = by_name.terms.size() > 2, keep_spelled = by_initials.terms.size() > 2;
    std::vector<std::string> sample, sample_spelled;
    if (static_cast<int>(out.size()) < limit) {
        const auto wanted = static_cast<std::size_t>(limit) - out.size();
        query q(db,
                "select f.rowid, " + name + (*s.parts != '\0' ? std::string(", ") + s.parts : "") + " from " + s.table +
                    " f order by f.rowid limit " + std::to_string(first_rows),
                {});
        // The first rows' spellings are worked out from the names in hand:
        // cheaper than reading them beside the rows (measured: a second
        // cursor over the kept spellings cost more than the pinyin of the
        // names it saved, 10-15 % of the whole pick list at a million).
        const auto spelling_of = [](const std::string& found) { return spelling_line(found); };
        int read = 0;
        while (inside.size() < wanted && q.step()) {
            ++read;
            const long long rowid = q.integer(0);
            std::string found = q.text(1);
            std::string folded = fold(found);
            const bool holds = folded.find(low) != std::string::npos;
            std::string line;
            const bool spell =
                letters && (holds || (read <= first_initials && (keep_spelled || in_initials.size() < wanted)));
            if (spell) line = spelling_of(found);
            if (read <= first_initials) {
                if (keep_sample) sample.push_back(std::move(folded));
                if (keep_spelled) sample_spelled.push_back(line);
            }
            if (seen.count(rowid)) continue;
            // The initials are looked at only while they may still be shown.
            if (holds) {
                const rank r = letters ? rank_with(found, line, text) : rank_of(found, text);
                if (r == rank::contains) inside.push_back({std::move(found), detail_of(q, s, 2), rowid});
            } else if (letters && read <= first_initials && in_initials.size() < wanted &&
                       rank_with(found, line, text) == rank::initials_contain) {
                in_initials.push_back({std::move(found), detail_of(q, s, 2), rowid});
            }
        }
        for (auto& e : inside) {
            seen.insert(e.rowid);
            out.push_back(std::move(e));
        }
    }
    if (const auto& g = by_name; g.n > 0 && static_cast<int>(out.size()) < limit) {
        query q(db,
                select + p + "检索 s join " + s.table + " f on f.rowid = s.rowid" + join + " where s." + p +
                    "检索 match ?1",
                {narrowed(g, rarest(g, sample, false))});
        collect(q, rank::contains, text, letters, limit, seen, out);
    }
    for (auto& e : in_initials) {
        if (static_cast<int>(out.size()) >= limit) break;
        if (!seen.insert(e.rowid).second) continue;
        out.push_back(std::move(e));
    }
    if (const auto& g = by_initials; letters && g.n > 0 && static_cast<int>(out.size()) < limit) {
        query q(db,
                select + p + "检索 s join " + s.table + " f on f.rowid = s.rowid" + join + " where s." + p +
                    "检索 match ?1",
                {narrowed(g, rarest(g, sample_spelled, true, true))});
        collect(q, rank::initials_contain, text, letters, limit, seen, out);
    }
    return out;
}

}  // namespace

std::vector<pick> complete_films(sqlite3* db, std::string_view text, int limit) {
    static const source films{"影片资料", "影片", "影片名称",
                              "ifnull(f.影片编号, '') || '　' || ifnull(f.影片格式, '')", "f.影片编号, f.影片格式"};
    return complete(db, films, text, limit);
}

std::vector<pick> complete_members(sqlite3* db, std::string_view text, int limit) {
    static const source members{"客户", "客户", "客户姓名", "ifnull(f.客户号, '')", "f.客户号"};
    return complete(db, members, text, limit);
}

std::vector<pick> complete_admins(sqlite3* db, std::string_view text, int limit) {
    std::vector<std::pair<rank, pick>> all;
    if (text.empty()) return {};
    query q(db, "select rowid, 名字, 级别 from 管理员", {});
    while (q.step()) {
        pick p{q.text(1), q.text(2), q.integer(0)};
        const rank r = rank_of(p.name, text);
        if (r != rank::none) all.emplace_back(r, std::move(p));
    }
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.name < b.second.name;
    });
    std::vector<pick> out;
    for (auto& [r, p] : all) {
        if (static_cast<int>(out.size()) >= limit) break;
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<pick> complete_people(sqlite3* db, const std::string& column, std::string_view text, int limit) {
    // The distinct names, each once however many films hold it.
    static const source directors{"导演名单", "导演", "名", "''", ""};
    static const source actors{"演员名单", "演员", "名", "''", ""};
    if (column == "导演") return complete(db, directors, text, limit);
    if (column == "演员") return complete(db, actors, text, limit);
    return {};
}

}  // namespace rentora::find
