#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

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

// Steps a statement while fewer than 20 rows are listed; gives the rows listed.
int steprows(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, int listed) {
    return listed + static_cast<int>(rawrows(db, sql, texts, 20 - listed));
}

// Rank by rank, the statements the pick list runs, raw, stopping at the same
// 20 rows, without the program's own check of each row: the first rows read
// by the same statement and stopped once as many hold the text as are still
// wanted, their first names the sample the index's runs are chosen over, and
// the index asked for the same two runs.
void rawpicks(benchdb& b, const std::string& table, const std::string& prefix, const std::string& name,
              const std::string& detail, const std::string& text) {
    sqlite3* db = rawopen(b);
    const std::string select = "select f.rowid, f." + name + ", " + detail + " from ";
    int listed =
        steprows(db, select + table + " f where f." + name + " >= ?1 and f." + name + " < ?2 order by f." + name,
                 {text, text + "\xf4\x8f\xbf\xbf"}, 0);
    const std::string low = find::fold(text);
    const bool letters = find::initials_text(text);
    if (letters && listed < 20) {
        listed = steprows(db,
                          select + prefix + "首字母 k join " + table +
                              " f on f.rowid = k.行号 where k.首字母 >= ?1 and k.首字母 < ?2 order by k.首字母",
                          {low, low + "\x7f"}, listed);
    }
    std::vector<std::string> sample;
    int in_initials = 0;  // found by their initials among the first rows: listed after the index's names
    if (listed < 20) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = select + table + " f order by f.rowid limit " + std::to_string(find::first_rows);
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) std::abort();
        const int wanted = 20 - listed;
        int read = 0, held = 0;
        while (held < wanted && sqlite3_step(st) == SQLITE_ROW) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const std::string found = p != nullptr ? p : "";
            std::string folded = find::fold(found);
            sqlite3_column_text(st, 2);
            const bool holds = folded.find(low) != std::string::npos;
            held += holds && folded.compare(0, low.size(), low) != 0;
            if (!holds && letters && read < find::first_initials && in_initials < wanted) {
                for (const auto& v : find::initials_variants(found)) {
                    if (v.find(low) == std::string::npos) continue;
                    ++in_initials;
                    break;
                }
            }
            if (++read <= find::first_initials) sample.push_back(std::move(folded));
        }
        sqlite3_finalize(st);
        listed += held;
    }
    if (const auto g = find::name_query(text); g.n > 0 && listed < 20) {
        listed = steprows(
            db,
            select + prefix + "检索 s join " + table + " f on f.rowid = s.rowid where s." + prefix + "检索 match ?1",
            {find::narrowed(g, find::rarest(g, sample, false))}, listed);
    }
    listed = std::min(20, listed + in_initials);
    if (const auto g = find::initials_query(text); letters && g.n > 0 && listed < 20) {
        steprows(
            db,
            select + prefix + "检索 s join " + table + " f on f.rowid = s.rowid where s." + prefix + "检索 match ?1",
            {find::narrowed(g, find::rarest(g, sample, true))}, listed);
    }
    rawclose(db);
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
    // One keystroke into the counter's film name field: the whole pick list,
    // from opening the file to the twenty entries.
    out.push_back({"complete-film",
                   [](benchdb& b, int run) {
                       const int i = spread(b, run);
                       const std::string text = keystroke(run, b.films, demo_name(i), "yp" + demo_number(i).substr(1));
                       expect_some(pick_names(b.db, "影片名称", text), text, "complete-film");
                   },
                   [](benchdb& b, int run) {
                       const int i = spread(b, run);
                       rawpicks(b, "影片资料", "影片", "影片名称", "f.影片编号 || f.影片格式",
                                keystroke(run, b.films, demo_name(i), "yp" + demo_number(i).substr(1)));
                   }});
    out.push_back({"complete-film-one",
                   [](benchdb& b, int run) {
                       const std::string text = onechar(run, demo_name(spread(b, run)));
                       expect_some(pick_names(b.db, "影片名称", text), text, "complete-film-one");
                   },
                   [](benchdb& b, int run) {
                       rawpicks(b, "影片资料", "影片", "影片名称", "f.影片编号 || f.影片格式",
                                onechar(run, demo_name(spread(b, run))));
                   }});
    out.push_back({"complete-film-common",
                   [](benchdb& b, int run) {
                       expect_some(pick_names(b.db, "影片名称", common(run)), common(run), "complete-film-common");
                   },
                   [](benchdb& b, int run) {
                       rawpicks(b, "影片资料", "影片", "影片名称", "f.影片编号 || f.影片格式", common(run));
                   }});
    // The catalogue's search by actor: three a film, every one a name of its
    // own, so three times as many names as films.
    out.push_back({"complete-actor",
                   [](benchdb& b, int run) {
                       const std::string name = demo_person(1000 + 3 * spread(b, run));
                       const std::string text = keystroke(run, b.films, name, initials(name));
                       expect_some(pick_names(b.db, "演员", text), text, "complete-actor");
                   },
                   [](benchdb& b, int run) {
                       const std::string name = demo_person(1000 + 3 * spread(b, run));
                       rawpicks(b, "演员名单", "演员", "名", "''", keystroke(run, b.films, name, initials(name)));
                   }});
    out.push_back({"complete-director",
                   [](benchdb& b, int run) {
                       const std::string name = demo_person(spread(b, run) % demo_directors);
                       const std::string text = keystroke(run, 1000, name, initials(name));
                       expect_some(pick_names(b.db, "导演", text), text, "complete-director");
                   },
                   [](benchdb& b, int run) {
                       const std::string name = demo_person(spread(b, run) % demo_directors);
                       rawpicks(b, "导演名单", "导演", "名", "''", keystroke(run, 1000, name, initials(name)));
                   }});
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
                       const int i = spread(b, run);
                       rawpicks(m, "客户", "客户", "客户姓名", "f.客户号",
                                keystroke(run, b.films, demo_member(i), member_initials(i)));
                   }});
}

}  // namespace rentora::bench
