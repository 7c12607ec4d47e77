#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rentora {

// Where the shop's server is: the [server] section of rentora.ini. With no such
// section the program works on cd.mdb in its folder. The password may also come
// from RENTORA_SERVER_PASSWORD, or from a libpq service or password file; it is
// never printed.
struct serversettings {
    // The longest a statement waits for a lock, and the longest a counter's
    // action runs one statement: the file's busy wait.
    static constexpr int wait_ms = 2000;

    // sslmode=verify-full with sslrootcert (the shop's own authority's
    // certificate) checks both who signed the server's certificate and that it
    // names the host.
    std::string host, port, dbname, user, sslmode, sslrootcert, service, passfile;
    // With a primary and its standby in host= (host=a,b), target_session_attrs=read-write
    // makes every new connection find whichever of them takes writes now.
    std::string target_session_attrs;
    std::string options;  // libpq's options, such as "-c search_path=..."; not read from rentora.ini
    // The server password, under the keyword libpq itself marks as secret.
    std::string secret;

    // The keyword/value pairs handed to libpq as they are, never spliced into a string.
    std::vector<std::pair<std::string, std::string>> keywords() const;
    // host:port/dbname, for messages: no password in it.
    std::string where() const;
};

// The first keyword libpq shows as hidden ("*"): the one that carries the
// login password (the key's password of a TLS client certificate comes later).
// The engine asks libpq for it (serverengine.cpp).
const std::string& pg_secret_keyword();

// The folder's server setting, or nothing when rentora.ini has no [server] section.
std::optional<serversettings> read_server_settings(const std::filesystem::path& folder);

}  // namespace rentora
