/*
 * Reads and rewrites rentora.ini as a plain list of lines, grouped by [section] headers into
 * key=value entries. Nothing is cached: a read scans the file from the top, and a write loads the
 * lines again, builds the new list in memory and hands it to one function that swaps the whole
 * file. Both directions share the same line tests, so spacing around names, values and brackets is
 * accepted alike. A missing file reads as no lines, so defaults apply and the first write creates
 * it. A failed write surfaces as std::runtime_error.
 */
#include "data/settings.h"

#include "base/syswords.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace rentora {

namespace {

// The entries of the [database] section, as they are written.
constexpr std::string_view password_entry = "password=";
// Both entry constants carry their '=', because is_key compares with it and save puts the value
// straight behind it.
constexpr std::string_view pending_entry = "pending=";

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // A blank line has no first character to keep; without this return, substr would get npos and
    // throw.
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool is_section(const std::string& line, std::string* name) {
    const std::string t = trim(line);
    // The size test comes first because front() and back() need a character, and a lone "[" must
    // not count as both brackets.
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    *name = trim(t.substr(1, t.size() - 2));
    return true;
}

bool is_key(const std::string& line, std::string_view entry, std::string* value) {
    const std::string t = trim(line);
    const auto eq = t.find('=');
    // Only the first '=' splits the line, so "password = a=b" matches "password=" and gives "a=b".
    // Names are compared with their case.
    if (eq == std::string::npos || trim(t.substr(0, eq)) + '=' != entry) return false;
    *value = trim(t.substr(eq + 1));
    return true;
}

std::vector<std::string> readlines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// The value of an entry of [database] in the file, if it is there and not empty.
std::optional<std::string> entry(const std::filesystem::path& folder, std::string_view key) {
    std::string section, value, name;
    for (const auto& line : readlines(settings_file(folder))) {
        // The first entry that is not empty wins; an empty one is passed over, so a later
        // duplicate can still supply the value.
        if (is_section(line, &name))
            section = name;
        else if (section == "database" && is_key(line, key, &value) && !value.empty())
            return value;
    }
    return std::nullopt;
}

// The file replaced whole: written under a temporary name that only its owner
// may read (it holds the password), synced, then renamed over the old one.
void replace(const std::filesystem::path& folder, const std::vector<std::string>& lines, diskio& io) {
    const auto target = settings_file(folder);
    const auto temp = folder / "rentora.ini.tmp";
    std::string text;
    for (const auto& l : lines) text += l + '\n';
    // A temporary left by an interrupted write goes first, so that neither its content nor its
    // permissions carry over. The result is ignored, since usually there is none.
    io.unlink(temp.string());
    const wholewrite w = write_whole(io, temp.string(), target.string(), text, true);
    // The two failures name different files: the temporary when it could not even be opened, the
    // target when a later step failed.
    if (!w.opened) throw std::runtime_error("无法写入 " + temp.string() + "：" + system_words(w.err));
    if (w.err != 0) throw std::runtime_error("无法写入 " + target.string() + "：" + system_words(w.err));
    // The rename is an entry in the folder, so it survives a power cut for certain only once the
    // folder is synced as well.
    syncfolder(io, folder.string());
}

// Sets password= (and pending=, or removes it) in [database], keeping every other line.
void save(const std::filesystem::path& folder, const std::string& password, const std::optional<std::string>& pending,
          diskio& io) {
    std::vector<std::string> lines = readlines(settings_file(folder));
    std::vector<std::string> out;
    std::string section, value, name;
    bool written = false;
    int database_at = -1;
    for (const auto& line : lines) {
        if (is_section(line, &name)) {
            section = name;
            // The index counts lines of out, not of the file, because dropped lines shift the two
            // apart. Only the first [database] header is remembered.
            if (section == "database" && database_at < 0) database_at = static_cast<int>(out.size());
        } else if (section == "database" && is_key(line, pending_entry, &value)) {
            continue;  // written again below when there is one
        } else if (section == "database" && is_key(line, password_entry, &value)) {
            // Duplicate password lines collapse into the first, which keeps its place.
            if (written) continue;
            out.push_back(std::string(password_entry) + password);
            written = true;
            continue;
        }
        out.push_back(line);
    }
    if (database_at < 0) {
        out.push_back("[database]");
        database_at = static_cast<int>(out.size()) - 1;
    }
    // The password line of [database], put at the top of the section when it is new.
    std::size_t at = static_cast<std::size_t>(database_at) + 1;
    if (!written) {
        out.insert(out.begin() + static_cast<long>(at), std::string(password_entry) + password);
    } else {
        // Finds the kept password line so that pending= lands right below it. With [database] at 2
        // and the password at 4, at moves from 3 to 4 and pending= is inserted at 5. A new
        // password goes in at 3 instead, and pending= at 4.
        for (std::string v; at < out.size() && !is_key(out[at], password_entry, &v);) ++at;
    }
    if (pending) out.insert(out.begin() + static_cast<long>(at) + 1, std::string(pending_entry) + *pending);
    replace(folder, out, io);
}

// Replaces the entries of one section, or removes it for none, keeping every other line.
void replace_section(const std::filesystem::path& folder, const std::string& section,
                     const std::vector<std::string>& entries, diskio& io) {
    std::vector<std::string> out;
    std::string current, name;
    bool placed = false;
    for (const auto& line : readlines(settings_file(folder))) {
        if (is_section(line, &name)) {
            current = name;
            if (current == section) {
                // The first matching header is kept as written, with the new entries below it;
                // with no entries the header goes too. Later sections of the same name are dropped
                // either way.
                if (!placed && !entries.empty()) {
                    out.push_back(line);
                    out.insert(out.end(), entries.begin(), entries.end());
                }
                placed = true;
                continue;
            }
        }
        // Drops the old body of the section, including blank lines and notes inside it.
        if (current == section) continue;
        out.push_back(line);
    }
    if (!placed && !entries.empty()) {
        out.push_back("[" + section + "]");
        out.insert(out.end(), entries.begin(), entries.end());
    }
    replace(folder, out, io);
}

}  // namespace

std::optional<backupsettings> read_backup_settings(const std::filesystem::path& folder) {
    const auto entries = read_section(folder, "backup");
    if (!entries) return std::nullopt;
    backupsettings s;
    bool when = false;
    for (const auto& [key, value] : *entries) {
        if (key == "folder") {
            s.folder = value;
        } else if (key == "keep") {
            // A count the file cannot mean is never read as another one: "keep
            // none" would remove every copy, and a guess keeps more or fewer
            // than the shop asked for.
            int n = 0;
            std::size_t used = 0;
            try {
                // stoi stops at the first character it cannot use: "12abc" gives 12 with used at
                // 2, which the length test below refuses. A number too large for int throws and
                // leaves used at 0.
                n = std::stoi(value, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // stoi alone would take a sign or leading blanks; the value must be digits only.
            const bool digits = !value.empty() && value.find_first_not_of("0123456789") == std::string::npos;
            if (digits && used == value.size() && n >= 1 && n <= backupsettings::mostkept)
                s.keep = n;
            else
                s.fault = "rentora.ini 的 [backup] 中 keep=" + value + " 不对：保留的份数应是 1 到 " +
                          std::to_string(backupsettings::mostkept) + " 之间的整数";
        } else if (key == "when") {
            when = true;
            // Looks for the words anywhere in the value, so their order and separator do not
            // matter.
            s.atstart = value.find("start") != std::string::npos;
            s.atexit = value.find("exit") != std::string::npos;
        }
    }
    // A section without when= backs up at the start. One whose when= names neither word counts as
    // no automatic backup.
    if (!when) s.atstart = true;
    if (s.folder.empty() || (!s.atstart && !s.atexit)) return std::nullopt;
    return s;
}

void write_backup_settings(const std::filesystem::path& folder, const std::optional<backupsettings>& backup,
                           diskio& io) {
    // Stays empty when there is no backup, which replace_section takes as the order to remove the
    // section.
    std::vector<std::string> entries;
    if (backup) {
        std::string when;
        if (backup->atstart) when = "start";
        // Gives "start", "exit" or "start,exit", the words read_backup_settings looks for.
        if (backup->atexit) when += when.empty() ? "exit" : ",exit";
        entries = {"folder=" + backup->folder, "keep=" + std::to_string(backup->keep), "when=" + when};
    }
    replace_section(folder, "backup", entries, io);
}

std::optional<std::vector<std::pair<std::string, std::string>>> read_section(const std::filesystem::path& folder,
                                                                             const std::string& section) {
    std::optional<std::vector<std::pair<std::string, std::string>>> out;
    std::string current, name;
    for (const auto& line : readlines(settings_file(folder))) {
        if (is_section(line, &name)) {
            current = name;
            // Engaged at the first matching header, so a section without entries gives an empty
            // list rather than nothing. Sections of the same name are read as one.
            if (current == section && !out) out.emplace();
            continue;
        }
        if (current != section) continue;
        const std::string t = trim(line);
        const auto eq = t.find('=');
        // Lines without '=' are skipped; duplicate keys are all kept, and the caller decides which
        // counts.
        if (eq != std::string::npos) out->emplace_back(trim(t.substr(0, eq)), trim(t.substr(eq + 1)));
    }
    return out;
}

void write_setting(const std::filesystem::path& folder, const std::string& section, const std::string& key,
                   const std::string& value, diskio& io) {
    std::vector<std::string> out;
    std::string current, name, old;
    const std::string entry = key + "=";
    bool found = false, written = false;
    for (const auto& line : readlines(settings_file(folder))) {
        if (is_section(line, &name)) {
            // The entry goes at the end of its section when it is new there.
            if (current == section && !written) {
                out.push_back(entry + value);
                written = true;
            }
            current = name;
            found = found || current == section;
        } else if (current == section && is_key(line, entry, &old)) {
            // The first match is replaced in place and further ones are dropped.
            if (!written) out.push_back(entry + value);
            written = true;
            continue;
        }
        out.push_back(line);
    }
    // A missing section is added at the end of the file. When the section was the last one, no
    // header follows to trigger the insertion above, so the next line appends the entry.
    if (!found) out.push_back("[" + section + "]");
    if (!written) out.push_back(entry + value);
    replace(folder, out, io);
}

std::string default_db_password() { return "jq"; }

std::filesystem::path settings_file(const std::filesystem::path& folder) { return folder / "rentora.ini"; }

std::string read_db_password(const std::filesystem::path& folder) {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("RENTORA_DB_PASSWORD"); env != nullptr && *env != '\0') return env;
    return file_db_password(folder);
}

std::string file_db_password(const std::filesystem::path& folder) {
    return entry(folder, password_entry).value_or(default_db_password());
}

std::optional<std::string> read_pending_password(const std::filesystem::path& folder) {
    return entry(folder, pending_entry);
}

void write_db_password(const std::filesystem::path& folder, const std::string& password, diskio& io) {
    save(folder, password, std::nullopt, io);
}

void write_pending_password(const std::filesystem::path& folder, const std::string& pending, diskio& io) {
    // Takes the password from the file, not from read_db_password, so that an override in the
    // environment is never written to disk. When the file has none, the default is written out
    // beside the pending one.
    save(folder, file_db_password(folder), pending, io);
}

bool usable_db_password(const std::string& password) {
    if (password.empty()) return false;
    // What the setting file would trim or split is refused rather than changed.
    for (char c : password) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from turning negative where char is
        // signed and being refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return password.front() != ' ' && password.back() != ' ';
}

}  // namespace rentora
