/*
 * Makes Argon2id strings from typed passwords and checks typed text against them, with libsodium
 * doing the hashing. The prefix tells such a string from a plain password, which equal_nocase
 * compares instead. untypable works apart from these and only screens text.
 */
#include "store/passwords.h"
#include "data/utf8.h"

#include <sodium.h>

#include <stdexcept>

namespace rentora {

namespace {
const char prefix[] = "$argon2id$";
}

std::string hashpw(const std::string& typed, const pwcost& cost) {
    char out[crypto_pwhash_STRBYTES];
    // The string carries its own salt and cost, so verifyhash needs no pwcost and hashes made at
    // another cost still verify.
    if (crypto_pwhash_str_alg(out, typed.data(), typed.size(), cost.ops, cost.mem, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        throw std::runtime_error("out of memory while hashing a password");
    }
    return out;
}

bool ishash(const std::string& stored) { return stored.rfind(prefix, 0) == 0; }

bool verifyhash(const std::string& stored, const std::string& typed) {
    if (!ishash(stored)) return false;
    return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
}

bool equal_nocase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Bytes of a multi-byte UTF-8 character are 0x80 or above, so folding A-Z never touches them.
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string untypable(const std::string& text, bool isname) {
    bool blanks = true;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_at(text, i);
        // Must return before the step below: adding a length of 0 would loop forever.
        if (n == 0) return "不是有效的 UTF-8 文字";
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') return "含有换行符";
        if (n == 1 && (c < 0x20 || c == 0x7f)) return "含有控制字符";
        // An ideographic space (U+3000) is a blank as much as an ASCII one.
        if (c != ' ' && text.compare(i, n, "\xE3\x80\x80") != 0) blanks = false;
        i += n;
    }
    // Empty text leaves `blanks` true, hence the extra test: an empty name passes here.
    if (isname && blanks && !text.empty()) return "只有空格";
    return {};
}

}  // namespace rentora
