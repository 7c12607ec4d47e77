/*
 * Hashes passwords with libsodium's Argon2id and checks typed ones against the stored text. Apart
 * from that, equal_nocase() compares two plain texts.
 */
#include "data/passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace rentora {

namespace {
const char prefix[] = "$argon2id$";
}

std::string hashpw(const std::string& typed, const pwcost& cost) {
    char out[crypto_pwhash_STRBYTES];
    // The text written to out carries the salt and costs, so verifyhash() needs no pwcost and
    // older hashes still verify after the cost changes.
    if (crypto_pwhash_str_alg(out, typed.data(), typed.size(), cost.ops, cost.mem, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

bool ishash(const std::string& stored) { return stored.rfind(prefix, 0) == 0; }

bool verifyhash(const std::string& stored, const std::string& typed) {
    // Stored text without the Argon2id prefix never matches here, even when it equals what was
    // typed.
    if (!ishash(stored)) return false;
    return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
}

bool equal_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Only A to Z fold, 'K' (75) to 'k' (107); bytes of Chinese text in UTF-8 must match
        // exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace rentora
