#include "data/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace rentora {

namespace {

// The entry of the [database] section, as it is written.
constexpr std::string_view password_entry = "password=";

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool is_section(const std::string& line, std::string* name) {
    const std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    *name = trim(t.substr(1, t.size() - 2));
    return true;
}

bool is_password_key(const std::string& line, std::string* value) {
    const std::string t = trim(line);
    const auto eq = t.find('=');
    if (eq == std::string::npos || trim(t.substr(0, eq)) + '=' != password_entry) return false;
    *value = trim(t.substr(eq + 1));
    return true;
}

}  // namespace

std::string default_db_password() { return "jq"; }

std::filesystem::path settings_file(const std::filesystem::path& folder) { return folder / "rentora.ini"; }

std::string read_db_password(const std::filesystem::path& folder) {
    if (const char* env = std::getenv("RENTORA_DB_PASSWORD"); env != nullptr && *env != '\0') return env;
    std::ifstream in(settings_file(folder));
    std::string line, section, value;
    while (std::getline(in, line)) {
        std::string name;
        if (is_section(line, &name)) {
            section = name;
        } else if (section == "database" && is_password_key(line, &value) && !value.empty()) {
            return value;
        }
    }
    return default_db_password();
}

void write_db_password(const std::filesystem::path& folder, const std::string& password) {
    std::vector<std::string> lines;
    {
        std::ifstream in(settings_file(folder));
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    std::string section, value, name;
    bool written = false;
    int database_at = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (is_section(lines[i], &name)) {
            section = name;
            if (section == "database") database_at = static_cast<int>(i);
        } else if (section == "database" && is_password_key(lines[i], &value)) {
            lines[i] = std::string(password_entry) + password;
            written = true;
        }
    }
    if (!written) {
        if (database_at < 0) {
            lines.push_back("[database]");
            database_at = static_cast<int>(lines.size()) - 1;
        }
        lines.insert(lines.begin() + database_at + 1, std::string(password_entry) + password);
    }
    const auto target = settings_file(folder);
    const auto temp = folder / "rentora.ini.tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        for (const auto& l : lines) out << l << '\n';
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    std::filesystem::permissions(temp, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(temp, target);
}

}  // namespace rentora
