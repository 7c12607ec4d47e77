#pragma once

#include <string>

namespace rentora {

class store;

// Sets an administrator's login and unlock passwords to `password`, hashed.
// False when no account has that name.
bool resetpasswords(store& s, const std::string& name, const std::string& password);

// Re-encrypts cd.mdb with a new database password and writes it to the
// setting file beside it. The store then uses the new password.
void rekey(store& s, const std::string& password);

}  // namespace rentora
