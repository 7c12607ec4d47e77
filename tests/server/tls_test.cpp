// The shop's server over TLS: the counter checks who signed the server's
// certificate and whom it names, and its password comes from a password file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "data/dbconn.h"
#include "data/dberror.h"
#include "engine/server/pgroles.h"
#include "engine/server/serverengine.h"
#include "engine/server/serversettings.h"
#include "store/store.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;

namespace {

// Starts a server with certificates made on the spot and tries to connect to it with right and
// wrong authorities, host names and passwords. The port is one the system picks when a socket is
// bound to port zero. The owner's password is first set over the Unix socket; then each case
// writes a rentora.ini, reads it back as a counter would and connects through a store. A case
// either connects over TLS or fails with the kind of error it names. At the end the server's log
// is searched for the password.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Runs from the root folder with the output thrown away, so paths in the command must be absolute
// and only the exit status tells of a failure.
int sh(const std::string& command) { return std::system(("cd / && " + command + " >/dev/null 2>&1").c_str()); }

// A certificate authority of the test's own, a second one, and a server
// certificate for localhost that the first signed.
void make_certificates(const std::filesystem::path& at) {
    const std::string d = "'" + at.string() + "'";
    // With -nodes the keys are written without a passphrase, so neither openssl nor the server
    // stops to ask for one.
    const std::string key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::ofstream(at / "names.ext") << "subjectAltName=DNS:localhost\n";
    for (const char* ca : {"ca", "other"}) {
        ASSERT_EQ(sh("openssl req -x509 " + key + " -keyout " + d + "/" + ca + ".key -out " + d + "/" + ca +
                     ".crt -days 3650 -subj '/CN=" + ca + " authority'"),
                  0);
    }
    ASSERT_EQ(sh("openssl req " + key + " -keyout " + d + "/server.key -out " + d + "/server.csr -subj /CN=localhost"),
              0);
    // Signed by the first authority alone; the second signs nothing here and serves as the wrong
    // root.
    ASSERT_EQ(sh("openssl x509 -req -in " + d + "/server.csr -CA " + d + "/ca.crt -CAkey " + d +
                 "/ca.key -CAcreateserial -out " + d + "/server.crt -days 3650 -extfile " + d + "/names.ext"),
              0);
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(servertls, verify_full_connects_only_to_the_server_the_authority_vouches_for_by_name) {
    const char* script = std::getenv("RENTORA_PGSERVER_SCRIPT");
    if (script == nullptr) GTEST_SKIP() << "no server script";
    tempfolder folder;
    make_certificates(folder.path());
    const std::string dir = (folder.path() / "pg").string(), port = std::to_string(free_port());
    setenv("RENTORA_PG_TLS", folder.path().c_str(), 1);
    setenv("RENTORA_PG_PORT", port.c_str(), 1);
    // The script takes its TLS folder and port from the environment. The result is kept and
    // checked only after both variables are removed, so that a failed start does not leave them
    // set for other tests.
    const int started = sh("'" + std::string(script) + "' start '" + dir + "'");
    unsetenv("RENTORA_PG_TLS");
    unsetenv("RENTORA_PG_PORT");
    ASSERT_EQ(started, 0);
    // Stops the server on every way out from here, a failed ASSERT included. Being declared after
    // the temporary folder, it is destroyed first, while the server's files are still there.
    struct stopper {
        std::string command;
        ~stopper() { sh(command); }
    } stop{"'" + std::string(script) + "' stop '" + dir + "'"};

    // The owner's password, set over the trusted socket, hashed before it is sent.
    const std::string secret = "Pw" + std::to_string(getpid()) + "x7";
    {
        // A host that is an absolute path makes libpq use the Unix socket in that folder, so this
        // login does not go through the TLS being tested.
        serversettings socket;
        socket.host = dir;
        socket.port = port;
        socket.user = "rentora";
        socket.dbname = "postgres";
        serverengine owner(std::make_shared<pgsession>(socket));
        set_counter_password(owner, "rentora", secret);
    }
    const auto passfile = folder.path() / "pgpass";
    std::ofstream(passfile) << "localhost:" << port << ":postgres:rentora:" << secret << "\n"
                            << "127.0.0.1:" << port << ":postgres:rentora:" << secret << "\n";
    ::chmod(passfile.c_str(), 0600);
    const auto wrongpass = folder.path() / "wrongpass";
    // The wildcards match any connection. The wrong password contains the right one, so the
    // searches for the secret below would find either.
    std::ofstream(wrongpass) << "*:*:*:*:not" << secret << "\n";
    ::chmod(wrongpass.c_str(), 0600);

    // An empty `refused` means that the case must connect. Each refused case differs from the
    // first in one thing only, so the kind of error shows which check refused it.
    const struct {
        const char* host;
        const char* rootcert;
        const std::filesystem::path* pass;
        std::optional<dberror::kind> refused;
    } cases[] = {
        {"localhost", "ca.crt", &passfile, std::nullopt},
        {"localhost", "other.crt", &passfile, dberror::kind::untrusted},
        {"localhost", "missing.crt", &passfile, dberror::kind::untrusted},
        {"127.0.0.1", "ca.crt", &passfile, dberror::kind::wronghost},
        {"localhost", "ca.crt", &wrongpass, dberror::kind::badlogin},
    };
    for (const auto& c : cases) {
        // As a counter reads it: rentora.ini's [server] section, no password in it.
        tempfolder counter;
        std::ofstream(counter.path() / "rentora.ini")
            << "[server]\nhost=" << c.host << "\nport=" << port << "\ndbname=postgres\nuser=rentora\n"
            << "sslmode=verify-full\nsslrootcert=" << (folder.path() / c.rootcert).string()
            << "\npassfile=" << c.pass->string() << "\n";
        // Cleared so that the password file is the only source of a password.
        unsetenv("RENTORA_SERVER_PASSWORD");
        const auto where = read_server_settings(counter.path());
        ASSERT_TRUE(where);
        store db(counter.path(), "jq", pwcost::minimum());
        db.useserver(*where);
        const std::string label = std::string(c.host) + " " + c.rootcert;
        try {
            auto conn = db.connect();
            // Asks the server about this very session, so TLS is confirmed from the far end and
            // not assumed from the settings.
            dbstmt q(*conn, "select ssl from pg_stat_ssl where pid = pg_backend_pid()");
            ASSERT_TRUE(q.step());
            EXPECT_EQ(std::string(q.view(0)), "t") << label;
            EXPECT_FALSE(c.refused) << label << ": connected";
        } catch (const dberror& e) {
            ASSERT_TRUE(c.refused) << label << ": " << e.what();
            EXPECT_EQ(e.what_kind(), *c.refused) << label << ": " << e.what();
            EXPECT_TRUE(e.fromserver()) << label;
            // The message and its description may be shown to a clerk, so neither may hold the
            // password.
            EXPECT_EQ(std::string(e.what()).find(secret), std::string::npos) << label;
            EXPECT_EQ(describe(e).find(secret), std::string::npos);
        }
    }
    // Neither the server's log nor anything it was sent holds the password.
    const std::filesystem::path home = std::filesystem::read_symlink(dir);
    const std::string log = read_all(home / "server.log");
    // Shows that the log was really read; an empty text would pass the search for the password
    // below.
    EXPECT_NE(log.find("database system is ready"), std::string::npos);
    EXPECT_EQ(log.find(secret), std::string::npos);
}

}  // namespace
