#pragma once

#include <string>

namespace rentora {

class store;
class msgport;
class clockport;
class folderport;

// The two values the screens share.
struct session {
    std::string curop;       // the current operation, which tells a screen its mode
    std::string curadmin;    // the 名字 of the administrator who logged in, as stored
    long long adminrow = 0;  // rowid of that administrator's row: the account is this row, not its name
    // The counter this program is, as its journal lines name it: several
    // counters may share one server.
    std::string counter = {};
    std::string since{};  // YYYY-MM-DDTHH:MM:SS of that login: the start of its shift
};

// What every screen is handed: the database, the shared values and the ports.
struct context {
    store& db;
    session& shared;
    msgport& msg;
    clockport& clock;
    folderport& folders;
};

}  // namespace rentora
