#pragma once

#include <string>

#include "data/diskio.h"

namespace rentora {

class store;

// Sets an administrator's login and unlock passwords to `password`, hashed.
// False when no account has that name.
bool resetpasswords(store& s, const std::string& name, const std::string& password);

// Re-encrypts cd.mdb with a new database password and writes it to the
// setting file beside it. The new password is recorded as pending before the
// file changes, so that a stop at any point leaves a pair that open can settle
// (settle_password). Success is reported only once the setting reads back and
// the file opens with it. The store then uses the new password. Throws
// dberror(misuse) for a password the setting file cannot hold as typed.
void rekey(store& s, const std::string& password, diskio& io = diskio::system());

// At open: finishes or forgets a change of password that stopped halfway.
// When rentora.ini holds a pending password, the one that opens the file
// becomes the password in force. Does nothing when the environment sets it.
void settle_password(store& s);

// Replaces cd.mdb with a new file holding a first senior administrator: the
// new file is built whole under a temporary name and renamed over the old one
// only when complete, so that a stop leaves the old file or the new one.
void replace_database(store& s, const std::string& admin, const std::string& password, diskio& io = diskio::system());

// Gives the free pages of cd.mdb back (the engine's VACUUM), after work that
// wrote and dropped much: a demo fill, a rebuild of the name index, which
// otherwise leave a fifth of the file empty. The file is rewritten in one
// transaction, so a failure leaves it as it was, and is thrown. Nothing on a
// server, which reclaims its own room.
void compact(store& s);

enum class levelchange { done, noaccount, several, lastsenior };
// Sets the level of the account of that name (case rule). Refuses to take
// the senior level from the last senior account.
levelchange setlevel(store& s, const std::string& name, const std::string& level);

}  // namespace rentora
