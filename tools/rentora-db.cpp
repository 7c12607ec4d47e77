// rentora-db [--dir FOLDER] COMMAND: creates and looks after cd.mdb.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "data/dberror.h"
#include "data/demo.h"
#include "data/maintenance.h"
#include "data/settings.h"
#include "data/store.h"

using namespace rentora;

namespace {

// Goes to standard output with status 0 for --help, and to standard error behind the message, with
// status 2, when the command is missing or unknown.
const char usage[] =
    "usage: rentora-db [--dir FOLDER] COMMAND\n"
    "\n"
    "  init --admin NAME [--password-stdin] [--force]\n"
    "        create cd.mdb with its first senior administrator (unlock password = login password)\n"
    "  demo --films N [--members M]\n"
    "        add demo films (three actors and one open rental each) and members\n"
    "  passwd NAME [--password-stdin]\n"
    "        reset an administrator's login and unlock passwords\n"
    "  rekey [--password-stdin]\n"
    "        change the database password and the setting in rentora.ini together\n"
    "\n"
    "FOLDER defaults to the folder of this tool, where the program rentora is installed.\n"
    "The database password is read from RENTORA_DB_PASSWORD, else from rentora.ini.\n";

// Status 1 stands for work that failed, 2 for a wrong command line. std::exit does not unwind the
// stack, so destructors of the callers' local objects do not run; whatever must be undone has to
// be undone before the call.
[[noreturn]] void fail(const std::string& message, int code = 1) {
    std::cerr << "rentora-db: " << message << "\n";
    std::exit(code);
}

std::string readline_stdin() {
    std::string line;
    if (!std::getline(std::cin, line)) fail("no password on standard input");
    // Input with Windows line ends gives the same password: of "abc\r\n" getline drops the "\n"
    // and this line the "\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The question goes to standard error, which keeps it out of redirected output. When standard
// input is no terminal, tcgetattr fails and the line is read with no change of mode.
std::string prompt(const std::string& question) {
    std::cerr << question << std::flush;
    termios old{};
    const bool tty = tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        // Only the copy is changed; `old` stays as it was for the restore below.
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool ok = static_cast<bool>(std::getline(std::cin, line));
    // Must come before the check of `ok`: fail ends the process, and the terminal would be left
    // without echo.
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &old);
    // The user's Enter was not echoed either, so the cursor is still on the question's line.
    std::cerr << "\n";
    if (!ok) fail("no password given");
    return line;
}

// `what` names the password in the questions and in the errors. Two empty answers match each other
// and are then refused by the last check, which also covers standard input.
std::string newpassword(bool from_stdin, const char* what) {
    std::string pw;
    if (from_stdin) {
        pw = readline_stdin();
    } else {
        pw = prompt(std::string("New ") + what + ": ");
        if (prompt(std::string("Repeat the ") + what + ": ") != pw) fail("the two passwords differ");
    }
    if (pw.empty()) fail(std::string("the ") + what + " must not be empty");
    return pw;
}

// Follows the link to the running executable, so the result does not depend on the directory the
// tool was started from. With the error_code form a failed read does not throw; the current
// directory is used instead.
std::filesystem::path toolfolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : self.parent_path();
}

// A cursor over the command line: `at` is the index of the next unread word and only moves
// forward.
struct args {
    std::vector<std::string> words;
    std::size_t at = 0;
    bool more() const { return at < words.size(); }
    // Does not check the end: call more() first. The reference points into `words`.
    const std::string& next() { return words[at++]; }
    // Takes the next word whatever it looks like, even one that begins with "--".
    std::string value(const std::string& flag) {
        if (!more()) fail(flag + " needs a value", 2);
        return next();
    }
};

int number(const std::string& text, const std::string& flag) {
    try {
        std::size_t used = 0;
        const long n = std::stol(text, &used);
        // `used` must reach the end of the text: "12x" stops at 2 of 3 characters and is refused.
        // The upper bound also keeps the cast to int from overflowing.
        if (used == text.size() && n >= 0 && n <= 100000000) return static_cast<int>(n);
    } catch (const std::exception&) {
    }
    // Reached by a number out of range, by trailing characters and by the exceptions stol throws
    // for "abc" or for too many digits.
    fail(flag + " takes a whole number, not '" + text + "'", 2);
}

}  // namespace

// Settles the folder first, then the command word, then opens the store and hands the remaining
// words to the command's own loop. Options may come in any order within a command, but --dir only
// before it.
int main(int argc, char** argv) {
    args a{std::vector<std::string>(argv + 1, argv + argc)};
    std::filesystem::path folder = toolfolder();
    if (a.more() && (a.words[0] == "--help" || a.words[0] == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (a.more() && a.words[0] == "--dir") {
        // Skips the flag itself, which the condition only looked at.
        a.next();
        folder = a.value("--dir");
    }
    if (!a.more()) fail(std::string("no command\n") + usage, 2);
    const std::string command = a.next();
    // Checked before the password is looked up, since its settings file is sought in this folder.
    if (!std::filesystem::is_directory(folder)) fail("no such folder: " + folder.string());
    store s(folder, read_db_password(folder));
    try {
        if (command == "init") {
            std::string admin;
            bool from_stdin = false, force = false;
            while (a.more()) {
                const std::string w = a.next();
                if (w == "--admin") admin = a.value(w);
                else if (w == "--password-stdin") from_stdin = true;
                else if (w == "--force") force = true;
                else fail("init: unknown option " + w, 2);
            }
            if (admin.empty()) fail("init needs --admin NAME", 2);
            if (std::filesystem::exists(s.file())) {
                if (!force) fail(s.file().string() + " already exists; add --force to replace it");
                std::filesystem::remove(s.file());
                // A journal belongs to the file just removed and must not be left beside the new
                // one. remove does not mind a file that is absent.
                std::filesystem::remove(folder / "cd.mdb-journal");
            }
            init_database(s, admin, newpassword(from_stdin, "administrator password"));
            std::cerr << "rentora-db: created " << s.file().string() << "\n";
        } else if (command == "demo") {
            demosize size;
            bool films = false;
            while (a.more()) {
                const std::string w = a.next();
                // The comma keeps both assignments in one branch. `films` records that the option
                // was given, because --films 0 is a valid request and the size alone could not
                // tell.
                if (w == "--films") size.films = number(a.value(w), w), films = true;
                else if (w == "--members") size.members = number(a.value(w), w);
                else fail("demo: unknown option " + w, 2);
            }
            if (!films) fail("demo needs --films N", 2);
            fill_demo(s, size);
            std::cerr << "rentora-db: added " << size.films << " films and " << size.members << " members\n";
        } else if (command == "passwd") {
            if (!a.more()) fail("passwd needs a NAME", 2);
            const std::string name = a.next();
            bool from_stdin = false;
            while (a.more()) {
                const std::string w = a.next();
                if (w == "--password-stdin") from_stdin = true;
                else fail("passwd: unknown option " + w, 2);
            }
            // The password is read before the name is looked up; false means that no administrator
            // has that name.
            if (!resetpasswords(s, name, newpassword(from_stdin, "administrator password"))) {
                fail("no administrator named " + name);
            }
            std::cerr << "rentora-db: passwords of " << name << " reset\n";
        } else if (command == "rekey") {
            bool from_stdin = false;
            while (a.more()) {
                const std::string w = a.next();
                if (w == "--password-stdin") from_stdin = true;
                else fail("rekey: unknown option " + w, 2);
            }
            rekey(s, newpassword(from_stdin, "database password"));
            std::cerr << "rentora-db: database password changed and saved in "
                      << settings_file(folder).string() << "\n";
            // The tool cannot change the environment of the shell that started it, so it can only
            // warn that the old value would still win.
            if (std::getenv("RENTORA_DB_PASSWORD") != nullptr) {
                std::cerr << "rentora-db: RENTORA_DB_PASSWORD is set and overrides that file: change it too\n";
            }
        } else {
            fail("unknown command " + command + "\n" + usage, 2);
        }
    } catch (const dberror& e) {
        // Gives the description first and the error's own text in brackets.
        fail(describe(e) + " (" + e.what() + ")");
    } catch (const std::exception& e) {
        fail(e.what());
    }
    return 0;
}
