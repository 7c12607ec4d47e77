#pragma once

#include <string>

#include "store/store.h"

namespace rentora {

// Login and unlock passwords are kept as Argon2id hashes, never as typed.
std::string hashpw(const std::string& typed, const pwcost& cost);
bool ishash(const std::string& stored);
// Checks a typed password against a stored hash, exactly, letter case included.
bool verifyhash(const std::string& stored, const std::string& typed);

// The Latin letters ignore case, every other character compares exactly: the
// engine's text equality, for the plain passwords of older files.
bool equal_nocase(const std::string& a, const std::string& b);

// Why an administrator's name or password could not be typed at the login:
// a line break, a NUL or another control character, text that is no UTF-8,
// or (for a name) blanks only. Empty when it can be typed.
std::string untypable(const std::string& text, bool isname);

}  // namespace rentora
