/*
 * Keeps the backup's memory as a small text file of key=value lines. Reading starts from an empty
 * state and fills in the keys it knows, so a missing file or line leaves that field at its
 * default. Writing puts out all five keys every time.
 */
#include "autobackup/state.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>

namespace rentora {

namespace fs = std::filesystem;

namespace {

// One line per value: a reason carries no line break of its own.
std::string oneline(std::string s) {
    // A break inside a reason would start a line of its own on reading: "x\ntold=1" would set
    // told.
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

}  // namespace

fs::path state_file(const fs::path& folder) { return folder / "autobackup.state"; }

backupstate read_backup_state(const fs::path& folder) {
    backupstate s;
    std::ifstream in(state_file(folder));
    std::string line;
    while (std::getline(in, line)) {
        // Only the first '=' splits, so "failed=a=b" gives the value "a=b".
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "lastgood") s.lastgood = value;
        if (key == "lastcopy") s.lastcopy = value;
        if (key == "failed") s.failed = value;
        if (key == "failedat") s.failedat = value;
        if (key == "told") s.told = value == "1";
    }
    return s;
}

bool write_backup_state(const fs::path& folder, const backupstate& s, diskio& io) {
    static std::atomic<unsigned> serial{0};
    const std::string text = "lastgood=" + oneline(s.lastgood) + "\nlastcopy=" + oneline(s.lastcopy) +
                             "\nfailed=" + oneline(s.failed) + "\nfailedat=" + oneline(s.failedat) +
                             "\ntold=" + (s.told ? "1" : "0") + "\n";
    const fs::path target = state_file(folder);
    // The process id separates programs and the serial separates writes within one, so two writers
    // never share a temporary file.
    const fs::path temp = folder / (".autobackup.state." + std::to_string(getpid()) + "-" + std::to_string(serial++));
    if (write_whole(io, temp.string(), target.string(), text, false).err != 0) return false;
    syncfolder(io, folder.string());
    return true;
}

}  // namespace rentora
