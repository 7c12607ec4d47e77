#include "import/jetfile.h"

#include <mdbtools.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace rentora {

namespace {

// libmdb converts a text into a buffer of its bind size and cuts it there
// (16 KB by default). The size is set for each value from the value's own
// stored length: UTF-8 takes at most three bytes for each byte stored. A
// value longer than the cap, or one that still fills its buffer, is reported,
// never cut.
constexpr std::size_t max_value = 64u << 20;
std::size_t room_for(std::size_t stored) { return 3 * stored + 64; }
constexpr int offset_mask = 0x1fff;
constexpr int deleted_flag = 0x4000;

bool fits_pages(const std::filesystem::path& file, std::size_t pagesize, std::uintmax_t* size) {
    std::error_code ec;
    *size = std::filesystem::file_size(file, ec);
    return !ec && *size >= 3 * pagesize && *size % pagesize == 0;
}

// The encoding libmdb reads Jet 3 texts with comes from the environment when
// the file is opened; it is set for this file alone and put back at once.
void jet3_charset(MdbHandle* mdb, const std::string& name) {
    const char* before = std::getenv("MDB_JET3_CHARSET");
    const std::string saved = before ? before : "";
    mdb_iconv_close(mdb);
    setenv("MDB_JET3_CHARSET", name.c_str(), 1);
    mdb_iconv_init(mdb);
    if (before) setenv("MDB_JET3_CHARSET", saved.c_str(), 1);
    else unsetenv("MDB_JET3_CHARSET");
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
    ~tabledef() {
        if (t) mdb_free_tabledef(t);
    }
};

// A large table's page list lives in map pages; libmdb ends the process when
// one of them lies past the end of the file, so they are checked first.
bool maps_inside(MdbTableDef* t, std::uintmax_t pages) {
    if (t->map_sz < 1 || t->usage_map[0] != 1) return true;
    for (std::size_t at = 1; at + 4 <= t->map_sz; at += 4) {
        const auto pg = static_cast<std::uint32_t>(mdb_get_int32(t->usage_map, static_cast<int>(at)));
        if (pg >= pages) return false;
    }
    return true;
}

// The question marks a Jet 3 text or memo holds as stored. libmdb puts one in
// for each byte that its code page cannot read, so more of them after the
// conversion mean that the file was written in another code page.
std::size_t stored_marks(MdbHandle* mdb, int type, int start, int size) {
    const auto count = [](const unsigned char* p, long n) {
        std::size_t k = 0;
        for (long i = 0; i < n; ++i) k += p[i] == '?';
        return k;
    };
    if (type == MDB_TEXT) return count(mdb->pg_buf + start, size);
    const auto head = static_cast<std::uint32_t>(mdb_get_int32(mdb->pg_buf, start));
    if (head & 0x80000000u) return count(mdb->pg_buf + start + MDB_MEMO_OVERHEAD, size - MDB_MEMO_OVERHEAD);
    void* buf = nullptr;
    int at = 0;
    std::size_t len = 0;
    int pg_row = static_cast<int>(mdb_get_int32(mdb->pg_buf, start + 4));
    if (head & 0x40000000u) {
        if (mdb_find_pg_row(mdb, pg_row, &buf, &at, &len) != 0) return 0;
        return count(static_cast<unsigned char*>(buf) + at, static_cast<long>(len));
    }
    std::size_t marks = 0;
    for (int parts = 0; pg_row != 0 && parts < 100000; ++parts) {
        if (mdb_find_pg_row(mdb, pg_row, &buf, &at, &len) != 0 || len < 4) break;
        marks += count(static_cast<unsigned char*>(buf) + at + 4, static_cast<long>(len) - 4);
        pg_row = static_cast<int>(mdb_get_int32(buf, at));
    }
    return marks;
}

}  // namespace

jetfile::jetfile(const std::filesystem::path& file, const std::string& codepage) {
    MdbHandle* mdb_ = nullptr;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw importerror("找不到旧数据库文件：" + file.string());
    {
        std::ifstream in(file, std::ios::binary);
        char head[0x18] = {};
        in.read(head, sizeof head);
        if (!in || head[0] != 0 || std::memcmp(head + 4, "Standard Jet DB", 15) != 0) {
            if (in && head[0] == 0 && std::memcmp(head + 4, "Standard ACE DB", 15) == 0) {
                throw importerror(file.string() + " 是 Access 2007 以后的 .accdb 文件，请先在 Access 中另存为 .mdb（Access 2000 格式）。");
            }
            throw importerror(file.string() + " 不是 Access（Jet）数据库文件。");
        }
    }
    mdb_ = mdb_open(file.c_str(), MDB_NOFLAGS);
    handle_ = mdb_;
    if (mdb_ == nullptr) throw importerror(file.string() + " 不是可以读取的 Access（Jet）数据库文件。");
    version_ = mdb_->f->jet_version == MDB_VER_JET3 ? 3 : mdb_->f->jet_version == MDB_VER_JET4 ? 4 : 5;
    std::uintmax_t size = 0;
    if (!fits_pages(file, static_cast<std::size_t>(mdb_->fmt->pg_size), &size)) {
        mdb_close(mdb_);
        handle_ = nullptr;
        throw importerror(file.string() + " 不完整（文件被截断或已损坏），没有导入任何数据。");
    }
    if (version_ == 3) {
        codepage_ = codepage;
        if (codepage_.empty()) codepage_ = encoding_of(mdb_->f->code_page);
        if (!known_encoding(codepage_)) {
            mdb_close(mdb_);
            mdb_ = nullptr;
            throw importerror("不认识的代码页：" + codepage_);
        }
        jet3_charset(mdb_, codepage_);
    }
    mdb_set_date_fmt(mdb_, "%Y-%m-%d");
    if (mdb_read_catalog(mdb_, MDB_TABLE) == nullptr) {
        mdb_close(mdb_);
        handle_ = nullptr;
        throw importerror(file.string() + " 的表目录无法读取（文件已损坏），没有导入任何数据。");
    }
    pages_ = size / static_cast<std::uintmax_t>(mdb_->fmt->pg_size);
}

jetfile::~jetfile() {
    if (handle_) mdb_close(static_cast<MdbHandle*>(handle_));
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
                       const std::function<void(std::size_t)>& progress) {
    auto* mdb_ = static_cast<MdbHandle*>(handle_);
    oldtable out;
    out.name = name;
    MdbCatalogEntry* entry = find_entry(mdb_, name);
    if (entry == nullptr) throw importerror("旧文件中没有表“" + name + "”。");
    tabledef def{mdb_read_table(entry)};
    if (def.t == nullptr || mdb_read_columns(def.t) == nullptr) {
        throw importerror("旧文件中表“" + name + "”的定义无法读取（文件已损坏）。");
    }
    MdbTableDef* t = def.t;
    if (!maps_inside(t, pages_)) throw importerror("旧文件中表“" + name + "”的页表指向文件以外（文件被截断）。");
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
    std::size_t position = 0;
    mdb_rewind_table(t);
    while (t->num_rows > 0 && mdb_read_next_dpg(t)) {
        const int rows = mdb_get_int16(mdb_->pg_buf, mdb_->fmt->row_count_offset);
        for (int r = 0; r < rows; ++r) {
            int start = 0;
            std::size_t len = 0;
            if (mdb_find_row(mdb_, r, &start, &len) != 0) {
                out.bad.push_back({name, ++position, "行位置无效（第 " + std::to_string(t->cur_phys_pg) + " 页）"});
                continue;
            }
            if (start & deleted_flag) continue;  // a deleted row: not part of the table
            ++position;
            const int rowstart = start & offset_mask;
            if (len == 0 || mdb_crack_row(t, rowstart, len, fields.data()) <= 0) {
                out.bad.push_back({name, position, "行无法解读（第 " + std::to_string(t->cur_phys_pg) + " 页）"});
                continue;
            }
            oldrow row{position, {}};
            std::string trouble;
            for (std::size_t k = 0; k < index.size(); ++k) {
                const MdbField& f = fields[static_cast<std::size_t>(index[k])];
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, index[k]));
                if (col->col_type == MDB_BOOL) {
                    row.cells.emplace_back(f.is_null ? "0" : "1");
                    continue;
                }
                if (f.is_null) {
                    row.cells.emplace_back(std::nullopt);
                    continue;
                }
                if (f.siz < 0 || f.start < rowstart || f.start + f.siz > rowstart + static_cast<int>(len) ||
                    f.start + f.siz > pgsize) {
                    trouble = "列“" + columns[k] + "”超出了行的范围";
                    break;
                }
                std::size_t stored = static_cast<std::size_t>(f.siz);
                if (col->col_type == MDB_MEMO && f.siz >= MDB_MEMO_OVERHEAD) {
                    stored = static_cast<std::size_t>(mdb_get_int32(mdb_->pg_buf, f.start) & 0x3fffffff);
                }
                if (stored > max_value) {
                    trouble = "列“" + columns[k] + "”的内容过长";
                    break;
                }
                mdb_set_bind_size(mdb_, room_for(stored));
                char* text = col->col_type == MDB_NUMERIC
                                 ? mdb_numeric_to_string(mdb_, f.start, col->col_scale, col->col_prec)
                                 : mdb_col_to_string(mdb_, mdb_->pg_buf, f.start, col->col_type, f.siz);
                std::string value = text ? text : "";
                g_free(text);
                if (value.size() + 8 >= room_for(stored)) {
                    trouble = "列“" + columns[k] + "”的内容过长";
                    break;
                }
                if (version_ == 3 && (col->col_type == MDB_TEXT || col->col_type == MDB_MEMO) &&
                    static_cast<std::size_t>(std::count(value.begin(), value.end(), '?')) >
                        stored_marks(mdb_, col->col_type, f.start, f.siz)) {
                    trouble = "列“" + columns[k] + "”中有文字不属于代码页 " + codepage_ +
                              "（可用 --codepage 指定旧文件的代码页）";
                    break;
                }
                // libmdb gives an empty text when a long value's pages cannot be followed.
                if (col->col_type == MDB_MEMO && value.empty() && f.siz >= MDB_MEMO_OVERHEAD &&
                    (mdb_get_int32(mdb_->pg_buf, f.start) & 0x3fffffff) != 0) {
                    trouble = "列“" + columns[k] + "”的长文本无法读取";
                    break;
                }
                row.cells.emplace_back(std::move(value));
            }
            if (!trouble.empty()) {
                out.bad.push_back({name, position, trouble});
                continue;
            }
            out.rows.push_back(std::move(row));
            if (progress && out.rows.size() % 10000 == 0) progress(out.rows.size());
        }
    }
    out.seen = position;
    if (position < out.stated) {
        out.bad.push_back({name, position + 1,
                           "表的定义记有 " + std::to_string(out.stated) + " 行，只找到 " + std::to_string(position) +
                               " 行（文件被截断或已损坏）"});
    }
    return out;
}

}  // namespace rentora
