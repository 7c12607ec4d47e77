#pragma once

#include <cstdint>
#include <filesystem>

#include "shell/backup.h"
#include "shell/copysteps.h"

namespace rentora {

class dbconn;

// What a live copy came to.
struct livecopy {
    std::uint64_t size = 0;  // the bytes of the file as it was copied
    bool differs = false;    // the copy read back from the disc is not what was copied
};

// A copy of the open working file under a hidden name beside `target`, made
// while the counter goes on selling. A sale waits for a read lock only as
// long as one short step takes: the file is copied in steps of a few MB, each
// under a read lock of its own, then compared again page by page, and last
// compared once more under one read lock (a read of the file from memory, no
// write) in which only the pages changed since are taken. A page the engine
// writes gets a fresh IV and an HMAC over its bytes at its end, so those
// bytes tell a changed page. Every read goes through the connection's own
// file (never a descriptor of this program's, whose close would drop the
// engine's locks). The copy is synced, read back from the disc and compared
// with what was copied. The progress counts the copy, then its reading back.
copysteps::outcome copy_live(diskio& io, dbconn& conn, const std::filesystem::path& target, std::filesystem::path& temp,
                             const copyprogress& progress, livecopy& out);

}  // namespace rentora
