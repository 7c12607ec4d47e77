#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/diskio.h"

namespace rentora {

class store;

// Readies a private copy of a file chosen for restore, in place: a file of
// the first release's settings is rewritten in the current ones, its schema
// must be the program's own, whatever search index it brought is dropped
// unread, the engine's integrity check must pass, the journal's amounts must
// be ones the counter writes, and the index is built
// again from the tables (which also proves the copy takes writes). Empty when
// the copy is fit to be put in place; otherwise why not, in Chinese.
std::string vet_restore_copy(store& keys, const std::filesystem::path& copy, diskio& io = diskio::system());

// The verdict of the check made in a process of its own, so that an engine
// crash on a crafted file cannot take the counter down with it.
struct checkverdict {
    bool accepted = false;
    bool cancelled = false;
    std::string reason;  // why not, in Chinese, when refused
};

// The program that checks a copy in a process of its own: the running
// program itself when it is rentora or rentora-db, which both know the check
// mode, so that a program copied alone into a folder can restore; for any
// other (a test, the bench) rentora-db beside it.
std::filesystem::path checker_beside_program();

// The word, first on the command line, that runs a program in the check mode
// no user sees: `PROGRAM --restore-check FILE`, the password on its standard
// input; exit 0 when FILE is fit to be put in place, 1 and the reason on its
// standard output when not.
constexpr const char* checkmode_word = "--restore-check";
// The same for the film counts of dated copies offered for restore, read
// cheaply where they lie: `PROGRAM --count-films FILE...`, one line each.
constexpr const char* countmode_word = "--count-films";
// Runs the check mode when the command line asks for it and gives its exit
// status; nothing otherwise. Called before anything else of the program.
std::optional<int> run_check_mode(int argc, char** argv);

// Runs `tool --restore-check` on `copy`, handing it the password on its
// standard input. A crash, a signal, an answer it cannot give, or no answer
// within the time allowed for a file of that size reads as a damaged file.
// `keepgoing` is asked between waits; false stops the check.
checkverdict check_in_child(const std::filesystem::path& tool, const std::filesystem::path& copy,
                            const std::string& password, const std::function<bool()>& keepgoing = {});

// The film count of each file, read in one child of the program: the count
// in digits, "!" and why the file cannot be used, "?" when it was not read,
// or empty when the child gave no answer.
std::vector<std::string> count_in_child(const std::filesystem::path& tool,
                                        const std::vector<std::filesystem::path>& files, const std::string& password,
                                        const std::function<bool()>& keepgoing = {});

// How long a check of a file of `bytes` may take before it counts as hung.
std::chrono::seconds check_timeout(std::uintmax_t bytes);

}  // namespace rentora
