#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rentora {

// Everything that stops an import: a Chinese message for the shop owner and,
// where there are several, one line per case (each duplicate, each bad row).
class importerror : public std::runtime_error {
public:
    importerror(const std::string& message, std::vector<std::string> details = {})
        : std::runtime_error(message), details_(std::move(details)) {}
    const std::vector<std::string>& details() const { return details_; }

private:
    std::vector<std::string> details_;
};

// A row of an old table that could not be read, or a value that cannot be kept.
struct badrow {
    std::string table;
    std::size_t position;  // counted from 1 in the file's own row order
    std::string what;
};

// One row as the old file holds it: each wanted column's text, or no value.
struct oldrow {
    std::size_t position;
    std::vector<std::optional<std::string>> cells;
};

struct oldtable {
    std::string name;
    std::vector<int> types;  // libmdb's column type of each wanted column
    std::vector<oldrow> rows;
    std::vector<badrow> bad;
    std::size_t stated = 0;           // the row count in the table's definition
    std::size_t seen = 0;             // the rows met in the file, readable or not
    std::vector<std::string> others;  // columns of the old table that were not asked for
};

// An Access file (Jet 3 or 4) opened read-only through libmdb. The Jet
// database password is only a field of the header and is not needed to read.
class jetfile {
public:
    // `codepage` names the text encoding of a Jet 3 file (e.g. "CP936");
    // empty takes the one in the file's header, else CP936.
    jetfile(const std::filesystem::path& file, const std::string& codepage);
    ~jetfile();
    jetfile(const jetfile&) = delete;
    jetfile& operator=(const jetfile&) = delete;

    int version() const { return version_; }  // 3, 4, or higher for newer Access files
    const std::string& codepage() const { return codepage_; }
    bool hastable(const std::string& name) const;
    // The names of the file's own tables (not Access's system tables), in catalogue order.
    std::vector<std::string> tables() const;

    // Reads every row of a table, the named columns in the order given.
    // `progress` is told the rows read so far every 10,000 rows. With `each`,
    // every readable row goes to it as it is read and none is kept in `rows`,
    // so that a table of any size takes the memory of one row. What `each`
    // has to say goes through `outside`: libmdb's voice is caught meanwhile.
    oldtable read(const std::string& name, const std::vector<std::string>& columns,
                  const std::function<void(std::size_t)>& progress = {},
                  const std::function<void(const oldtable&, oldrow&)>& each = {});

    // Runs `f` with standard error as it was, also from within `each`.
    void outside(const std::function<void()>& f);

private:
    void open(const std::string& codepage);
    // One value of a row (libmdb's MdbColumn and MdbField) as text into `value`;
    // what is wrong with it otherwise. Throws when a page it needs is missing.
    std::string cell(void* column, const void* field, const std::string& colname, const std::string& table,
                     std::size_t position,
                     std::string& value);  // the rest of the constructor, once libmdb has the file
    void* handle_ = nullptr;               // libmdb's MdbHandle, which has no name to declare it by
    std::filesystem::path file_;
    int version_ = 0;
    std::string codepage_;
    std::uintmax_t pages_ = 0;  // the whole pages in the file; bytes after the last one are not read
    void* voice_ = nullptr;     // the mdbparts::voice of the read under way
};

}  // namespace rentora
