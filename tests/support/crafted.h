#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace rentora::testing {

// The ways a file offered for restore was found to attack the engine: each
// turns a sound cd.mdb (password "jq", films with actors) into one such file.
enum class craft {
    badsegment,    // a full-text index segment of random bytes
    createas,      // a table made with CREATE TABLE … AS in its schema
    halfpage,      // a first page whose header claims half the page size
    writeversion,  // a header write version of 255
    hugeendblock,  // a full-text segment whose end block is enormous
};

struct craftcase {
    craft kind;
    const char* name;
    bool refused;  // refused by the check; otherwise harmless once the index is built anew
};
const std::vector<craftcase>& craftcases();

// Makes `file` into the crafted kind.
void craftfile(const std::filesystem::path& file, craft kind);

// Decrypts the first page of a file of the current format, lets `change`
// alter the plain header (index i is the header's byte i, from 16 on), then
// encrypts it again with its own IV and a fresh HMAC, as the engine would.
void rewrite_header(const std::filesystem::path& file, const std::string& password,
                    const std::function<void(std::string& plain, std::size_t first)>& change);

// Runs statements on a file with the key and nothing else: no guard of the
// engine, as a hand with the engine's shell would.
void exec_raw(const std::filesystem::path& file, const std::string& password, const std::vector<std::string>& sql);

}  // namespace rentora::testing
