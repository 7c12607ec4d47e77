#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace rentora {
class store;
}

namespace rentoradb {

// The words after the command, read one at a time.
struct args {
    std::vector<std::string> words;
    std::size_t at = 0;
    bool more() const { return at < words.size(); }
    const std::string& next() { return words[at++]; }
    std::string value(const std::string& flag);
};

// What each command is handed: the folder's store and the rest of the line.
struct cmdcontext {
    rentora::store& db;
    std::filesystem::path folder;
    args& a;
};

// Prints "rentora-db: message" on stderr and ends the tool with `code`.
[[noreturn]] void fail(const std::string& message, int code = 1);
std::string readline_stdin();
// Asks on the terminal without echo.
std::string prompt(const std::string& question);
// A new password from standard input or asked twice; never empty.
std::string newpassword(bool from_stdin, const char* what);
// A whole number from 0 to 100,000,000 given to `flag`.
int number(const std::string& text, const std::string& flag);
std::filesystem::path toolfolder();

}  // namespace rentoradb
