#include "data/serversettings.h"

#include <cstdlib>
#include <fstream>

namespace rentora {

namespace {

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> serversettings::keywords() const {
    std::vector<std::pair<std::string, std::string>> out;
    const std::pair<const char*, const std::string*> all[] = {
        {"host", &host},       {"port", &port},         {"dbname", &dbname},    {"user", &user},
        {"sslmode", &sslmode}, {"password", &password}, {"service", &service}, {"passfile", &passfile},
        {"options", &options}};
    for (const auto& [key, value] : all) {
        if (!value->empty()) out.emplace_back(key, *value);
    }
    // A counter must not hang at the login when the server is gone.
    out.emplace_back("connect_timeout", "5");
    out.emplace_back("application_name", "rentora");
    return out;
}

std::string serversettings::where() const {
    std::string w = host.empty() ? std::string("localhost") : host;
    if (!port.empty()) w += ":" + port;
    if (!dbname.empty()) w += "/" + dbname;
    if (!service.empty()) w = "service " + service;
    return w;
}

std::optional<serversettings> read_server_settings(const std::filesystem::path& folder) {
    std::ifstream in(folder / "rentora.ini");
    std::string line, section;
    bool found = false;
    serversettings s;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            section = trim(t.substr(1, t.size() - 2));
            if (section == "server") found = true;
            continue;
        }
        if (section != "server") continue;
        const auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = trim(t.substr(0, eq));
        const std::string value = trim(t.substr(eq + 1));
        std::string* slots[] = {&s.host, &s.port, &s.dbname, &s.user, &s.sslmode, &s.password, &s.service, &s.passfile};
        const char* names[] = {"host", "port", "dbname", "user", "sslmode", "password", "service", "passfile"};
        for (int i = 0; i < 8; ++i) {
            if (key == names[i]) *slots[i] = value;
        }
    }
    if (!found) return std::nullopt;
    if (const char* env = std::getenv("RENTORA_SERVER_PASSWORD"); env != nullptr && *env != '\0') s.password = env;
    return s;
}

}  // namespace rentora
