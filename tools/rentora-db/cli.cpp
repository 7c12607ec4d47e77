/*
 * Gives the commands their input: words from the command line, numbers, and passwords from a pipe
 * or the terminal. Bad input does not come back as an error value; it ends the process in fail, so
 * callers use the results without checking. newpassword builds on readline_stdin and prompt.
 */
#include "cli.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

namespace rentoradb {

std::string args::value(const std::string& flag) {
    if (!more()) fail(flag + " 后面缺少它的值", 2);
    return next();
}

void fail(const std::string& message, int code) {
    std::cerr << "rentora-db: " << message << "\n";
    // Skips the destructors of the callers' local objects.
    std::exit(code);
}

std::string readline_stdin() {
    std::string line;
    if (!std::getline(std::cin, line)) fail("标准输入中没有密码");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::string prompt(const std::string& question) {
    std::cerr << question << std::flush;
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    // Restored before fail can end the process, or the shell would be left without echo.
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    std::cerr << "\n";
    if (!ok) fail("没有输入密码");
    return line;
}

std::string newpassword(bool from_stdin, const char* what) {
    std::string pw;
    if (from_stdin) {
        pw = readline_stdin();
    } else {
        pw = prompt(std::string("新的") + what + "：");
        if (prompt(std::string("再输入一次") + what + "：") != pw) fail("两次输入的密码不一样");
    }
    if (pw.empty()) fail(std::string(what) + "不能为空");
    return pw;
}

int number(const std::string& text, const std::string& flag) {
    try {
        std::size_t used = 0;
        const long n = std::stol(text, &used);
        // "12x" is refused because stol stops at 2 of its 3 characters.
        if (used == text.size() && n >= 0 && n <= 100000000) return static_cast<int>(n);
    } catch (const std::exception&) {
    }
    fail(flag + " 后面应是 0 到 100000000 之间的整数，而不是“" + text + "”", 2);
}

std::filesystem::path toolfolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the current directory serves.
    return ec ? std::filesystem::current_path() : self.parent_path();
}

}  // namespace rentoradb
