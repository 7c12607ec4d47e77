#pragma once

#include <stdexcept>
#include <string>

// The one error type of every layer that touches the engine: the name search
// (find/) below the data layer raises it as the data layer does, so it lives
// beneath both.
namespace rentora {

// Every failure of the store reaches the screens as one of these; the screen
// decides what the user is told (see describe()).
class dberror : public std::runtime_error {
public:
    enum class kind {
        missing,      // cd.mdb is not in the program's folder
        wrongkey,     // the file is encrypted with another password
        notadb,       // the file is not a database of ours at all
        damaged,      // ours, but its pages or header are not as the engine writes them
        oldfile,      // the shop's Access file, not yet converted
        readonly,     // the file may be read but not changed
        notwritable,  // the folder (or the file) refuses the engine's writes
        busy,         // another program holds the file past the one wait
        misuse,       // the link was used out of order (opendb on an open link, ...)
        server,       // the shop's server cannot be reached, or went away during the action
        engine,       // anything else the engine reported
    };

    dberror(kind k, const std::string& message, int code = 0) : std::runtime_error(message), kind_(k), code_(code) {}

    kind what_kind() const { return kind_; }
    int code() const { return code_; }

private:
    kind kind_;
    int code_;
};

}  // namespace rentora
