#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/dbconn.h"
#include "engine/server/serversession.h"

namespace rentora {

// The rows of one statement on the server, read one at a time.
class pgcursor final : public dbcursor {
public:
    pgcursor(pgsession& session, pgstatement statement, const dbparams& params);
    ~pgcursor() override;
    pgcursor(const pgcursor&) = delete;
    pgcursor& operator=(const pgcursor&) = delete;

    bool step() override;
    int columns() const override;
    std::string name(int column) const override;
    std::optional<std::string> get(int column) const override;
    // Null reads as empty.
    std::string_view view(int column) const override;
    bool null(int column) const override;
    long long integer(int column) const override;
    void append(int column, std::string& out) const override;
    // Back to the start: the statement runs again, with the same values or
    // with other ones, at the next step, as the file's engine does it.
    void reset() override;
    void rebind(const dbparams& params) override;
    void rebind(int at, long long value) override;

private:
    pgsession& session_;
    pgstatement statement_;
    pgstatement next_;  // the paged form, as the session is given it
    dbparams params_;
    void page(long long after) const;
    // Runs the statement if it has not run since the last reset().
    void ensure() const;

    mutable pg_result* result_ = nullptr;
    mutable int row_ = -1;
    mutable int pagesize_ = 0;
    mutable int columns_ = 0;
};

}  // namespace rentora
