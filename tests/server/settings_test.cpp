// The [server] section: each entry reaches libpq under its own keyword, the
// password under the one libpq hides, and the environment overrides the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>

#include "engine/server/serversettings.h"
#include "testdb.h"

using namespace rentora;
using rentora::testing::tempfolder;

namespace {

std::map<std::string, std::string> keywords(const serversettings& s) {
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : s.keywords()) out[k] = v;
    return out;
}

TEST(serversettings, each_entry_reaches_libpq_and_the_secret_is_hidden_from_messages) {
    tempfolder folder;
    EXPECT_FALSE(read_server_settings(folder.path()));  // no file, no section: the file mode
    const std::string secret = "s" + std::to_string(std::random_device{}());
    {
        std::ofstream ini(folder.path() / "rentora.ini");
        ini << "[database]\npassword=jq\n[server]\nhost = db.shop\nport=5433\ndbname=shop\nuser=counter\n"
            << "sslmode=require\npassword=" << secret << "\noptions=-c x=1\n";
    }
    unsetenv("RENTORA_SERVER_PASSWORD");
    const auto s = read_server_settings(folder.path());
    ASSERT_TRUE(s);
    const auto k = keywords(*s);
    EXPECT_EQ(k.at("host"), "db.shop");
    EXPECT_EQ(k.at("port"), "5433");
    EXPECT_EQ(k.at("dbname"), "shop");
    EXPECT_EQ(k.at("user"), "counter");
    EXPECT_EQ(k.at("sslmode"), "require");
    EXPECT_EQ(s->secret, secret);
    // The program's own, never from the file: the bound of every wait for a lock.
    EXPECT_EQ(k.at("options"), "-c lock_timeout=2000");
    int carrying = 0;
    for (const auto& [key, value] : k) carrying += value == secret;
    EXPECT_EQ(carrying, 1);
    EXPECT_EQ(s->where().find(secret), std::string::npos);
    EXPECT_EQ(s->where(), "db.shop:5433/shop");

    const std::string other = secret + "-env";
    setenv("RENTORA_SERVER_PASSWORD", other.c_str(), 1);
    EXPECT_EQ(read_server_settings(folder.path())->secret, other);
    unsetenv("RENTORA_SERVER_PASSWORD");
}

}  // namespace
