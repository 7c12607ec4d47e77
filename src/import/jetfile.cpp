#include "import/jetfile.h"

#include <mdbtools.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "import/mdbparts.h"

namespace rentora {

namespace {

// libmdb converts a text into a buffer of its bind size and cuts it there
// (16 KB by default). The size is set for each value from the value's own
// stored length: UTF-8 takes at most three bytes for each byte stored. A
// value longer than the cap, or one that still fills its buffer, is reported,
// never cut.
constexpr std::size_t max_value = 64u << 20;
std::size_t room_for(std::size_t stored) { return 3 * stored + 64; }

// Whole pages only: a few bytes after the last page, as some copies of a
// file carry, are read past as every other reader does. A page that is really
// missing is found where a table or a long value needs it.
bool enough_pages(const std::filesystem::path& file, std::size_t pagesize, std::uintmax_t* size) {
    std::error_code ec;
    *size = std::filesystem::file_size(file, ec);
    return !ec && *size >= 3 * pagesize;
}

// The encoding libmdb reads Jet 3 texts with comes from the environment when
// the file is opened; it is set for this file alone and put back at once.
void jet3_charset(MdbHandle* mdb, const std::string& name) {
    const char* before = std::getenv("MDB_JET3_CHARSET");
    const std::string saved = before ? before : "";
    mdb_iconv_close(mdb);
    setenv("MDB_JET3_CHARSET", name.c_str(), 1);
    mdb_iconv_init(mdb);
    if (before)
        setenv("MDB_JET3_CHARSET", saved.c_str(), 1);
    else
        unsetenv("MDB_JET3_CHARSET");
}

// The Windows code page a Jet 3 header names, as iconv calls it; a file
// without one is taken to come from a mainland shop.
std::string encoding_of(unsigned codepage) {
    if (codepage == 0) return "CP936";
    if (codepage == 54936) return "GB18030";
    return "CP" + std::to_string(codepage);
}

bool known_encoding(const std::string& name) {
    iconv_t cd = iconv_open("UTF-8", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
    return true;
}

bool same_name(const char* a, const std::string& b) {
    if (std::strlen(a) != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

MdbCatalogEntry* find_entry(MdbHandle* mdb, const std::string& name) {
    if (mdb->catalog == nullptr) return nullptr;
    for (guint i = 0; i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (e->object_type == MDB_TABLE && same_name(e->object_name, name)) return e;
    }
    return nullptr;
}

struct tabledef {
    MdbTableDef* t;
    explicit tabledef(MdbTableDef* d) : t(d) {}
    tabledef(tabledef&& o) noexcept : t(o.t) { o.t = nullptr; }
    tabledef(const tabledef&) = delete;
    tabledef& operator=(const tabledef&) = delete;
    tabledef& operator=(tabledef&&) = delete;
    ~tabledef() {
        if (t) mdb_free_tabledef(t);
    }
};

// The column types libmdb turns into text; it prints a warning for any other.
bool readable_type(int type) {
    switch (type) {
        case MDB_BOOL:
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_TEXT:
        case MDB_DATETIME:
        case MDB_MEMO:
        case MDB_MONEY:
        case MDB_NUMERIC:
        case MDB_REPID:
        case MDB_COMPLEX:
            return true;
        default:
            return false;
    }
}

// A table's definition, read by libmdb once every page it names is known to
// be in the file: its definition page, its map pages and its data pages. A
// page that is not there means the file was cut short or damaged, whatever
// the import's options.
tabledef definition(MdbHandle* mdb, MdbCatalogEntry* entry, const std::filesystem::path& file, std::uintmax_t pages) {
    const std::string name = entry->object_name;
    if (entry->table_pg >= pages)
        throw importerror(mdbparts::truncated(file, static_cast<std::uint32_t>(entry->table_pg)));
    tabledef def{nullptr};
    mdbparts::voice v;
    // libmdb takes the row its used-pages map names without asking whether the page holds that row.
    if (!mdbparts::map_row_there(mdb, entry->table_pg, pages)) {
        v.lines();
        throw importerror("旧文件中表“" + name + "”的页表无法读取（文件已损坏），没有导入任何数据。");
    }
    def.t = mdb_read_table(entry);
    const bool columns = def.t != nullptr && mdb_read_columns(def.t) != nullptr;
    mdbparts::heard(v.lines(), file, static_cast<std::size_t>(mdb->fmt->pg_size));
    if (!columns) throw importerror("旧文件中表“" + name + "”的定义无法读取（文件已损坏）。");
    if (!mdbparts::map_readable(def.t))
        throw importerror("旧文件中表“" + name + "”的页表无法读取（文件已损坏），没有导入任何数据。");
    if (!mdbparts::maps_inside(def.t, pages))
        throw importerror("旧文件中表“" + name + "”的页表指向文件以外（文件被截断）。");
    mdbparts::voice walking;
    const auto data = mdbparts::datapages(mdb, def.t);
    mdbparts::heard(walking.lines(), file, static_cast<std::size_t>(mdb->fmt->pg_size));
    for (const std::uint32_t pg : data) {
        if (pg >= pages) throw importerror(mdbparts::truncated(file, pg));
    }
    return def;
}

}  // namespace

jetfile::jetfile(const std::filesystem::path& file, const std::string& codepage) : file_(file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) throw importerror("找不到 Access 数据库文件：" + file.string());
    // A folder, a device (/dev/null) or a pipe is there, but holds no Access file.
    if (!std::filesystem::is_regular_file(file, ec))
        throw importerror(file.string() + " 不是 Access（Jet）数据库文件。");
    {
        std::ifstream in(file, std::ios::binary);
        char head[0x18] = {};
        in.read(head, sizeof head);
        if (!in || head[0] != 0 || std::memcmp(head + 4, "Standard Jet DB", 15) != 0) {
            if (in && head[0] == 0 && std::memcmp(head + 4, "Standard ACE DB", 15) == 0) {
                throw importerror(
                    file.string() +
                    " 是 Access 2007 以后的 .accdb 文件，请先在 Access 中另存为 .mdb（Access 2000 格式）。");
            }
            throw importerror(file.string() + " 不是 Access（Jet）数据库文件。");
        }
    }
    MdbHandle* mdb = nullptr;
    {
        mdbparts::voice v;
        mdb = mdb_open(file.c_str(), MDB_NOFLAGS);
        const auto said = v.lines();
        if (mdb == nullptr) throw importerror(file.string() + " 不是可以读取的 Access（Jet）数据库文件。");
        handle_ = mdb;
        // The handle is closed by hand until the constructor is through.
        try {
            mdbparts::heard(said, file, static_cast<std::size_t>(mdb->fmt->pg_size));
        } catch (...) {
            mdb_close(mdb);
            throw;
        }
    }
    try {
        open(codepage);
    } catch (...) {
        mdb_close(mdb);
        throw;
    }
}

void jetfile::open(const std::string& codepage) {
    auto* mdb = static_cast<MdbHandle*>(handle_);
    version_ = mdb->f->jet_version == MDB_VER_JET3 ? 3 : mdb->f->jet_version == MDB_VER_JET4 ? 4 : 5;
    const auto pgsize = static_cast<std::size_t>(mdb->fmt->pg_size);
    std::uintmax_t size = 0;
    if (!enough_pages(file_, pgsize, &size)) {
        throw importerror(file_.string() + " 不完整（文件被截断或已损坏），没有导入任何数据。");
    }
    pages_ = size / pgsize;
    if (version_ == 3) {
        codepage_ = codepage;
        if (codepage_.empty()) codepage_ = encoding_of(mdb->f->code_page);
        if (!known_encoding(codepage_)) throw importerror("不认识的代码页：" + codepage_);
        mdbparts::voice v;
        jet3_charset(mdb, codepage_);
        mdbparts::heard(v.lines(), file_, pgsize);
    }
    mdb_set_date_fmt(mdb, "%Y-%m-%d");
    // The catalogue is a table too: its pages are checked as any other's first.
    MdbCatalogEntry catalogue{};
    catalogue.mdb = mdb;
    catalogue.object_type = MDB_TABLE;
    catalogue.table_pg = 2;
    std::snprintf(catalogue.object_name, sizeof catalogue.object_name, "MSysObjects");
    definition(mdb, &catalogue, file_, pages_);
    mdbparts::voice v;
    GPtrArray* read = mdb_read_catalog(mdb, MDB_TABLE);
    mdbparts::heard(v.lines(), file_, pgsize);
    if (read == nullptr) throw importerror(file_.string() + " 的表目录无法读取（文件已损坏），没有导入任何数据。");
}

jetfile::~jetfile() {
    if (!handle_) return;
    mdbparts::voice v;  // nothing it could say at the end would change what was read
    mdb_close(static_cast<MdbHandle*>(handle_));
}

bool jetfile::hastable(const std::string& name) const {
    return find_entry(static_cast<MdbHandle*>(handle_), name) != nullptr;
}

std::vector<std::string> jetfile::tables() const {
    auto* mdb = static_cast<MdbHandle*>(handle_);
    std::vector<std::string> out;
    for (guint i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (mdb_is_user_table(e)) out.emplace_back(e->object_name);
    }
    return out;
}

oldtable jetfile::read(const std::string& name, const std::vector<std::string>& columns,
                       const std::function<void(std::size_t)>& progress,
                       const std::function<void(const oldtable&, oldrow&)>& each) {
    auto* mdb_ = static_cast<MdbHandle*>(handle_);
    oldtable out;
    out.name = name;
    MdbCatalogEntry* entry = find_entry(mdb_, name);
    if (entry == nullptr) throw importerror("旧文件中没有表“" + name + "”。");
    tabledef def = definition(mdb_, entry, file_, pages_);
    MdbTableDef* t = def.t;
    std::vector<int> index;
    for (const auto& c : columns) {
        int found = -1;
        for (guint i = 0; i < t->num_cols; ++i) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i));
            if (same_name(col->name, c)) found = static_cast<int>(i);
        }
        if (found < 0) throw importerror("旧文件的表“" + name + "”中没有列“" + c + "”。");
        index.push_back(found);
        out.types.push_back(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, found))->col_type);
    }
    for (guint i = 0; i < t->num_cols; ++i) {
        if (std::find(index.begin(), index.end(), static_cast<int>(i)) == index.end()) {
            out.others.emplace_back(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i))->name);
        }
    }
    out.stated = t->num_rows;
    std::vector<MdbField> fields(t->num_cols + 1);
    const int pgsize = static_cast<int>(mdb_->fmt->pg_size);
    const int rco = mdb_->fmt->row_count_offset;
    std::size_t position = 0, readable = 0;
    // The rows are read whatever the definition's count says: a file Access
    // did not close cleanly keeps a stale count over pages that hold the rows.
    // libmdb speaks of a row it cannot crack, which is reported below; what
    // else it says is heard as for every other call.
    mdbparts::voice v;
    voice_ = &v;
    struct unset {
        void*& p;
        ~unset() { p = nullptr; }
    } done{voice_};
    const std::vector<std::uint32_t> pages = mdbparts::datapages(mdb_, t);
    std::vector<unsigned char> page(static_cast<std::size_t>(pgsize));
    const auto load = [&](std::uint32_t pg) {
        if (pg >= pages_ || mdb_read_pg(mdb_, pg) != pgsize) throw importerror(mdbparts::truncated(file_, pg));
        // A map can name a page the table no longer owns; libmdb passes over it too.
        return mdb_->pg_buf[0] == 0x01 && static_cast<unsigned long>(mdb_get_int32(mdb_->pg_buf, 4)) == entry->table_pg;
    };
    for (const std::uint32_t pg : pages) {
        if (!load(pg)) continue;
        const int stated = mdbparts::statedrows(mdb_->pg_buf, rco);
        if (stated > mdbparts::max_rows_per_page) {
            throw importerror("旧文件中表“" + name + "”的第 " + std::to_string(pg) + " 页已损坏（记有 " +
                              std::to_string(stated) + " 行，一页最多 " + std::to_string(mdbparts::max_rows_per_page) +
                              " 行），没有导入任何数据。");
        }
        std::copy(mdb_->pg_buf, mdb_->pg_buf + pgsize, page.begin());
        bool away = false;  // libmdb's buffer holds the page of a moved row
        const int rows = mdbparts::slots(page.data(), rco, pgsize);
        for (int r = 0; r < rows; ++r) {
            int rowstart = 0;
            std::size_t len = 0;
            mdbparts::slot where = mdbparts::findrow(page.data(), rco, pgsize, r, rowstart, len);
            if (where == mdbparts::slot::deleted) continue;  // not part of the table, as Access sees it
            ++position;
            if (where == mdbparts::slot::bad) {
                out.bad.push_back({name, position, "行位置无效（第 " + std::to_string(pg) + " 页）"});
                continue;
            }
            if (where == mdbparts::slot::moved) {
                const std::uint32_t to = mdbparts::pointer(page.data(), rowstart);
                away = true;
                where =
                    load(to >> 8) && static_cast<int>(to & 0xff) < mdbparts::slots(mdb_->pg_buf, rco, pgsize)
                        ? mdbparts::findrow(mdb_->pg_buf, rco, pgsize, static_cast<int>(to & 0xff), rowstart, len, true)
                        : mdbparts::slot::bad;
                if (where != mdbparts::slot::row) {
                    out.bad.push_back({name, position, "移动过的行找不到（第 " + std::to_string(pg) + " 页）"});
                    continue;
                }
            } else if (away) {
                load(pg);
                away = false;
            }
            if (mdb_crack_row(t, rowstart, len, fields.data()) <= 0) {
                out.bad.push_back({name, position, "行无法解读（第 " + std::to_string(pg) + " 页）"});
                continue;
            }
            oldrow row{position, {}};
            std::string trouble;
            for (std::size_t k = 0; k < index.size() && trouble.empty(); ++k) {
                const MdbField& f = fields[static_cast<std::size_t>(index[k])];
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, index[k]));
                if (col->col_type == MDB_BOOL) {
                    row.cells.emplace_back(f.is_null ? "0" : "1");
                } else if (f.is_null) {
                    row.cells.emplace_back(std::nullopt);
                } else if (f.siz < 0 || f.start < rowstart || f.start + f.siz > rowstart + static_cast<int>(len) ||
                           f.start + f.siz > pgsize) {
                    trouble = "列“" + columns[k] + "”超出了行的范围";
                } else {
                    std::string value;
                    trouble = cell(col, &f, columns[k], name, position, value);
                    row.cells.emplace_back(std::move(value));
                }
            }
            if (!trouble.empty()) {
                out.bad.push_back({name, position, trouble});
                continue;
            }
            ++readable;
            if (each)
                each(out, row);
            else
                out.rows.push_back(std::move(row));
            if (progress && readable % 10000 == 0) v.outside([&] { progress(readable); });
        }
    }
    std::vector<std::string> said;
    for (auto& l : v.lines()) {
        if (l.find("mdb_crack_row") == std::string::npos) said.push_back(std::move(l));
    }
    mdbparts::heard(said, file_, static_cast<std::size_t>(pgsize));
    out.seen = position;
    if (position < out.stated) {
        out.bad.push_back({name, position + 1,
                           "表的定义记有 " + std::to_string(out.stated) + " 行，只找到 " + std::to_string(position) +
                               " 行（文件被截断或已损坏）"});
    }
    return out;
}

void jetfile::outside(const std::function<void()>& f) {
    if (voice_ == nullptr) return f();
    static_cast<mdbparts::voice*>(voice_)->outside(f);
}

std::string jetfile::cell(void* column, const void* field, const std::string& colname, const std::string& table,
                          std::size_t position, std::string& value) {
    auto* mdb = static_cast<MdbHandle*>(handle_);
    auto* col = static_cast<MdbColumn*>(column);
    const auto& f = *static_cast<const MdbField*>(field);
    const std::string named = "列“" + colname + "”";
    if (!readable_type(col->col_type)) return named + "的类型无法读取（类型 " + std::to_string(col->col_type) + "）";
    if (col->col_type == MDB_DATETIME) {
        // libmdb prints a day before 1899-12-30 or after about 2700 as 1900-01-00.
        if (f.siz < 8 || !mdbparts::accessdate(mdb_get_double(mdb->pg_buf, f.start), value)) {
            return named + "不是有效的日期";
        }
        return "";
    }
    std::size_t stored = static_cast<std::size_t>(f.siz);
    std::size_t marks = 0;
    if (col->col_type == MDB_MEMO) {
        if (f.siz == 0) return "";  // an empty memo: no header, nothing to follow
        if (f.siz < MDB_MEMO_OVERHEAD) return named + "的长文本无法读取";
        const mdbparts::memo m = mdbparts::lookmemo(mdb, f.start, f.siz, pages_);
        if (m.state == mdbparts::memo::missing) {
            throw importerror(mdbparts::truncated(file_, m.page),
                              {table + " 第 " + std::to_string(position) + " 行：" + named + "的长文本无法读取"});
        }
        if (m.state == mdbparts::memo::broken) return named + "的长文本无法读取";
        stored = static_cast<std::size_t>(mdb_get_int32(mdb->pg_buf, f.start) & 0x3fffffff);
        marks = m.marks;
    } else if (col->col_type == MDB_TEXT) {
        marks = static_cast<std::size_t>(std::count(mdb->pg_buf + f.start, mdb->pg_buf + f.start + f.siz, '?'));
    }
    if (stored > max_value) return named + "的内容过长";
    mdb_set_bind_size(mdb, room_for(stored));
    char* text = col->col_type == MDB_NUMERIC ? mdb_numeric_to_string(mdb, f.start, col->col_scale, col->col_prec)
                                              : mdb_col_to_string(mdb, mdb->pg_buf, f.start, col->col_type, f.siz);
    value = text ? text : "";
    g_free(text);
    if (value.size() + 8 >= room_for(stored)) return named + "的内容过长";
    // libmdb puts a question mark in for each byte its code page cannot read,
    // so more of them than were stored mean the file was written in another one.
    if (version_ == 3 && (col->col_type == MDB_TEXT || col->col_type == MDB_MEMO) &&
        static_cast<std::size_t>(std::count(value.begin(), value.end(), '?')) > marks) {
        return named + "中有文字不属于代码页 " + codepage_ + "（可用 --codepage 指定旧文件的代码页）";
    }
    // libmdb gives an empty text when a long value's pages cannot be followed.
    if (col->col_type == MDB_MEMO && value.empty() && stored != 0) return named + "的长文本无法读取";
    return "";
}

}  // namespace rentora
