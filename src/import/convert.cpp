/*
 * Turns the tables read from an old Access file into rows for the new schema and settles what the
 * new file could not hold. convert takes one table at a time and sets aside the rows convertrow
 * refuses; the later steps work on the whole set of converted tables, in place. duplicates has to
 * run before renumber, which gives each clashing row a key of its own and so leaves nothing to
 * report. trimlevels has to run before hassenior, which compares levels exactly.
 */
#include "import/convert.h"

#include <mdbtools.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "import/mdbparts.h"
#include "store/schema.h"

namespace rentora {

namespace {

// Text that is all blank gives "". Otherwise the length is last - first + 1: " 12 " has its ends
// at 1 and 2, so two characters are kept.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A whole number from what libmdb printed: integers, fixed or exponent forms.
bool wholenumber(const std::string& text, long long& out, bool& hadfraction) {
    const std::string s = trim(text);
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise be
    // taken for one of this call. The text counts as an integer only if it was read to its end:
    // "1.50" stops at the point and goes on to strtod.
    errno = 0;
    const long long n = std::strtoll(s.c_str(), &end, 10);
    if (errno == 0 && *end == '\0') {
        out = n;
        hadfraction = false;
        return true;
    }
    errno = 0;
    const double d = std::strtod(s.c_str(), &end);
    // The limit lies below 2^63 (about 9.22e18), so llround cannot overflow. An integer too long
    // for strtoll also arrives here and is refused by it.
    if (errno != 0 || *end != '\0' || !std::isfinite(d) || std::fabs(d) > 9.0e18) return false;
    // Halves round away from zero: "2.5" gives 3 and "-2.5" gives -3, both with hadfraction set,
    // while "1.5e3" gives 1500 without it.
    out = std::llround(d);
    hadfraction = d != std::floor(d);
    return true;
}

// A date kept as text in an old file: Y-M-D or Y/M/D, a time of day after it ignored.
bool isodate(const std::string& text, std::string& out) {
    int y = 0, m = 0, d = 0;
    char s1 = 0, s2 = 0;
    int used = 0;
    const std::string s = trim(text);
    // %n is not counted in the result, so five means that all the date's fields were read.
    // "2003/7/5 12:30" leaves used at 8, the place of the space, and comes out as "2003-07-05".
    if (std::sscanf(s.c_str(), "%4d%c%2d%c%2d%n", &y, &s1, &m, &s2, &d, &used) != 5) return false;
    if (s1 != s2 || (s1 != '-' && s1 != '/') || y < 1000 || !mdbparts::realdate(y, m, d)) return false;
    // %2d stops after two digits, so without this "2003-7-123" would pass as the 12th.
    if (used < static_cast<int>(s.size()) && s[static_cast<std::size_t>(used)] != ' ') return false;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    out = buf;
    return true;
}

// Blanks as a typist leaves them around a word: ASCII white space and the
// ideographic space of a Chinese input method.
std::string trimblank(std::string s) {
    // The two kinds of blank can alternate, and removing a wide one may bare ASCII ones behind it,
    // so passes go on until one removes no wide space. Comparing bytes cannot cut a UTF-8
    // character in two, since 0xe3 only ever begins one.
    static const std::string wide = "\xe3\x80\x80";
    for (bool again = true; again;) {
        again = false;
        const std::size_t b = s.find_first_not_of(" \t\r\n");
        s.erase(0, b == std::string::npos ? s.size() : b);
        const std::size_t e = s.find_last_not_of(" \t\r\n");
        s.erase(e == std::string::npos ? 0 : e + 1);
        if (s.rfind(wide, 0) == 0) s.erase(0, wide.size()), again = true;
        if (s.size() >= wide.size() && s.compare(s.size() - wide.size(), wide.size(), wide) == 0) {
            s.resize(s.size() - wide.size());
            again = true;
        }
    }
    return s;
}

// Only ASCII letters change. Every byte of a Chinese character in UTF-8 is 0x80 or above, so such
// names pass through unaltered.
std::string fold(const std::string& s) {
    std::string k = s;
    for (char& c : k) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return k;
}

// Null for a value that is not text, a database null included. The pointer leads into the value
// itself, so it must not be used once that value is assigned to.
const std::string* textof(const dbvalue& v) { return std::get_if<std::string>(&v); }

// For tables the caller cannot do without: a missing one throws. The reference holds only as long
// as no table is added to or removed from the vector.
newtable& tableof(std::vector<newtable>& tables, const std::string& name) {
    for (auto& t : tables) {
        if (t.name == name) return t;
    }
    throw importerror("内部错误：没有表 " + name);
}

struct keyed {
    const char* table;
    const char* label;  // the key's column, the first of the table
    bool named;         // the second column names the row; an account's is its password, never shown
};
// duplicates reports in this order. renumber does not read this list but handles the same three
// tables one by one, so a change here needs its match there.
const keyed keyed_tables[] = {{"影片资料", "影片编号", true}, {"客户", "客户号", true}, {"管理员", "名字", false}};

// Rows by folded number, in file order; only numbers held by more than one row.
std::map<std::string, std::vector<std::size_t>> groups(const newtable& t) {
    // Rows without a number are left out and so never clash. The indexes of a group ascend, so its
    // first is the earliest row, the one that renumber leaves alone.
    std::map<std::string, std::vector<std::size_t>> all;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        if (const std::string* n = textof(t.rows[i][0])) all[fold(*n)].push_back(i);
    }
    std::erase_if(all, [](const auto& g) { return g.second.size() < 2; });
    return all;
}

}  // namespace

std::vector<std::string> columnsof(const table& t) {
    std::vector<std::string> names;
    for (const auto& c : t.columns) names.push_back(c.name);
    return names;
}

// Reads the second column, so it is only for tables whose second column is a name; for an account
// it would show the password.
std::string nameof(const dbparams& row) {
    const std::string* n = textof(row[1]);
    return n ? "“" + *n + "”" : "（无名称）";
}

// Cells, types and schema columns are matched by position, so all three must be in the same order.
// Returns "" when the row is good, else a message about the first bad cell; values then holds only
// the columns before it and must be dropped. rounded is added to, never reset.
std::string convertrow(const table& schema, const std::vector<int>& types, const oldrow& row, dbparams& values,
                       std::size_t& rounded) {
    values.clear();
    std::string trouble;
    for (std::size_t k = 0; k < schema.columns.size() && trouble.empty(); ++k) {
        const column& c = schema.columns[k];
        const auto& cell = row.cells[k];
        if (!cell) {
            values.emplace_back(std::monostate{});
        } else if (c.number) {
            long long n = 0;
            bool fraction = false;
            // Blank means no value only where the old column was text. In a column of another type
            // it falls to wholenumber, which refuses it, and the row is reported.
            if (trim(*cell).empty() && types[k] == MDB_TEXT)
                values.emplace_back(std::monostate{});
            else if (!wholenumber(*cell, n, fraction))
                trouble = "列“" + c.name + "”不是数字：" + *cell;
            else
                values.emplace_back(n), rounded += fraction;
        } else if (c.name == "借盘时期" && types[k] != MDB_DATETIME) {
            std::string iso;
            if (trim(*cell).empty())
                values.emplace_back(std::monostate{});
            else if (!isodate(*cell, iso))
                trouble = "列“借盘时期”不是日期：" + *cell;
            else
                values.emplace_back(iso);
        } else {
            values.emplace_back(*cell);
        }
    }
    return trouble;
}

// old.name must be a table of the schema. bad and rounded are added to, so one pair can gather the
// results of several tables.
newtable convert(const oldtable& old, std::vector<badrow>& bad, std::size_t& rounded) {
    const table* schema = find_table(old.name);
    newtable out{old.name, {}, {}};
    for (const auto& row : old.rows) {
        dbparams values;
        const std::string trouble = convertrow(*schema, old.types, row, values, rounded);
        if (!trouble.empty()) {
            bad.push_back({old.name, row.position, trouble});
            continue;
        }
        // Pushed together with the row, so that positions[i] always belongs to rows[i]: if the
        // second of rows 1, 2, 3 is bad, positions holds 1 and 3.
        out.positions.push_back(row.position);
        out.rows.push_back(std::move(values));
    }
    return out;
}

std::vector<std::string> duplicates(const std::vector<newtable>& tables) {
    std::vector<std::string> lines;
    for (const auto& k : keyed_tables) {
        const newtable* t = nullptr;
        for (const auto& x : tables) {
            if (x.name == k.table) t = &x;
        }
        if (t == nullptr) continue;
        for (const auto& [key, rows] : groups(*t)) {
            std::string line = std::string(k.table) + " " + k.label + " " + *textof(t->rows[rows[0]][0]) + "：";
            for (std::size_t j = 0; j < rows.size(); ++j) {
                const std::size_t i = rows[j];
                line += (j ? "，" : "") + std::string("第 ") + std::to_string(t->positions[i]) + " 行" +
                        (k.named ? " " + nameof(t->rows[i]) : "");
                // A key written otherwise than the group's first is shown as it stands: "Boss" in
                // row 2 and "boss" in row 5 give 管理员 名字 Boss：第 2 行，第 5 行（名字 boss）.
                if (*textof(t->rows[i][0]) != *textof(t->rows[rows[0]][0])) {
                    line += std::string("（") + (k.named ? "编号 " : "名字 ") + *textof(t->rows[i][0]) + "）";
                }
            }
            lines.push_back(line);
        }
    }
    return lines;
}

std::vector<renumbered> renumber(std::vector<newtable>& tables) {
    std::vector<renumbered> out;
    const auto held = [&](const char* name) {
        return std::any_of(tables.begin(), tables.end(), [&](const newtable& t) { return t.name == name; });
    };
    // Films: a new number is the old one with "-2", "-3" ... added.
    if (held("影片资料")) {
        // Films cannot be renumbered without the two tables that refer to them, so a missing one
        // throws before any number is changed.
        newtable& films = tableof(tables, "影片资料");
        newtable& actors = tableof(tables, "演员");
        newtable& rentals = tableof(tables, "客户日志");
        // Holds the numbers given out here as well as those of the file. With A1, a1 and A1-2 in
        // the file, a1 becomes a1-3, as a1-2 is taken but for case.
        std::set<std::string> used;
        for (const auto& r : films.rows) {
            if (const std::string* n = textof(r[0])) used.insert(fold(*n));
        }
        for (const auto& [key, rows] : groups(films)) {
            std::map<std::string, std::size_t> owner;  // exact number -> the first film that holds it
            for (std::size_t i : rows) owner.emplace(*textof(films.rows[i][0]), i);
            for (std::size_t j = 1; j < rows.size(); ++j) {
                const std::size_t i = rows[j];
                const std::string from = *textof(films.rows[i][0]);
                std::string to;
                for (int k = 2;; ++k) {
                    to = from + "-" + std::to_string(k);
                    if (!used.count(fold(to))) break;
                }
                used.insert(fold(to));
                renumbered r{"影片资料", films.positions[i], nameof(films.rows[i]), from, to};
                // References are matched by exact spelling. With A1 and a1, those to a1 can only
                // mean the second film and move with it to a1-2. With A1 twice they could mean
                // either, so they stay with the first and are counted as ambiguous.
                const bool follows = owner[from] == i;
                for (newtable* dep : {&actors, &rentals}) {
                    for (auto& row : dep->rows) {
                        const std::string* n = textof(row[1]);
                        if (n == nullptr || *n != from) continue;
                        if (follows)
                            row[1] = to, ++r.followed;
                        else
                            ++r.ambiguous;
                    }
                }
                films.rows[i][0] = to;
                out.push_back(std::move(r));
            }
        }
    }
    // Accounts: the new file finds an account by its name without case, so a
    // later "boss" beside "Boss" would be reset and logged in as the same one.
    {
        newtable& admins = tableof(tables, "管理员");
        std::set<std::string> used;
        for (const auto& r : admins.rows) {
            if (const std::string* n = textof(r[0])) used.insert(fold(*n));
        }
        for (const auto& [key, rows] : groups(admins)) {
            for (std::size_t j = 1; j < rows.size(); ++j) {
                const std::size_t i = rows[j];
                const std::string from = *textof(admins.rows[i][0]);
                std::string to;
                for (int k = 2;; ++k) {
                    to = from + "-" + std::to_string(k);
                    if (!used.count(fold(to))) break;
                }
                used.insert(fold(to));
                // The name is left empty because an account's second column is its password.
                out.push_back({"管理员", admins.positions[i], "", from, to});
                admins.rows[i][0] = to;
            }
        }
    }
    // Members: rentals name the customer, not the number, so nothing else moves.
    if (held("客户")) {
        newtable& members = tableof(tables, "客户");
        std::set<std::string> used;
        long long top = 0;
        for (const auto& r : members.rows) {
            const std::string* n = textof(r[0]);
            if (n == nullptr) continue;
            used.insert(fold(*n));
            // At most 17 digits, so that stoll cannot overflow and top has room to grow. Numbers
            // with other characters do not count towards it: 7, 12, A5 and a second 12 give a top
            // of 12, and the second 12 becomes 13.
            if (!n->empty() && n->size() < 18 && n->find_first_not_of("0123456789") == std::string::npos) {
                top = std::max(top, std::stoll(*n));
            }
        }
        for (const auto& [key, rows] : groups(members)) {
            for (std::size_t j = 1; j < rows.size(); ++j) {
                const std::size_t i = rows[j];
                std::string to;
                do to = std::to_string(++top);
                while (used.count(to));
                used.insert(to);
                // Must come before the assignment below, which overwrites the old number read
                // here.
                out.push_back({"客户", members.positions[i], nameof(members.rows[i]), *textof(members.rows[i][0]), to});
                members.rows[i][0] = to;
            }
        }
    }
    return out;
}

// Returns the accounts whose level changed, for the caller to report. An account with no level is
// left as it is.
std::vector<std::string> trimlevels(std::vector<newtable>& tables) {
    std::vector<std::string> names;
    for (auto& r : tableof(tables, "管理员").rows) {
        const std::string* level = textof(r[2]);
        if (level == nullptr) continue;
        std::string trimmed = trimblank(*level);
        if (trimmed == *level) continue;
        const std::string* n = textof(r[0]);
        names.push_back(n ? *n : "（无名字）");
        r[2] = std::move(trimmed);
    }
    return names;
}

bool hassenior(const std::vector<newtable>& tables) {
    for (const auto& t : tables) {
        if (t.name != "管理员") continue;
        for (const auto& r : t.rows) {
            const std::string* level = textof(r[2]);
            // An account without a name does not count, even at the senior level.
            if (level && *level == senior_level && textof(r[0])) return true;
        }
    }
    return false;
}

// Compares without case, as renumber does for accounts, but trims nothing: a blank around either
// name makes them differ. Without an account table the answer is false, not an exception.
bool hasadmin(const std::vector<newtable>& tables, const std::string& name) {
    for (const auto& t : tables) {
        if (t.name != "管理员") continue;
        for (const auto& r : t.rows) {
            const std::string* n = textof(r[0]);
            if (n && fold(*n) == fold(name)) return true;
        }
    }
    return false;
}

}  // namespace rentora
