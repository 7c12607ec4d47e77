#pragma once

#include <filesystem>

#include "shell/backup.h"

namespace rentora {

// Backup and restore when the data lives on the shop's server. Backup writes a
// cd.mdb of the server's data, read at one moment, into `folder`; restore loads
// the private copy of a chosen cd.mdb, which the restore has already checked,
// into the server in one transaction, which the other counters see whole or
// not at all, after keeping what the server held as a dated copy in the
// program's folder.
bool server_backup(context& ctx, diskio& io, const std::filesystem::path& folder, const copyprogress& progress);
// The restore's question, asked before the chosen file is copied or checked;
// on a yes, `dated` receives the name the server's data is to be kept under.
bool server_restore_asks(context& ctx, const std::string& stamp, std::filesystem::path& dated);
bool server_restore(context& ctx, const std::filesystem::path& checked, const std::filesystem::path& dated,
                    const copyprogress& progress);

}  // namespace rentora
