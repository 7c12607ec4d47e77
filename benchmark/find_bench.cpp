#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "find/complete.h"
#include "find/keys.h"
#include "find/pinyin.h"
#include "harness.h"
#include "store/demo.h"
#include "store/searchindex.h"

namespace rentora::bench {

namespace {

// What a clerk types, one keystroke per run: a name from its start, its
// initials, and a part from its middle, spread over the whole catalogue.
std::string keystroke(int run, int size, const std::string& name, const std::string& initials) {
    const std::string digits = name.substr(name.find_first_of("0123456789"));
    switch ((run < 0 ? 0 : run) % 6) {
        case 0:
            return name.substr(0, name.size() - 2);  // the name typed nearly whole
        case 1:
            return initials.substr(0, 4);  // yp00: initials, then digits
        case 2:
            return initials.substr(0, initials.size() - 1);  // nearly all the initials
        case 3:
            return digits.substr(2);  // five digits from the middle
        case 4:
            return digits.substr(3, 3);  // three of them
        default:
            return size >= 1000000 ? digits.substr(1, 4) : digits;  // four
    }
}

// One character typed, the hardest case for the index: a character every
// name holds but none starts with, a digit, a letter only the initials hold,
// and a character that starts every name.
std::string onechar(int run, const std::string& name) {
    switch ((run < 0 ? 0 : run) % 4) {
        case 0:
            return "片";
        case 1:
            return name.substr(name.size() - 1);
        case 2:
            return "p";
        default:
            return "影";
    }
}

// A part that nearly every name holds, and never at its start: the longest
// lists the index has for more than one character.
std::string common(int run) {
    switch ((run < 0 ? 0 : run) % 3) {
        case 0:
            return "片0";
        case 1:
            return "片00";
        default:
            return "p0";  // inside the initials yp0...
    }
}

std::string initials(const std::string& name) { return find::initials_variants(name).at(0); }

// The rule's check of a row a floor reads: columns 0 to 2 the row's, and for
// initials 3 and 4 the spellings the index keeps beside it.
bool ranks(sqlite3_stmt* st, find::rank wanted, const std::string& text, bool letters) {
    const auto col = [&](int c) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return std::string_view(p != nullptr ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
    };
    sqlite3_column_text(st, 2);
    if (!letters) return find::rank_of(col(1), text) == wanted;
    return find::rank_with(col(1), col(4), text) == wanted;
}

// Steps a statement while fewer than 20 rows are listed, each row checked by
// the rule; gives the rows listed.
int steprows(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, int listed, find::rank wanted,
             const std::string& text, bool letters, std::set<long long>& seen) {
    sqlite3_stmt* st = rawprepare(db, sql, texts);
    while (listed < 20 && sqlite3_step(st) == SQLITE_ROW) {
        const long long rowid = sqlite3_column_int64(st, 0);
        if (seen.count(rowid) || !ranks(st, wanted, text, letters)) continue;
        seen.insert(rowid);
        ++listed;
    }
    sqlite3_finalize(st);
    return listed;
}

// The two runs of a long text the floor asks the index for: its own plan,
// not the program's. Each pair of runs is tried once before the timed runs
// and the quickest kept, so that the floor reads the index the cheapest way
// two runs allow, whatever a sample of the first rows would have said.
using plankey = std::pair<std::string, std::string>;  // (file and table, text and kind)
std::map<plankey, std::vector<bool>>& plans() {
    static std::map<plankey, std::vector<bool>> all;
    return all;
}

struct pickplace {
    std::string table, prefix, name, detail, parts;  // parts: the detail's columns, as the first rows read them
};

std::string floorselect(const pickplace& at, bool letters) {
    return "select f.rowid, f." + at.name + ", " + at.detail + (letters ? ", w.验, w.拼写" : "") + " from ";
}
std::string floorjoin(const pickplace& at, bool letters) {
    return letters ? " left join " + at.prefix + "拼写 w on w.行号 = f.rowid" : "";
}
std::string matching(const pickplace& at, bool letters) {
    return floorselect(at, letters) + at.prefix + "检索 s join " + at.table + " f on f.rowid = s.rowid" +
           floorjoin(at, letters) + " where s." + at.prefix + "检索 match ?1";
}

std::vector<bool> plan(sqlite3* db, const pickplace& at, const std::string& text, const find::gramquery& g,
                       bool initials) {
    const bool letters = find::initials_text(text);
    const plankey key{std::string(sqlite3_db_filename(db, "main")) + "/" + at.table, text + (initials ? "/i" : "/n")};
    if (auto it = plans().find(key); it != plans().end()) return it->second;
    std::vector<bool> best(g.terms.size(), true);
    double quickest = 1e300;
    const auto wanted = initials ? find::rank::initials_contain : find::rank::contains;
    for (std::size_t i = 0; i < g.terms.size() && g.terms.size() > 2; ++i) {
        for (std::size_t j = i + 1; j < g.terms.size(); ++j) {
            std::vector<bool> two(g.terms.size(), false);
            two[i] = two[j] = true;
            std::set<long long> seen;
            const auto t0 = std::chrono::steady_clock::now();
            steprows(db, matching(at, letters), {find::narrowed(g, two)}, 0, wanted, text, letters, seen);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (took < quickest) {
                quickest = took;
                best = two;
            }
        }
    }
    plans().emplace(key, best);
    return best;
}

// Rank by rank, the statements the pick list runs, raw, stopping at the same
// 20 rows, each row checked by the rule as the program checks it (the
// spellings read beside it, those of the first rows worked out from the names
// in hand): the first rows read by the same statement and
// stopped once as many hold the text as are still wanted, and the index
// asked for two runs of the floor's own choosing. With `planning`, only the
// plans are made, untimed.
void rawpicks(benchdb& b, const pickplace& at, const std::string& text, bool planning = false) {
    sqlite3* db = rawopen(b);
    const bool letters = find::initials_text(text);
    const std::string select = floorselect(at, letters), join = floorjoin(at, letters);
    const std::string& table = at.table;
    const std::string& name = at.name;
    std::set<long long> seen;
    int listed = 0;
    if (!planning) {
        listed = steprows(
            db, select + table + " f" + join + " where f." + name + " >= ?1 and f." + name + " < ?2 order by f." + name,
            {text, text + "\xf4\x8f\xbf\xbf"}, 0, find::rank::starts, text, letters, seen);
    }
    const std::string low = find::fold(text);
    if (!planning && letters && listed < 20) {
        listed = steprows(db,
                          select + at.prefix + "首字母 k join " + table + " f on f.rowid = k.行号" + join +
                              " where k.首字母 >= ?1 and k.首字母 < ?2 order by k.首字母",
                          {low, low + "\x7f"}, listed, find::rank::initials_start, text, letters, seen);
    }
    int in_initials = 0;  // found by their initials among the first rows: listed after the index's names
    if (!planning && listed < 20) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = "select f.rowid, f." + name + (at.parts.empty() ? "" : ", " + at.parts) + " from " +
                                table + " f order by f.rowid limit " + std::to_string(find::first_rows);
        const int columns =
            at.parts.empty() ? 0 : 1 + static_cast<int>(std::count(at.parts.begin(), at.parts.end(), ','));
        // The detail of a row listed, read from its columns.
        const auto detail = [&] {
            for (int c = 0; c < columns; ++c) sqlite3_column_text(st, 2 + c);
        };
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
        const int wanted = 20 - listed;
        int read = 0, held = 0;
        while (held < wanted && sqlite3_step(st) == SQLITE_ROW) {
            ++read;
            const long long rowid = sqlite3_column_int64(st, 0);
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const std::string found = p != nullptr ? p : "";
            const bool holds = find::fold(found).find(low) != std::string::npos;
            if (!letters) {
                const bool listed_here =
                    holds && !seen.count(rowid) && find::rank_of(found, text) == find::rank::contains;
                if (listed_here) detail();
                held += listed_here;
                continue;
            }
            if (!holds && (read > find::first_initials || in_initials >= wanted)) continue;
            // The spellings of a row in hand worked out from its name, as the program does.
            const find::rank r = find::rank_with(found, find::spelling_line(found), text);
            if (seen.count(rowid)) continue;
            const bool inside = holds && r == find::rank::contains;
            const bool by_initials = !holds && r == find::rank::initials_contain;
            if (inside || by_initials) detail();
            held += inside;
            in_initials += by_initials;
        }
        sqlite3_finalize(st);
        listed += held;
    }
    if (const auto g = find::name_query(text); g.n > 0 && (planning || listed < 20)) {
        const auto two = plan(db, at, text, g, false);
        if (!planning) {
            listed = steprows(db, matching(at, letters), {find::narrowed(g, two)}, listed, find::rank::contains, text,
                              letters, seen);
        }
    }
    listed = std::min(20, listed + in_initials);
    if (const auto g = find::initials_query(text); letters && g.n > 0 && (planning || listed < 20)) {
        const auto two = plan(db, at, text, g, true);
        if (!planning) {
            steprows(db, matching(at, letters), {find::narrowed(g, two)}, listed, find::rank::initials_contain, text,
                     letters, seen);
        }
    }
    rawclose(db);
}

// The floor of a pick-list line: its plans made over every text of the timed
// runs first (the warm-up run), then the statements timed.
void floorpicks(benchdb& b, int run, const pickplace& at, const std::function<std::string(int)>& text) {
    if (run < 0) {
        for (int r = 0; r < 200; ++r) rawpicks(b, at, text(r), true);
    }
    rawpicks(b, at, text(run));
}

// The member lines run over a file of their own with as many members as the
// catalogue has films, built once beside the bench's databases.
store& memberfile(benchdb& b) {
    static std::map<int, std::unique_ptr<store>> files;
    auto& s = files[b.films];
    if (s) return *s;
    const auto folder = b.db.folder().parent_path() / ("members-" + std::to_string(b.films));
    if (!std::filesystem::exists(folder / "cd.mdb")) {
        std::filesystem::create_directories(folder);
        std::fprintf(stderr, "bench: building %d members in %s ...\n", b.films, folder.c_str());
        store fresh(folder, "jq");
        init_database(fresh, "店长", "bench-only");
        fill_demo(fresh, demosize{0, b.films});
    }
    s = std::make_unique<store>(folder, "jq");
    refresh_search_index(*s);
    return *s;
}

void expect_some(const std::vector<find::pick>& got, const std::string& text, const char* line) {
    if (!got.empty()) return;
    std::fprintf(stderr, "bench %s: nothing listed for \"%s\"\n", line, text.c_str());
    std::abort();
}

std::string member_initials(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "hy%06d", i);
    return buf;
}

}  // namespace

void find_actions(std::vector<action>& out) {
    // The program's own statements: the detail as it makes it.
    static const pickplace films{"影片资料", "影片", "影片名称",
                                 "ifnull(f.影片编号, '') || '　' || ifnull(f.影片格式, '')", "f.影片编号, f.影片格式"};
    static const pickplace actors{"演员名单", "演员", "名", "''", ""};
    static const pickplace directors{"导演名单", "导演", "名", "''", ""};
    static const pickplace members{"客户", "客户", "客户姓名", "ifnull(f.客户号, '')", "f.客户号"};
    // Each line's text for a run, typed the same into the program and its floor.
    using texts = std::function<std::string(benchdb&, int)>;
    const auto line = [&out](const char* name, const char* column, const pickplace& at, texts text) {
        out.push_back({name,
                       [=](benchdb& b, int run) {
                           const std::string t = text(b, run);
                           expect_some(pick_names(b.db, column, t), t, name);
                       },
                       [=, &at](benchdb& b, int run) { floorpicks(b, run, at, [&](int r) { return text(b, r); }); }});
    };
    // One keystroke into the counter's film name field: the whole pick list,
    // from opening the file to the twenty entries.
    line("complete-film", "影片名称", films, [](benchdb& b, int run) {
        const int i = spread(b, run);
        return keystroke(run, b.films, demo_name(i), "yp" + demo_number(i).substr(1));
    });
    line("complete-film-one", "影片名称", films,
         [](benchdb& b, int run) { return onechar(run, demo_name(spread(b, run))); });
    line("complete-film-common", "影片名称", films, [](benchdb&, int run) { return common(run); });
    // The catalogue's search by actor: three a film, every one a name of its
    // own, so three times as many names as films.
    line("complete-actor", "演员", actors, [](benchdb& b, int run) {
        const std::string name = demo_person(1000 + 3 * spread(b, run));
        return keystroke(run, b.films, name, initials(name));
    });
    line("complete-director", "导演", directors, [](benchdb& b, int run) {
        const std::string name = demo_person(spread(b, run) % demo_directors);
        return keystroke(run, 1000, name, initials(name));
    });
    // The members' own file, with as many members as the catalogue has films.
    out.push_back({"complete-member",
                   [](benchdb& b, int run) {
                       store& s = memberfile(b);
                       const int i = spread(b, run);
                       const std::string text = keystroke(run, b.films, demo_member(i), member_initials(i));
                       expect_some(pick_names(s, "客户姓名", text), text, "complete-member");
                   },
                   [](benchdb& b, int run) {
                       store& s = memberfile(b);
                       benchdb m{s, b.films, b.films};
                       floorpicks(m, run, members, [&](int r) {
                           const int i = spread(b, r);
                           return keystroke(r, b.films, demo_member(i), member_initials(i));
                       });
                   }});
}

}  // namespace rentora::bench
