/*
 * Tells the mask shown for a stored password apart from typed text by comparing whole three-byte
 * sequences.
 */
#include "admins/pwmask.h"

namespace rentora {

namespace {
const std::string maskchar = "\xEE\x80\x80";
}

bool ismask(const std::string& field) {
    if (field.empty() || field.size() % maskchar.size() != 0) return false;
    for (std::size_t i = 0; i < field.size(); i += maskchar.size()) {
        if (field.compare(i, maskchar.size(), maskchar) != 0) return false;
    }
    return true;
}

bool holdsmask(const std::string& field) { return field.find(maskchar) != std::string::npos; }

std::string typedpw(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size();) {
        if (field.compare(i, maskchar.size(), maskchar) == 0) {
            i += maskchar.size();
        } else {
            // Copying byte by byte cannot split a typed character: in UTF-8 the mask's first byte,
            // EE, starts a character and does not occur inside one.
            out += field[i++];
        }
    }
    return out;
}

}  // namespace rentora
