#pragma once

#include <stdexcept>
#include <string>

// The one error type of every layer that touches the engine: the name search
// (find/) below the data layer raises it as the data layer does, so it lives
// beneath both.
namespace rentora {

// Every failure of the store reaches the screens as one of these; the screen
// decides what the user is told (see describe()). Each engine turns its own
// codes into a kind where it raises; the logic above asks the kind only.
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
        badlogin,     // the server refuses the user name or the password of the settings
        nouser,       // the server has no user of the settings' name
        nodatabase,   // the server has no database of the settings' name
        untrusted,    // the server's certificate is not signed by the settings' authority (sslrootcert)
        wronghost,    // the server's certificate is not made out to the settings' host name
        duplicate,    // a row would break a unique rule: the number is taken already
        full,         // the disk is full
        diskio,       // the disk failed a read or a write
        nomemory,     // the engine ran out of memory
        clash,        // the server undid the action whole for a clash of row locks with another counter's
        held,         // another counter holds the rows on the server past the one wait
        norights,     // the server's login may not do this (a counter's, say, changing a journal line)
        engine,       // anything else the engine reported
    };

    // `message` is the engine's own text, for the log; `code` the engine's own
    // number, kept with it. Neither decides anything.
    dberror(kind k, const std::string& message, int code = 0) : std::runtime_error(message), kind_(k), code_(code) {}

    kind what_kind() const { return kind_; }
    int code() const { return code_; }
    // The server cannot be used: not there, gone, or refusing the settings.
    bool fromserver() const {
        return kind_ == kind::server || kind_ == kind::badlogin || kind_ == kind::nouser || kind_ == kind::nodatabase ||
               kind_ == kind::untrusted || kind_ == kind::wronghost;
    }
    // The engine failed the statement itself, not the file or the way to it.
    bool enginefault() const {
        return kind_ == kind::engine || kind_ == kind::duplicate || kind_ == kind::full || kind_ == kind::diskio ||
               kind_ == kind::nomemory;
    }

private:
    kind kind_;
    int code_;
};

}  // namespace rentora
