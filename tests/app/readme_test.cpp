// Every ```ini block of the README, copied into rentora.ini as a reader would,
// reads back through the program's own settings readers without a fault, and
// no value carries a comment: the readers take a line's whole value, since a
// password may hold a ';'.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/settings.h"
#include "engine/server/serversettings.h"
#include "labels/sheet.h"
#include "slips/slip.h"

namespace fs = std::filesystem;
using namespace rentora;

namespace {

struct block {
    int line;  // where it starts in the README
    std::string text;
};

// The blocks fenced as ```ini, with the indentation of a list item taken off.
std::vector<block> iniblocks() {
    std::ifstream in(RENTORA_README);
    std::vector<block> out;
    std::string line;
    bool inside = false;
    std::size_t indent = 0;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::size_t start = line.find_first_not_of(' ');
        const std::string trimmed = start == std::string::npos ? "" : line.substr(start);
        if (!inside && trimmed == "```ini") {
            inside = true;
            indent = start;
            out.push_back({n, ""});
        } else if (inside && trimmed == "```") {
            inside = false;
        } else if (inside) {
            out.back().text += (line.size() >= indent ? line.substr(indent) : trimmed) + "\n";
        }
    }
    return out;
}

std::vector<std::string> sections(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            out.push_back(line.substr(1, line.size() - 2));
    }
    return out;
}

class readme : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("rentora-readme-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::unsetenv("RENTORA_SERVER_PASSWORD");
        ::unsetenv("RENTORA_DB_PASSWORD");
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
};

TEST_F(readme, every_ini_block_reads_back_without_a_fault) {
    const auto blocks = iniblocks();
    std::vector<std::string> seen;
    for (const auto& b : blocks) {
        SCOPED_TRACE("the ini block at README line " + std::to_string(b.line));
        std::ofstream(folder / "rentora.ini") << b.text;
        for (const std::string& name : sections(b.text)) {
            seen.push_back(name);
            const auto entries = read_section(folder, name);
            ASSERT_TRUE(entries.has_value()) << name;
            for (const auto& [key, value] : *entries) {
                if (key.starts_with(';')) continue;  // a comment line with a '=' in its words
                EXPECT_EQ(value.find(';'), std::string::npos) << "[" << name << "] " << key << "=" << value;
                EXPECT_EQ(value.find("  "), std::string::npos) << "[" << name << "] " << key << "=" << value;
            }
            if (name == "labels") {
                EXPECT_NO_THROW(readlabelpaper(folder));
            } else if (name == "slip") {
                EXPECT_EQ(readslipsettings(folder).fault, "");
            } else if (name == "server") {
                EXPECT_TRUE(read_server_settings(folder).has_value());
            } else if (name == "backup") {
                EXPECT_TRUE(read_backup_settings(folder).has_value());
            } else if (name == "database") {
                EXPECT_TRUE(usable_db_password(read_db_password(folder)));
            } else {
                ADD_FAILURE() << "a section the program does not read: [" << name << "]";
            }
        }
    }
    // The sections the README describes, each in a block of its own kind.
    for (const char* name : {"database", "labels", "slip", "backup", "server"}) {
        EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << "no ```ini block shows [" << name << "]";
    }
}

}  // namespace
