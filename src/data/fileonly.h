#pragma once

#include <cstddef>
#include <cstdint>

namespace rentora {

// What only a connection to a file can do, for the logic above the store:
// a connection on the server has none of it (dbconn::file() gives none).
class fileonly {
public:
    virtual ~fileonly() = default;

    // The index of names lives in the file's own tables: taken up, taken off
    // for this connection, dropped whole, built again from all the rows.
    virtual void attach_index() = 0;
    virtual void detach_index() = 0;
    virtual void drop_index() = 0;
    virtual void rebuild_index() = 0;
    // The engine's temporary data (an index's sort, a statement's journal) in
    // temporary files, or again where the engine keeps it by default: for a
    // long operation whose sorts would otherwise grow in memory with the rows.
    // True when they were in files before.
    virtual bool usetempfiles(bool files) = 0;

    // The main file as it lies on the disc, read through the connection's own
    // file object: never a descriptor of the program's, whose close would drop
    // the engine's locks. Only reads made under the connection's read lock see
    // whole pages. False when the engine cannot tell or read (errno is EIO then).
    virtual bool rawsize(std::uint64_t& bytes) = 0;
    virtual bool rawread(void* buffer, std::size_t bytes, std::uint64_t offset) = 0;

protected:
    fileonly() = default;
    fileonly(const fileonly&) = default;
    fileonly& operator=(const fileonly&) = default;
};

}  // namespace rentora
