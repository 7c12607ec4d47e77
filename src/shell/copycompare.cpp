#include "shell/copycompare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "data/fileonly.h"
#include "store/filebytes.h"

namespace rentora {

namespace fs = std::filesystem;
using namespace copysteps;

namespace {

// Well under a millisecond of reading from memory: what a sale may wait for one step.
constexpr std::uint64_t step = 1 << 20;
constexpr std::uint64_t syncstep = 16 << 20;
// The pages changed under the last read lock are kept in memory until it is
// given up; beyond this the lock is given up sooner and the pass made again.
constexpr std::uint64_t heldpages = 64 << 20;
constexpr std::size_t marksize = 32;  // the IV and the start of the HMAC

struct pagelayout {
    std::size_t size = 4096;
    std::size_t mark = 4096 - 80;  // where a page's IV begins
};

pagelayout layout(dbconn& conn) {
    dbstmt q(conn, "PRAGMA page_size");
    pagelayout l;
    if (q.step()) l.size = static_cast<std::size_t>(q.integer(0));
    l.mark = l.size - page_reserve(l.size);
    return l;
}

// Two things of every page, as copied: its mark (the IV and the start of the
// HMAC, which change whenever the engine writes the page) tells a page
// changed since; a hash of all its bytes tells a page the disc spoilt.
class marks {
public:
    explicit marks(pagelayout l) : l_(l) {}
    bool same(std::uint64_t page, const char* bytes) const {
        return page < hashes_.size() && std::memcmp(&kept_[page * marksize], bytes + l_.mark, marksize) == 0;
    }
    bool whole(std::uint64_t page, const char* bytes) const {
        return page < hashes_.size() && hashes_[page] == hash(bytes);
    }
    void set(std::uint64_t page, const char* bytes) {
        if (hashes_.size() <= page) {
            hashes_.resize(page + 1);
            kept_.resize((page + 1) * marksize);
        }
        std::memcpy(&kept_[page * marksize], bytes + l_.mark, marksize);
        hashes_[page] = hash(bytes);
    }
    void truncate(std::uint64_t pages) {
        if (hashes_.size() > pages) {
            hashes_.resize(pages);
            kept_.resize(pages * marksize);
        }
    }
    const pagelayout& layout() const { return l_; }

private:
    // Four lanes of a multiply and shift, fast enough beside the read itself.
    std::uint64_t hash(const char* bytes) const {
        std::uint64_t lane[4] = {1, 2, 3, 4};
        for (std::size_t at = 0; at + 32 <= l_.size; at += 32) {
            for (int k = 0; k < 4; ++k) {
                std::uint64_t w;
                std::memcpy(&w, bytes + at + 8 * k, 8);
                lane[k] = (lane[k] ^ w) * 0x9e3779b97f4a7c15ULL;
                lane[k] ^= lane[k] >> 29;
            }
        }
        return lane[0] ^ (lane[1] << 1) ^ (lane[2] << 2) ^ (lane[3] << 3);
    }

    pagelayout l_;
    std::vector<char> kept_;
    std::vector<std::uint64_t> hashes_;
};

// A read lock of its own for one step.
class readlock {
public:
    explicit readlock(dbconn& c) : c_(c) { c_.beginread(); }
    ~readlock() {
        try {
            c_.rollback();
        } catch (const dberror&) {
        }
    }
    readlock(const readlock&) = delete;
    readlock& operator=(const readlock&) = delete;

private:
    dbconn& c_;
};

bool putat(int fd, const char* bytes, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, bytes, n, static_cast<off_t>(at));
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;
        if (put <= 0) return false;
        bytes += put;
        n -= static_cast<std::size_t>(put);
        at += static_cast<std::uint64_t>(put);
    }
    return true;
}

bool putall(diskio& io, int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t put = io.write(fd, bytes, n);
        if (put < 0 && errno == EINTR) continue;
        if (put == 0) errno = ENOSPC;
        if (put <= 0) return false;
        bytes += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

struct changed {
    std::uint64_t at;
    std::string bytes;
};

// One pass over the file: under a read lock per step, or under one for the
// whole pass (`whole`), the pages whose mark differs from the copy's are
// taken. A step's pages are written at once; a whole pass keeps them until
// its lock is given up. False with errno on a failed read or write; `more`
// tells that a whole pass gave up its lock early and is to be made again.
bool pass(dbconn& conn, fileonly& raw, int fd, marks& m, bool whole, std::uint64_t& size, bool& more) {
    more = false;
    const std::size_t page = m.layout().size;
    std::vector<char> buffer(step);
    std::vector<changed> held;
    std::uint64_t heldbytes = 0;
    std::optional<readlock> lock;
    if (whole) lock.emplace(conn);
    if (!raw.rawsize(size)) return false;
    for (std::uint64_t at = 0; at < size && !more;) {
        std::optional<readlock> steplock;
        if (!whole) {
            steplock.emplace(conn);
            if (!raw.rawsize(size)) return false;
            if (at >= size) break;
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(step, size - at));
        if (!raw.rawread(buffer.data(), n, at)) return false;
        steplock.reset();
        std::vector<changed> mine;
        for (std::size_t off = 0; off + page <= n; off += page) {
            const std::uint64_t p = (at + off) / page;
            if (m.same(p, buffer.data() + off)) continue;
            m.set(p, buffer.data() + off);
            mine.push_back({at + off, std::string(buffer.data() + off, page)});
        }
        if (whole) {
            for (auto& c : mine) {
                heldbytes += c.bytes.size();
                held.push_back(std::move(c));
            }
            more = heldbytes > heldpages;
        } else {
            for (const auto& c : mine) {
                if (!putat(fd, c.bytes.data(), c.bytes.size(), c.at)) return false;
            }
        }
        at += n;
    }
    lock.reset();
    for (const auto& c : held) {
        if (!putat(fd, c.bytes.data(), c.bytes.size(), c.at)) return false;
    }
    return true;
}

// The copy as it lies on the disc, page by page against the marks.
std::optional<bool> readback(diskio& io, const fs::path& temp, const marks& m, std::uint64_t size,
                             const copyprogress& progress) {
    const int fd = io.open(temp.string(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const std::size_t page = m.layout().size;
    std::vector<char> buffer(step);
    std::uint64_t done = 0;
    std::optional<bool> out;
    int err = 0;
    while (!out) {
        if (progress && !progress(size + done, 2 * size)) {
            err = ECANCELED;
            break;
        }
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t r = io.read(fd, buffer.data() + got, buffer.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                err = errno;
                break;
            }
            if (r == 0) break;
            got += static_cast<std::size_t>(r);
        }
        if (err != 0) break;
        if (got == 0) {
            out = done == size;
            break;
        }
        if (got % page != 0 || done + got > size) out = false;
        for (std::size_t off = 0; !out && off < got; off += page) {
            if (!m.whole((done + off) / page, buffer.data() + off)) out = false;
        }
        done += got;
    }
    io.close(fd);
    if (!out) errno = err;
    return out;
}

template <class Fail>
outcome copy_open(diskio& io, dbconn& conn, fileonly& raw, marks& m, int& fd, const fs::path& temp,
                  const copyprogress& progress, livecopy& out, Fail fail) {
    const std::size_t page = m.layout().size;
    // The first pass writes the copy in order, a step under each read lock.
    std::uint64_t size = 0;
    if (!raw.rawsize(size)) return fail(readfail());
    std::vector<char> buffer(step);
    for (std::uint64_t at = 0;; at += step) {
        if (progress && !progress(std::min(at, size), 2 * size)) return fail(failure{false, ECANCELED});
        std::size_t n = 0;
        {
            readlock lock(conn);
            if (!raw.rawsize(size)) return fail(readfail());
            if (at >= size) break;
            n = static_cast<std::size_t>(std::min<std::uint64_t>(step, size - at));
            if (!raw.rawread(buffer.data(), n, at)) return fail(readfail());
        }
        for (std::size_t off = 0; off + page <= n; off += page) m.set((at + off) / page, buffer.data() + off);
        if (!putall(io, fd, buffer.data(), n)) return fail(writefail());
        if ((at + n) % syncstep == 0) io.writeback(fd, static_cast<off_t>(at + n - syncstep), syncstep);
    }
    // What the sales changed meanwhile, in steps, then under one lock.
    bool more = false;
    if (!pass(conn, raw, fd, m, false, size, more)) return fail(errno == EIO ? readfail() : writefail());
    for (int tries = 0;; ++tries) {
        if (!pass(conn, raw, fd, m, true, size, more)) return fail(errno == EIO ? readfail() : writefail());
        if (!more) break;
        if (tries >= 5) return fail(failure{false, EBUSY});
    }
    m.truncate(size / page);
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return fail(writefail());
    if (progress) progress(size, 2 * size);
    if (io.fsync(fd) != 0) return fail(writefail());
    const int closed = io.close(std::exchange(fd, -1));
    if (closed != 0) return fail(writefail());
    const auto same = readback(io, temp, m, size, progress);
    if (!same) {
        const failure f{errno != ECANCELED, errno};
        io.unlink(temp.string());
        return f;
    }
    out.size = size;
    out.differs = !*same;
    return std::nullopt;
}

}  // namespace

outcome copy_live(diskio& io, dbconn& conn, const fs::path& target, fs::path& temp, const copyprogress& progress,
                  livecopy& out) {
    fileonly& raw = *conn.file();
    marks m(layout(conn));
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temp = tempname(target, "partial");
        fd = io.open(temp.string(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, privatemode);
        if (fd < 0 && errno != EEXIST) return writefail();
    }
    if (fd < 0) return writefail();
    const auto fail = [&](outcome f) {
        if (fd >= 0) io.close(std::exchange(fd, -1));
        io.unlink(temp.string());
        return f;
    };
    try {
        return copy_open(io, conn, raw, m, fd, temp, progress, out, fail);
    } catch (...) {
        fail(std::nullopt);
        throw;
    }
}

}  // namespace rentora
